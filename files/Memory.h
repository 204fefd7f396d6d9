#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace RipUtil {

// Asks the system to give the whole pages inside [start, start + bytes) their
// memory now, in one call, rather than one page fault at a time as they are
// first written; on virtual machines each fault is costly. Their content does
// not change. Where the system cannot do it, nothing happens.
void prepareForWriting(void* start, size_t bytes);

// Appends to a vector whose final length is known only as a bound, such as
// the number of the smallest records the bytes left could hold. A vector that
// turns out long (it reaches a few thousand elements) then gets room for that
// many elements at once (up to a cap), so it fills its room instead of being
// copied again and again as it grows: room not yet written costs no memory.
// The room just ahead of the last element is then given its memory in large
// steps, as much as the vector already uses (so room for elements that never
// come costs little). Short vectors grow as usual and nothing is reserved or
// prepared for them: the bound of a list of large records is far above its
// length, and reserving it for each of many short lists costs a fresh page
// of the heap each time.
template <typename T>
class GrowingVector {
public:
    GrowingVector(std::vector<T>& items, int64_t mostElements)
        : items_(items), start_(items.size()), room_(std::min(mostElements, reserveBound))
    {
    }

    void append(T&& item)
    {
        items_.push_back(std::move(item));
        if (items_.size() >= prepared_) {
            prepareRoomAhead();
        } else if (items_.size() - start_ == static_cast<size_t>(reserveFrom) && room_ > reserveFrom) {
            items_.reserve(start_ + static_cast<size_t>(room_));
            prepareRoomAhead();
        }
    }

private:
    // The most elements room is made for in advance; longer vectors grow as needed.
    static constexpr int64_t reserveBound = int64_t{1} << 22;
    // Vectors that reach this many elements get their room.
    static constexpr int64_t reserveFrom = 4096;
    // Preparing reaches at most this many elements ahead at a time.
    static constexpr size_t prepareAhead = 32768;

    void prepareRoomAhead()
    {
        const size_t ready = items_.size();
        const size_t reach = std::min(items_.capacity(), ready + std::min(ready, prepareAhead));
        prepareForWriting(items_.data() + ready, (reach - ready) * sizeof(T));
        prepared_ = reach;
    }

    std::vector<T>& items_;
    size_t start_;
    int64_t room_;
    size_t prepared_ = std::numeric_limits<size_t>::max();
};

} // namespace RipUtil
