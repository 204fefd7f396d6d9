#pragma once

#include "files/RipInput.h"
#include "files/RipLog.h"
#include "script/ChunkHeads.h"
#include "script/Chunks.h"

#include <vector>

namespace LegoIsland {

// While it lives, the damage events of the parse go to `events` (appended in
// the order met); without one they are dropped, so the parse steps can be
// run alone. Recordings nest; each restores what it found.
class DamageRecording {
public:
    explicit DamageRecording(std::vector<DamageEvent>& events);
    ~DamageRecording();
    DamageRecording(const DamageRecording&) = delete;
    DamageRecording& operator=(const DamageRecording&) = delete;

private:
    std::vector<DamageEvent>* previous_;
};

// Adds one event to the current recording, if any.
void recordDamage(int32_t offset, DamageKind kind, const ChunkTag& tag);

// Records what is wrong with the end of `chunk`, if anything, once its size
// has been read: a size that wraps, an end past `containerEnd` (the end of the
// chunk holding it; recorded as `beyondContainer`), or an end past the
// input's last byte.
void recordChunkEnd(const ChunkBase& chunk, uint32_t containerEnd, const RipUtil::RipInput& input,
                    DamageKind beyondContainer = DamageKind::pastContainer);

// The loop of every container: reads the head of each sub-chunk from the
// input's position on, while the position lies before `loopEnd` and inside the
// input, and hands it to `handle` with the input at the head's start. Unless
// `handle` returns false (it then has moved the input forward itself), the
// loop goes on at the sub-chunk's end, or at `containerEnd` when that end
// does not lie beyond the sub-chunk's offset.
template <typename Handle>
void forEachSubChunk(RipUtil::RipInput& input, uint32_t loopEnd, uint32_t containerEnd, Handle&& handle)
{
    while (inside(input, loopEnd)) {
        ChunkHead head;
        readChunkHead(head, input);
        // The size of four unknown bytes means nothing: such a chunk is told as skipped alone.
        if (head.kind != ChunkKind::unrecognized) {
            recordChunkEnd(head, containerEnd, input);
        }
        if (handle(head)) {
            moveAfter(input, head, containerEnd);
        }
    }
}

// How one kind of container names itself in its messages.
struct MessagePlace {
    // "RIFFOMNI", "LISTMxSt", ...
    const char* name;
    // What an unrecognised tag is called there: "subchunk chunk type" or "subchunk type".
    const char* unrecognizedChunk;
};

constexpr MessagePlace riffPlace{"RIFFOMNI", "subchunk chunk type"};
constexpr MessagePlace streamListPlace{"LISTMxSt", "subchunk type"};
constexpr MessagePlace streamPlace{"MxSt", "subchunk chunk type"};
constexpr MessagePlace childListPlace{"LISTMxCh", "subchunk chunk type"};
constexpr MessagePlace dataListPlace{"LISTMxDa", "subchunk type"};

// ERROR for a chunk that does not belong in `place`: "Unrecognized ..." for an
// unrecognised tag, "Unexpected ... (ID kind)" for a known one; the position
// is the input's.
void reportUnwantedChunk(const MessagePlace& place, const ChunkBase& head, const RipUtil::RipInput& input,
                         RipUtil::RipLog& log);

// ERROR for a LIST whose type does not belong in `place`, in the same two forms.
void reportUnwantedList(const MessagePlace& place, const LISTChunkBase& head, const RipUtil::RipInput& input,
                        RipUtil::RipLog& log);

} // namespace LegoIsland
