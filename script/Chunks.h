#pragma once

#include "script/Format.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace LegoIsland {

// The four characters of a tag exactly as read, zero or unprintable bytes
// included; empty in a fresh record. Held in place rather than on the heap:
// a file of a million data chunks carries a million tags.
class ChunkTag {
public:
    ChunkTag() = default;
    explicit ChunkTag(const char* four) : size_(tagSize) { std::memcpy(chars_.data(), four, chars_.size()); }

    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {chars_.data(), size_}; }
    std::string text() const { return std::string(view()); }

    friend bool operator==(const ChunkTag& tag, std::string_view text) { return tag.view() == text; }
    friend bool operator==(const ChunkTag& a, const ChunkTag& b) { return a.view() == b.view(); }
    friend std::ostream& operator<<(std::ostream& out, const ChunkTag& tag) { return out << tag.view(); }

private:
    std::array<char, tagSize> chars_{};
    uint8_t size_ = 0;
};

// A message text followed by a tag's characters.
inline std::string operator+(const std::string& text, const ChunkTag& tag)
{
    return text + tag.text();
}

// Where one chunk lies in the file. A fresh record (no head read) has kind
// `none`, an empty tag and -1 for offset and both sizes. Records are plain
// values: copying copies everything they hold, and they are never destroyed
// through a base reference (the records that are stored are final).
struct ChunkBase {
    ChunkKind kind = ChunkKind::none;
    // The four tag bytes exactly as read, zero or unprintable bytes included.
    ChunkTag tag;
    // File offset of the head's first byte.
    int32_t offset = -1;
    // Head plus data rounded up to even: the distance to the next chunk.
    int32_t totalSize = -1;
    // The size field as stored (for LIST records, less the list type).
    int32_t dataSize = -1;

    // totalSize - 8 and offset + 8, wrapping modulo 2^32 (a fresh record gives -9 and 7).
    virtual int32_t bodySize() const;
    virtual int32_t bodyOffset() const;
};

// A chunk whose tag is "LIST": its body starts after the list type.
struct LISTChunkBase : ChunkBase {
    ChunkKind listKind = ChunkKind::none;
    ChunkTag listTag;

    // totalSize - 12 and offset + 12, wrapping modulo 2^32.
    int32_t bodySize() const override;
    int32_t bodyOffset() const override;
};

// Scratch records into which a container reads the next head to decide what it is.
struct ChunkHead final : ChunkBase {};
struct LISTChunkHead final : LISTChunkBase {};

// The head of a "pad " chunk; its bytes carry nothing.
struct padChunk final : ChunkBase {};

// The file header. Four u16 fields and one u32, each held as read.
struct MxHdChunk final : ChunkBase {
    int32_t unk1 = 0;
    int32_t unk2 = 0;
    int32_t unk3 = 0;
    int32_t unk4 = 0;
    int32_t unk5 = 0;
};

// The offset table: the count it states and the u32 entries that were present.
struct MxOfChunk final : ChunkBase {
    int32_t reportedEntries = 0;
    std::vector<uint32_t> entries;
};

struct MxObChunk;

// The child objects of a composite object.
struct LISTMxChChunk final : LISTChunkBase {
    // The u32 that starts the list body; left at 0 when the body starts with "RAND".
    int32_t leadWord = 0;
    std::vector<MxObChunk> children;
};

// One object description. Numbers are held as read (u16 or u32 bit patterns);
// texts are the file's own bytes, unconverted.
struct MxObChunk final : ChunkBase {
    int32_t typeId = 0;
    std::string typeName;
    int32_t unk1 = 0;
    std::string name;
    // The key that ties data chunks to this object.
    int32_t objectId = 0;
    int32_t unk5 = 0;
    int32_t unk6 = 0;
    int32_t unk7 = 0;
    int32_t unk8 = 0;
    std::array<uint8_t, ObjectRecord::unkBlockSize> unkBlock{};
    int32_t objinfRunlen = 0;
    std::string objinf;
    // Empty for an object with children.
    std::string filename;
    // Fresh (listKind none) for a leaf object.
    LISTMxChChunk listMxCh;
    // Six little-endian words after a leaf's file name; untouched for a composite object.
    std::array<uint32_t, ObjectRecord::tailWords> unkTail{};
};

static_assert(sizeof(MxObChunk::unkBlock) == ObjectRecord::unkBlockSize, "the raw block is kept byte for byte");
static_assert(sizeof(MxObChunk::unkTail) == ObjectRecord::tailWords * ObjectRecord::wordSize,
              "the tail holds the leaf's words, each whole");

// One data chunk: where it lies and the two header fields the parser decodes.
// Its media bytes are the dataSize - 14 bytes from bodyOffset() + 14.
struct MxChChunk final : ChunkBase {
    int32_t flags = 0;
    int32_t objectId = 0;
};

// The data chunks of one stream.
struct LISTMxDaChunk final : LISTChunkBase {
    // The head of the last "pad " chunk in the list; fresh if there was none.
    padChunk pad;
    std::vector<MxChChunk> chunks;
};

// One stream: its object (with all descendants) and its data chunks.
struct MxStChunk final : ChunkBase {
    MxObChunk mxOb;
    LISTMxDaChunk listMxDa;
};

// The list of all streams.
struct LISTMxStChunk final : LISTChunkBase {
    // A deque: it grows without moving what it holds, so a file of a hundred
    // thousand streams never needs room for two copies of them.
    std::deque<MxStChunk> streams;
    // The head of the last "pad " chunk in the list; fresh if there was none.
    padChunk pad;
};

// What a damaged file made the parser do, one kind per way of going on.
enum class DamageKind : uint8_t {
    // An unrecognised or misplaced chunk, passed over by its size.
    skipped,
    // Stray bytes inside a data list, passed over up to the next known tag.
    resynchronised,
    // A chunk or container whose size reaches past the end of the input.
    pastEnd,
    // A chunk whose size reaches past the end of the chunk holding it.
    pastContainer,
    // A child list that ends past its object: children after that end are not parsed.
    listCutShort,
    // A size that wraps around 2^32 to an end at or before the chunk's start.
    sizeWraps,
    // A child list past the nesting bound, not parsed.
    tooDeep,
};

// The stable lower-case word of `kind` that machine-readable outputs carry:
// "skipped", "resynchronised", "past-end", "past-container", "list-cut-short",
// "size-wraps", "too-deep".
std::string_view damageWord(DamageKind kind);

// One place where the parse met damage: the offset of the chunk (or of the
// stray bytes) concerned and, where there is one, its tag as read.
struct DamageEvent {
    int32_t offset = 0;
    DamageKind kind = DamageKind::skipped;
    ChunkTag tag;

    friend bool operator==(const DamageEvent&, const DamageEvent&) = default;
};

// A whole script file.
struct RIFFOMNIChunk final : ChunkBase {
    MxHdChunk mxHd;
    MxOfChunk mxOf;
    LISTMxStChunk listMxSt;
    // Every damage event of the parse in the order met, beside the ERROR and
    // WARNING lines it gave (which the parse writes whether or not anyone
    // reads these).
    std::vector<DamageEvent> damage;
};

} // namespace LegoIsland
