#include "script/Parser.h"

#include "files/Bytes.h"
#include "script/ChunkHeads.h"
#include "script/ParseSteps.h"

#include <algorithm>

namespace LegoIsland {

using RipUtil::RipInput;

void parseRIFFOMNI(RIFFOMNIChunk& file, RipInput& input, RipUtil::RipLog& log)
{
    const DamageRecording recording(file.damage);
    readChunkHead(file, input);
    // Nothing holds the file: only its own size and the input bound it.
    recordChunkEnd(file, unlimited, input);
    // Past the head and the form type, which recognition has already checked.
    input.skip(listHeadSize);
    const uint32_t end = chunkEnd(file);
    forEachSubChunk(input, end, end, [&](const ChunkHead& head) {
        switch (head.kind) {
        case ChunkKind::MxHd:
            parseMxHd(file.mxHd, input);
            break;
        case ChunkKind::MxOf:
            parseMxOf(file.mxOf, input);
            break;
        case ChunkKind::LIST: {
            LISTChunkHead list;
            readListHead(list, input);
            if (list.listKind == ChunkKind::MxSt) {
                parseLISTMxSt(file.listMxSt, input, log);
            } else {
                reportUnwantedList(riffPlace, list, input, log);
            }
            break;
        }
        default:
            reportUnwantedChunk(riffPlace, head, input, log);
            break;
        }
        return true;
    });
}

void parseMxHd(MxHdChunk& record, RipInput& input)
{
    readChunkHead(record, input);
    seekToBody(input, record);
    record.unk1 = static_cast<int32_t>(readUInt(input, 2));
    record.unk2 = static_cast<int32_t>(readUInt(input, 2));
    record.unk3 = static_cast<int32_t>(readUInt(input, 2));
    record.unk4 = static_cast<int32_t>(readUInt(input, 2));
    // Unlike the two-byte fields above, which stay within 0 to 65535, this one turns negative when
    // its top bit is set.
    record.unk5 = static_cast<int32_t>(readUInt(input, 4));
}

void parseMxOf(MxOfChunk& record, RipInput& input)
{
    constexpr int32_t entrySize = 4;
    readChunkHead(record, input);
    seekToBody(input, record);
    record.reportedEntries = static_cast<int32_t>(readUInt(input, entrySize));

    // The body holds the count and then the entries. A size that claims more
    // than the input holds must not fill memory with invented zero entries.
    const int32_t body = record.bodySize();
    // One word of the body is the count: 20 bytes give 20 / 4 - 1 = 4 entries, and a body under 8
    // bytes, or a negative size, gives none. The stated count in reportedEntries plays no part
    // here.
    const int32_t stated = body >= 2 * entrySize ? body / entrySize - 1 : 0;
    // The position is already past the count, so with 10 bytes left in the input at most 10 / 4 =
    // 2 entries are taken.
    const int32_t present = std::min(stated, (input.size() - input.position()) / entrySize);
    const std::span<const uint8_t> bytes = input.readAvailable(present * entrySize);
    record.entries.reserve(record.entries.size() + static_cast<size_t>(present));
    for (size_t at = 0; at < bytes.size(); at += entrySize) {
        record.entries.push_back(static_cast<uint32_t>(RipUtil::bytesToInt(
            entrySize, bytes.data() + at, RipUtil::ByteOrder::little, RipUtil::Signedness::unsignedValue)));
    }
    seekToClamped(input, chunkEnd(record));
}

void parseLISTMxSt(LISTMxStChunk& record, RipInput& input, RipUtil::RipLog& log)
{
    readListHead(record, input);
    seekToBody(input, record);
    const uint32_t end = chunkEnd(record);
    forEachSubChunk(input, end, end, [&](const ChunkHead& head) {
        switch (head.kind) {
        case ChunkKind::MxSt: {
            MxStChunk stream;
            parseMxSt(stream, input, log);
            record.streams.push_back(std::move(stream));
            break;
        }
        case ChunkKind::pad:
            readChunkHead(record.pad, input);
            break;
        default:
            reportUnwantedChunk(streamListPlace, head, input, log);
            break;
        }
        return true;
    });
    seekToClamped(input, end);
}

void parseMxSt(MxStChunk& record, RipInput& input, RipUtil::RipLog& log)
{
    readChunkHead(record, input);
    seekToBody(input, record);
    const uint32_t end = chunkEnd(record);
    forEachSubChunk(input, end, end, [&](const ChunkHead& head) {
        switch (head.kind) {
        case ChunkKind::MxOb:
            parseMxOb(record.mxOb, input, log);
            break;
        case ChunkKind::LIST: {
            LISTChunkHead list;
            readListHead(list, input);
            if (list.listKind == ChunkKind::MxDa) {
                parseLISTMxDa(record.listMxDa, input, log);
            } else {
                reportUnwantedList(streamPlace, list, input, log);
            }
            break;
        }
        default:
            reportUnwantedChunk(streamPlace, head, input, log);
            break;
        }
        return true;
    });
    seekToClamped(input, end);
}

} // namespace LegoIsland
