#include "files/Memory.h"

#include "files/System.h"

#include <cstdint>

namespace RipUtil {

void prepareForWriting(void* start, size_t bytes)
{
    const size_t page = System::pageSize();
    if (page == 0 || bytes == 0) {
        return;
    }
    // The system takes whole pages: those lying wholly inside the range.
    const auto begin = reinterpret_cast<uintptr_t>(start);
    const uintptr_t from = (begin + page - 1) / page * page;
    const uintptr_t to = (begin + bytes) / page * page;
    if (to > from) {
        System::populatePages(reinterpret_cast<void*>(from), to - from);
    }
}

} // namespace RipUtil
