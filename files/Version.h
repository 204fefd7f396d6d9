#pragma once

#include <string_view>

namespace RipUtil {

// The program's version, "major.minor.patch", as the build gives it.
std::string_view programVersion();

} // namespace RipUtil
