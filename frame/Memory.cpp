#include "frame/Memory.h"

#include "frame/Platform.h"

#include <cstdint>

#if TARNEX_POSIX_FILES
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace RipUtil {

void prepareForWriting(void* start, size_t bytes)
{
#if TARNEX_POSIX_FILES && defined(MADV_POPULATE_WRITE)
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0 || bytes == 0) {
        return;
    }
    const auto page = static_cast<uintptr_t>(pageSize);
    const auto begin = reinterpret_cast<uintptr_t>(start);
    const uintptr_t from = (begin + page - 1) / page * page;
    const uintptr_t to = (begin + bytes) / page * page;
    if (to > from) {
        // A refusal (an older system) leaves the pages to be faulted in as usual.
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    }
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace RipUtil
