#include "frame/RipMain.h"
#include "module/ModuleList.h"

#include <iostream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char* argv[])
{
    // Console output is plain text in bulk; the C streams are never used.
    std::ios::sync_with_stdio(false);
#if defined(__GLIBC__)
    // The chunk tree grows in many steps of a few hundred kilobytes. By
    // default each such block is mapped apart and handed back when freed, so
    // every growth step pays a page fault per 4 KB again; from the heap the
    // memory is reused instead.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
    return RipUtil::runRipper(argc, argv, LegoIsland::buildModuleList);
}
