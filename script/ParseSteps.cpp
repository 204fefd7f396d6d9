#include "script/ParseSteps.h"

#include "files/OutputNames.h"

#include <string>

namespace LegoIsland {

using RipUtil::intToText;

namespace {

// The parse is single-threaded per thread; each thread's parse records into its own place.
thread_local std::vector<DamageEvent>* recording = nullptr;

void report(const MessagePlace& place, const char* what, const ChunkTag& tag, ChunkKind kind,
            const RipUtil::RipInput& input, RipUtil::RipLog& log)
{
    const std::string at = " at " + intToText(input.position());
    if (kind == ChunkKind::unrecognized) {
        log.error(std::string("Unrecognized ") + place.name + " " + what + " " + tag + at);
    } else {
        log.error(std::string("Unexpected ") + place.name + " " + what + " " + tag + " (ID " +
                  intToText(static_cast<int32_t>(kind)) + ")" + at);
    }
}

} // namespace

DamageRecording::DamageRecording(std::vector<DamageEvent>& events) : previous_(recording)
{
    recording = &events;
}

DamageRecording::~DamageRecording()
{
    // Holds only when the recordings of a thread end in reverse order of their start, as local
    // variables do.
    recording = previous_;
}

void recordDamage(int32_t offset, DamageKind kind, const ChunkTag& tag)
{
    if (recording != nullptr) {
        recording->push_back({offset, kind, tag});
    }
}

void recordChunkEnd(const ChunkBase& chunk, uint32_t containerEnd, const RipUtil::RipInput& input,
                    DamageKind beyondContainer)
{
    const uint32_t end = chunkEnd(chunk);
    // Tested first, because a wrapped end is small and would pass both tests below: a chunk at 512
    // whose end comes out as 16 seems to fit a container ending at 4096.
    if (end <= static_cast<uint32_t>(chunk.offset)) {
        recordDamage(chunk.offset, DamageKind::sizeWraps, chunk.tag);
    } else if (end > containerEnd) {
        recordDamage(chunk.offset, beyondContainer, chunk.tag);
    } else if (end > static_cast<uint32_t>(input.size())) {
        recordDamage(chunk.offset, DamageKind::pastEnd, chunk.tag);
    }
}

void reportUnwantedChunk(const MessagePlace& place, const ChunkBase& head, const RipUtil::RipInput& input,
                         RipUtil::RipLog& log)
{
    recordDamage(head.offset, DamageKind::skipped, head.tag);
    const char* what = head.kind == ChunkKind::unrecognized ? place.unrecognizedChunk : "subchunk type";
    report(place, what, head.tag, head.kind, input, log);
}

void reportUnwantedList(const MessagePlace& place, const LISTChunkBase& head, const RipUtil::RipInput& input,
                        RipUtil::RipLog& log)
{
    recordDamage(head.offset, DamageKind::skipped, head.listTag);
    report(place, "LIST type", head.listTag, head.listKind, input, log);
}

} // namespace LegoIsland
