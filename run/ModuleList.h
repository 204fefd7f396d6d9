#pragma once

#include "run/RipModule.h"

namespace LegoIsland {

// The program's module list: exactly one LegoIslandRip.
RipUtil::ModuleList buildModuleList();

} // namespace LegoIsland
