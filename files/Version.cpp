#include "files/Version.h"

// The build system passes the project's version, so it is stated in one place.
#ifndef TARNEX_VERSION
#error "TARNEX_VERSION must be defined by the build"
#endif

namespace RipUtil {

std::string_view programVersion()
{
    return TARNEX_VERSION;
}

} // namespace RipUtil
