#include "run/ModuleList.h"

#include "run/LegoIslandRip.h"

namespace LegoIsland {

RipUtil::ModuleList buildModuleList()
{
    RipUtil::ModuleList modules;
    modules.push_back(std::make_unique<LegoIslandRip>());
    return modules;
}

} // namespace LegoIsland
