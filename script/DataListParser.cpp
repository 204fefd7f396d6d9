#include "script/ChunkHeads.h"
#include "script/ParseSteps.h"
#include "script/Parser.h"

#include "frame/Memory.h"
#include "frame/OutputNames.h"
#include "frame/RipLog.h"

#include <algorithm>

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

} // namespace

void parseLISTMxDa(LISTMxDaChunk& record, RipInput& input)
{
    readListHead(record, input);
    seekToBody(input, record);
    const uint32_t end = chunkEnd(record);
    // A long list gets room for as many chunks as it can hold when each
    // carries just its header (up to a bound), so it fills its room instead of
    // being copied again and again as it grows: room this large is mapped
    // apart and costs no memory until written. Short lists grow as usual.
    const int64_t listBytes = std::min<int64_t>(end, input.size()) - input.position();
    const int64_t room = std::min(listBytes / smallestDataChunk, reserveBound);
    if (room >= reserveFrom) {
        record.chunks.reserve(record.chunks.size() + static_cast<size_t>(room));
    }
    size_t prepared = room >= reserveFrom ? record.chunks.size() + prepareFrom : record.chunks.capacity();
    forEachSubChunk(input, end, end, [&](const ChunkHead& head) {
        switch (head.kind) {
        case ChunkKind::MxCh: {
            MxChChunk chunk;
            parseMxCh(chunk, input);
            record.chunks.push_back(std::move(chunk));
            if (record.chunks.size() >= prepared) {
                const size_t ready = record.chunks.size();
                prepared = std::min(record.chunks.capacity(), ready + std::min(ready, prepareAhead));
                RipUtil::prepareForWriting(record.chunks.data() + ready, (prepared - ready) * sizeof(MxChChunk));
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
