#include "script/ChunkHeads.h"
#include "script/ParseSteps.h"
#include "script/Parser.h"

#include "files/Memory.h"
#include "files/OutputNames.h"

#include <algorithm>
#include <vector>

namespace LegoIsland {

using RipUtil::RipInput;

namespace {

// A data chunk with its head and header but no media bytes.
constexpr int64_t smallestDataChunk = chunkHeadSize + mxChHeaderSize;

// After an unrecognised tag `head`, looks for a known tag 2, 4 and 6 bytes on:
// some files carry stray bytes between data chunks. When one is found the
// input stays on it, for the list's loop to read it again; the bytes before it
// are dropped. Otherwise the chunk is skipped by its own size when that stays
// inside the list, else the rest of the list is given up.
void resynchronise(const ChunkHead& head, RipInput& input, uint32_t listEnd, RipUtil::RipLog& log)
{
    for (const int32_t distance : {2, 4, 6}) {
        seekToClamped(input, static_cast<uint32_t>(head.offset) + static_cast<uint32_t>(distance));
        ChunkHead found;
        readChunkHead(found, input);
        if (found.kind != ChunkKind::unrecognized) {
            recordDamage(head.offset, DamageKind::resynchronised, head.tag);
            log.warning("Initially unrecognized LISTMxDa subchunk type " + found.tag + " at " +
                        RipUtil::intToText(input.position()) + ", recovered in " + RipUtil::intToText(distance) +
                        " bytes");
            return;
        }
    }
    reportUnwantedChunk(dataListPlace, head, input, log);
    seekToClamped(input, std::min(trustedEnd(head, listEnd), listEnd));
}

} // namespace

void parseLISTMxDa(LISTMxDaChunk& record, RipInput& input, RipUtil::RipLog& log)
{
    readListHead(record, input);
    seekToBody(input, record);
    const uint32_t end = chunkEnd(record);
    // As many chunks as the list could hold if each carried just its header.
    const int64_t listBytes = std::min<int64_t>(end, input.size()) - input.position();
    RipUtil::GrowingVector<MxChChunk> chunks(record.chunks, listBytes / smallestDataChunk);
    forEachSubChunk(input, end, end, [&](const ChunkHead& head) {
        switch (head.kind) {
        case ChunkKind::MxCh: {
            MxChChunk chunk;
            parseMxCh(chunk, input);
            chunks.append(std::move(chunk));
            break;
        }
        case ChunkKind::pad:
            readChunkHead(record.pad, input);
            break;
        case ChunkKind::LIST: {
            // Skipped whole: nothing inside a misplaced list is parsed.
            LISTChunkHead list;
            readListHead(list, input);
            reportUnwantedList(dataListPlace, list, input, log);
            break;
        }
        case ChunkKind::unrecognized:
            resynchronise(head, input, end, log);
            return false;
        default:
            reportUnwantedChunk(dataListPlace, head, input, log);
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
    static_assert(MxChHeader::flagsAt == 0 && MxChHeader::objectIdAt == 2, "read in turn from the body's start");
    record.flags = static_cast<int32_t>(readUInt(input, 2));
    record.objectId = static_cast<int32_t>(readUInt(input, 4));
    seekToClamped(input, chunkEnd(record));
}

} // namespace LegoIsland
