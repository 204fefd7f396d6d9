#pragma once

#include "run/RipModule.h"

namespace RipUtil {

// The whole life of one run: usage, options, opening the input, making the
// run's outputs, asking every module of the list built by `buildModules`, the
// elapsed time. Returns the exit status: 0 done, 1 usage shown or the command
// line refused (a missing or bad value, an option the build cannot do), 2
// unknown exception, 3 standard exception, 4 input not openable, 5 no modules.
// Where every failure that ends a run ends up: whatever a module throws is
// caught here (others catch only to finish a file or a line and throw it on),
// printed on standard error and turned into the status.
int runRipper(int argc, const char* const argv[], ModuleList (*buildModules)());

} // namespace RipUtil
