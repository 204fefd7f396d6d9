#include "script/ChunkHeads.h"

#include "files/Bytes.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>

namespace LegoIsland {

using RipUtil::RipInput;

namespace {

// Reads four tag bytes into `kind` and `tag`.
void readTag(RipInput& input, ChunkKind& kind, ChunkTag& tag)
{
    std::array<char, tagSize> bytes{};
    input.read(tagSize, bytes.data());
    kind = kindOfTag(bytes.data());
    tag = ChunkTag(bytes.data());
}

} // namespace

ChunkKind kindOfTag(const char* tag)
{
    for (const KnownTag& known : knownTags) {
        if (RipUtil::tagEquals(tag, known.text.data())) {
            return known.kind;
        }
    }
    return ChunkKind::unrecognized;
}

void readChunkHead(ChunkBase& record, RipInput& input)
{
    record.offset = input.position();
    readTag(input, record.kind, record.tag);
    const uint32_t stored = readUInt(input, 4);
    record.dataSize = static_cast<int32_t>(stored);
    // Odd data is followed by a pad byte: a stored 5 gives a total of 14, while 0xFFFFFFFF wraps
    // to 8.
    const uint32_t padded = stored + (stored & 1u);
    record.totalSize = static_cast<int32_t>(padded + static_cast<uint32_t>(chunkHeadSize));
    input.seekTo(record.offset);
}

void readListHead(LISTChunkBase& record, RipInput& input)
{
    readChunkHead(record, input);
    input.skip(chunkHeadSize);
    readTag(input, record.listKind, record.listTag);
    // A stored 20 becomes 16 here while totalSize stays 28; a stored size under 4 goes negative.
    record.dataSize = static_cast<int32_t>(static_cast<uint32_t>(record.dataSize) - static_cast<uint32_t>(tagSize));
    input.seekTo(record.offset);
}

uint32_t readUInt(RipInput& input, int count)
{
    assert(count >= 1 && count <= 4);
    std::array<uint8_t, 4> bytes{};
    input.read(count, bytes.data());
    return static_cast<uint32_t>(
        RipUtil::bytesToInt(count, bytes.data(), RipUtil::ByteOrder::little, RipUtil::Signedness::unsignedValue));
}

uint32_t chunkEnd(const ChunkBase& chunk)
{
    return static_cast<uint32_t>(chunk.offset) + static_cast<uint32_t>(chunk.totalSize);
}

uint32_t trustedEnd(const ChunkBase& chunk, uint32_t fallback)
{
    const uint32_t end = chunkEnd(chunk);
    // With offset 100 and a stored size of 0xFFFFFFF0 the end wraps to 92, so the fallback is
    // taken.
    return end > static_cast<uint32_t>(chunk.offset) ? end : fallback;
}

void seekToClamped(RipInput& input, uint32_t target)
{
    // Taken as unsigned, an offset the size field wrapped past 2^31 still lies
    // after the input's end instead of before its start.
    input.seekTo(std::min<int64_t>(target, input.size()));
}

void seekToBody(RipInput& input, const ChunkBase& record)
{
    seekToClamped(input, static_cast<uint32_t>(record.bodyOffset()));
}

bool inside(const RipInput& input, uint32_t end)
{
    // The second test ends the loop of a container that claims more than the input holds: clamped
    // seeks stop at the input's size, short of `end`.
    return static_cast<uint32_t>(input.position()) < end && input.position() < input.size();
}

void moveAfter(RipInput& input, const ChunkBase& sub, uint32_t containerEnd)
{
    seekToClamped(input, trustedEnd(sub, containerEnd));
}

} // namespace LegoIsland
