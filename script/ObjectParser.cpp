#include "script/ChunkHeads.h"
#include "script/ParseSteps.h"
#include "script/Parser.h"

#include "files/Bytes.h"
#include "files/OutputNames.h"

#include <algorithm>
#include <array>

namespace LegoIsland {

using RipUtil::RipInput;

namespace {

// The next four bytes, leaving the input where it was (also near the end,
// where fewer than four bytes remain and the rest reads as zero).
std::array<char, tagSize> peekTag(RipInput& input)
{
    const int32_t at = input.position();
    std::array<char, tagSize> tag{};
    input.read(tagSize, tag.data());
    input.seekTo(at);
    return tag;
}

// The end before which the descendants of `object` are parsed: its own end,
// bounded by the `limit` of the list holding it. The list goes on after the
// object at the object's end, so anything parsed beyond would be parsed again
// there, and a hostile file could make that multiply at every level.
uint32_t descentLimit(const MxObChunk& object, uint32_t limit)
{
    return std::min(trustedEnd(object, limit), limit);
}

} // namespace

void readString(RipInput& input, std::string& text)
{
    // Whole runs are taken, but never the last byte of the input: reading that
    // one alone sets atEnd exactly when a byte-by-byte reader would.
    constexpr int32_t runSize = 256;
    while (!input.atEnd()) {
        const int32_t remaining = input.size() - input.position();
        if (remaining <= 1) {
            char last = 0;
            input.read(1, &last);
            if (last != 0) {
                text.push_back(last);
            }
            return;
        }
        const std::span<const uint8_t> run = input.readAvailable(std::min(remaining - 1, runSize));
        const auto zero = std::find(run.begin(), run.end(), uint8_t{0});
        text.append(run.begin(), zero);
        if (zero != run.end()) {
            input.skipBack(static_cast<int32_t>(run.end() - zero) - 1);
            return;
        }
    }
}

void parseMxOb(MxObChunk& record, RipInput& input, RipUtil::RipLog& log, int32_t depth, uint32_t limit)
{
    readChunkHead(record, input);
    seekToBody(input, record);
    record.typeName.clear();
    record.name.clear();
    record.objinf.clear();
    record.filename.clear();

    using namespace ObjectRecord;
    const auto readField = [&](int32_t size) { return static_cast<int32_t>(readUInt(input, size)); };
    record.typeId = readField(typeIdSize);
    readString(input, record.typeName);
    record.unk1 = readField(unk1Size);
    readString(input, record.name);
    // From the name's end five words, one after another, then the block.
    static_assert(objectIdAt == 0 && unk5At == wordSize && unk8At == 4 * wordSize && unkBlockAt == 5 * wordSize);
    record.objectId = readField(wordSize);
    record.unk5 = readField(wordSize);
    record.unk6 = readField(wordSize);
    record.unk7 = readField(wordSize);
    record.unk8 = readField(wordSize);
    input.read(unkBlockSize, record.unkBlock.data());
    // The run length is kept but not trusted as a length: the text ends at its zero byte.
    record.objinfRunlen = readField(objinfRunlenSize);
    if (record.objinfRunlen != 0) {
        readString(input, record.objinf);
    }

    if (RipUtil::tagEquals(peekTag(input).data(), Tag::LIST.data())) {
        if (depth >= maxObjectDepth) {
            recordDamage(input.position(), DamageKind::tooDeep, ChunkTag(Tag::LIST.data()));
            log.error("LISTMxCh nested too deeply at " + RipUtil::intToText(input.position()));
        } else {
            parseLISTMxCh(record.listMxCh, input, log, depth, descentLimit(record, limit));
        }
    } else {
        readString(input, record.filename);
        for (uint32_t& word : record.unkTail) {
            word = readUInt(input, wordSize);
        }
    }
    seekToClamped(input, chunkEnd(record));
}

void parseLISTMxCh(LISTMxChChunk& record, RipInput& input, RipUtil::RipLog& log, int32_t ownerDepth,
                   uint32_t limit)
{
    // Any LIST after an object's fields is parsed as its child list, whatever its type.
    readListHead(record, input);
    seekToBody(input, record);
    if (RipUtil::tagEquals(peekTag(input).data(), Tag::RAND.data())) {
        // Lists that start with "RAND" end one byte before their stated size.
        record.totalSize = static_cast<int32_t>(static_cast<uint32_t>(record.totalSize) - 1u);
        input.skip(tagSize + randFieldSize);
    } else {
        record.leadWord = static_cast<int32_t>(readUInt(input, 4));
    }

    const uint32_t end = chunkEnd(record);
    const uint32_t childLimit = std::min(end, limit);
    // Past its object's end the list loses the children there, which the parse leaves out.
    recordChunkEnd(record, limit, input, DamageKind::listCutShort);
    forEachSubChunk(input, childLimit, end, [&](const ChunkHead& head) {
        switch (head.kind) {
        case ChunkKind::MxOb: {
            MxObChunk child;
            parseMxOb(child, input, log, ownerDepth + 1, childLimit);
            record.children.push_back(std::move(child));
            break;
        }
        case ChunkKind::LIST: {
            LISTChunkHead list;
            readListHead(list, input);
            reportUnwantedList(childListPlace, list, input, log);
            break;
        }
        default:
            reportUnwantedChunk(childListPlace, head, input, log);
            break;
        }
        return true;
    });
    seekToClamped(input, end);
}

} // namespace LegoIsland
