#pragma once

#include <cstddef>

namespace RipUtil {

// Asks the system to give the whole pages inside [start, start + bytes) their
// memory now, in one call, rather than one page fault at a time as they are
// first written; on virtual machines each fault is costly. Their content does
// not change. Where the system cannot do it, nothing happens.
void prepareForWriting(void* start, size_t bytes);

} // namespace RipUtil
