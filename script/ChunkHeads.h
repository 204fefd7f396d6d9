#pragma once

#include "files/RipInput.h"
#include "script/Chunks.h"

#include <cstdint>

namespace LegoIsland {

// The kind of four tag bytes (all four compared, case kept): one of the ten
// known tags, or `unrecognized`. Never fails.
ChunkKind kindOfTag(const char* tag);

// Reads the 8-byte head at the input's position into `record`: offset, kind,
// tag, the stored size as dataSize, and totalSize (head + data rounded up to
// even, wrapping modulo 2^32). Leaves the input at the head's start. Past the
// end of the input the missing bytes read as zero (and atEnd is set).
void readChunkHead(ChunkBase& record, RipUtil::RipInput& input);

// As readChunkHead, and also reads the list type into listKind and listTag;
// dataSize then leaves out the 4 bytes of the list type (totalSize does not).
// Leaves the input at the head's start.
void readListHead(LISTChunkBase& record, RipUtil::RipInput& input);

// Reads `count` (1 to 4, normally 2 or 4) bytes as an unsigned little-endian
// number. Past the end of the input the missing bytes read as zero.
uint32_t readUInt(RipUtil::RipInput& input, int count);

// Where `chunk` ends: offset + totalSize as an unsigned 32-bit sum, wrapping,
// so a damaged size may give an end at or before the chunk's start.
uint32_t chunkEnd(const ChunkBase& chunk);

// The end of `chunk`, or `fallback` when that end wraps to at or before the
// chunk's offset: such an end comes from a damaged size and bounds nothing,
// so whoever uses it as a limit or a place to go on from takes `fallback`.
uint32_t trustedEnd(const ChunkBase& chunk, uint32_t fallback);

// Moves to the unsigned offset `target`, clamped to the input size.
void seekToClamped(RipUtil::RipInput& input, uint32_t target);

// Moves to the record's body (after its head, or after the list type of a
// LIST), clamped to the input size.
void seekToBody(RipUtil::RipInput& input, const ChunkBase& record);

// True while a container ending at `end` has more to parse: the position lies
// before `end` (compared unsigned) and before the end of the input.
bool inside(const RipUtil::RipInput& input, uint32_t end);

// The move of a container's loop after it handled the sub-chunk `sub`: to the
// sub-chunk's end, or, when that end does not lie beyond the sub-chunk's
// offset (a size that wraps), to the container's own end, which ends the loop.
// Both are clamped to the input size, so a loop never stays in place.
void moveAfter(RipUtil::RipInput& input, const ChunkBase& sub, uint32_t containerEnd);

} // namespace LegoIsland
