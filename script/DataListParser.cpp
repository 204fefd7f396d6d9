#include "script/ChunkHeads.h"
#include "script/ParseSteps.h"
#include "script/Parser.h"

#include "frame/Memory.h"
#include "frame/OutputNames.h"
#include "frame/RipLog.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace LegoIsland {

using RipUtil::RipInput;

namespace {

// A data chunk with its head and header but no media bytes.
constexpr int64_t smallestDataChunk = chunkHeadSize + mxChHeaderSize;
// The most chunks room is made for in advance; longer lists grow as needed.
constexpr int64_t reserveBound = int64_t{1} << 22;
// Lists that may hold fewer chunks than this grow as needed.
constexpr int64_t reserveFrom = 4096;
// Room ahead of the last chunk is given its memory at once, as much as the
// list already uses (so room for chunks that never come costs little),
// starting once it holds this many, and at most the second figure at a time.
constexpr size_t prepareFrom = 1024;
constexpr size_t prepareAhead = 32768;

// After an unrecognised tag `head`, looks for a known tag 2, 4 and 6 bytes on:
// some files carry stray bytes between data chunks. When one is found the
// input stays on it, for the list's loop to read it again; the bytes before it
// are dropped. Otherwise the chunk is skipped by its own size when that stays
// inside the list, else the rest of the list is given up.
void resynchronise(const ChunkHead& head, RipInput& input, uint32_t listEnd)
{
    for (const int32_t distance : {2, 4, 6}) {
        seekToClamped(input, static_cast<uint32_t>(head.offset) + static_cast<uint32_t>(distance));
        ChunkHead found;
        readChunkHead(found, input);
        if (found.kind != ChunkKind::unrecognized) {
            RipUtil::RipLog::warning("Initially unrecognized LISTMxDa subchunk type " + found.tag + " at " +
                                     RipUtil::intToText(input.position()) + ", recovered in " +
                                     RipUtil::intToText(distance) + " bytes");
            return;
        }
    }
    reportUnwantedChunk(dataListPlace, head, input);
    const uint32_t end = chunkEnd(head);
    const bool trusted = end <= listEnd && end > static_cast<uint32_t>(head.offset);
    seekToClamped(input, trusted ? end : listEnd);
}

// Gives memory at once to the room after the last of `chunks`, and tells how
// many chunks the prepared room reaches.
size_t prepareRoomAhead(std::vector<MxChChunk>& chunks)
{
    const size_t ready = chunks.size();
    const size_t reach = std::min(chunks.capacity(), ready + std::min(ready, prepareAhead));
    RipUtil::prepareForWriting(chunks.data() + ready, (reach - ready) * sizeof(MxChChunk));
    return reach;
}

} // namespace

void parseLISTMxDa(LISTMxDaChunk& record, RipInput& input)
{
    readListHead(record, input);
    seekToBody(input, record);
    const uint32_t end = chunkEnd(record);
    // A long list gets room for as many chunks as it can hold when each
    // carries just its header (up to a bound), so it fills its room instead of
    // being copied again and again as it grows: room not yet written costs no
    // memory. Short lists grow as usual, and only reserved room is prepared.
    const int64_t listBytes = std::min<int64_t>(end, input.size()) - input.position();
    const int64_t room = std::min(listBytes / smallestDataChunk, reserveBound);
    size_t prepared = std::numeric_limits<size_t>::max();
    if (room >= reserveFrom) {
        record.chunks.reserve(record.chunks.size() + static_cast<size_t>(room));
        prepared = record.chunks.size() + prepareFrom;
    }
    forEachSubChunk(input, end, end, [&](const ChunkHead& head) {
        switch (head.kind) {
        case ChunkKind::MxCh: {
            MxChChunk chunk;
            parseMxCh(chunk, input);
            record.chunks.push_back(std::move(chunk));
            if (record.chunks.size() >= prepared) {
                prepared = prepareRoomAhead(record.chunks);
            }
            break;
        }
        case ChunkKind::pad:
            readChunkHead(record.pad, input);
            break;
        case ChunkKind::LIST: {
            // Skipped whole: nothing inside a misplaced list is parsed.
            LISTChunkHead list;
            readListHead(list, input);
            reportUnwantedList(dataListPlace, list, input);
            break;
        }
        case ChunkKind::unrecognized:
            resynchronise(head, input, end);
            return false;
        default:
            reportUnwantedChunk(dataListPlace, head, input);
            break;
        }
        return true;
    });
    seekToClamped(input, end);
}

void parseMxCh(MxChChunk& record, RipInput& input)
{
    readChunkHead(record, input);
    seekToBody(input, record);
    record.flags = static_cast<int32_t>(readUInt(input, 2));
    record.objectId = static_cast<int32_t>(readUInt(input, 4));
    seekToClamped(input, chunkEnd(record));
}

} // namespace LegoIsland
