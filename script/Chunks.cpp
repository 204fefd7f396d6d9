/*
 * Derives a chunk's body from the offset and total size in its record, and names the kinds of
 * damage. The LIST versions also step over the list type, so a caller holding a ChunkBase
 * reference gets the right body either way.
 */
#include "script/Chunks.h"

namespace LegoIsland {

namespace {

// Sizes and offsets are 32-bit fields of the file; damaged ones must wrap, not overflow.
int32_t wrappingAdd(int32_t value, int32_t amount)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(amount));
}

} // namespace

int32_t ChunkBase::bodySize() const
{
    // Counts the pad byte: a stored size of 5 gives 6 here.
    return wrappingAdd(totalSize, -chunkHeadSize);
}

int32_t ChunkBase::bodyOffset() const
{
    return wrappingAdd(offset, chunkHeadSize);
}

int32_t LISTChunkBase::bodySize() const
{
    return wrappingAdd(totalSize, -listHeadSize);
}

int32_t LISTChunkBase::bodyOffset() const
{
    return wrappingAdd(offset, listHeadSize);
}

std::string_view damageWord(DamageKind kind)
{
    switch (kind) {
    case DamageKind::skipped:
        return "skipped";
    case DamageKind::resynchronised:
        return "resynchronised";
    case DamageKind::pastEnd:
        return "past-end";
    case DamageKind::pastContainer:
        return "past-container";
    case DamageKind::listCutShort:
        return "list-cut-short";
    case DamageKind::sizeWraps:
        return "size-wraps";
    case DamageKind::tooDeep:
        return "too-deep";
    }
    // Reached only by a value that names no kind.
    return "skipped";
}

} // namespace LegoIsland
