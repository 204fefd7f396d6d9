#include "frame/RipMain.h"
#include "module/ModuleList.h"

#include <iostream>

int main(int argc, char* argv[])
{
    // Console output is plain text in bulk; the C streams are never used.
    std::ios::sync_with_stdio(false);
    return RipUtil::runRipper(argc, argv, LegoIsland::buildModuleList);
}
