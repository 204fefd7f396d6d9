#pragma once

// What the script format itself fixes: tags, object type codes, the header of
// every data chunk and the layouts of the media it carries. Only constants and
// layouts live here; reading them is the parser's and the extractors' job, and
// the builder writes files from the same names.
//
// Media offsets count from the first media byte of a data chunk, the byte
// after its 14-byte header: a reader seeks to the chunk's body offset +
// mxChHeaderSize + the media offset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace LegoIsland {

// Four-character tags, letter case as in the file.
namespace Tag {
constexpr std::string_view RIFF = "RIFF";
constexpr std::string_view OMNI = "OMNI";
constexpr std::string_view LIST = "LIST";
constexpr std::string_view MxHd = "MxHd";
constexpr std::string_view MxOf = "MxOf";
constexpr std::string_view MxSt = "MxSt";
constexpr std::string_view MxOb = "MxOb";
constexpr std::string_view MxDa = "MxDa";
constexpr std::string_view MxCh = "MxCh";
constexpr std::string_view pad = "pad "; // with a trailing blank
// Starts a child list that has 15 bytes of its own instead of a lead word.
constexpr std::string_view RAND = "RAND";
// The first media bytes of a Smacker video.
constexpr std::string_view SMK2 = "SMK2";
// Marks the header chunk of an FLC animation.
constexpr std::string_view BABL = "BABL";
} // namespace Tag

constexpr int32_t tagSize = 4;
// Bytes after Tag::RAND that take the place of a child list's lead word.
constexpr int32_t randFieldSize = 15;
static_assert(Tag::RIFF.size() == tagSize && Tag::pad.size() == tagSize && Tag::SMK2.size() == tagSize);

// The code of a four-character tag. The numbers are the ones the whole program
// uses; `none` marks a record that no head has been read into and is never
// produced from a tag.
enum class ChunkKind : int32_t {
    none = 0,
    unrecognized = 1,
    RIFF = 2,
    OMNI = 3,
    LIST = 4,
    MxHd = 5,
    MxOf = 6,
    MxSt = 7,
    MxOb = 8,
    MxDa = 9,
    MxCh = 10,
    pad = 11, // "pad " with a trailing blank
};

// The tags a chunk head or list type is classified by, in the order they are
// tried; any other four bytes are `unrecognized`.
struct KnownTag {
    std::string_view text;
    ChunkKind kind;
};

constexpr std::array<KnownTag, 10> knownTags{{
    {Tag::RIFF, ChunkKind::RIFF},
    {Tag::OMNI, ChunkKind::OMNI},
    {Tag::LIST, ChunkKind::LIST},
    {Tag::MxHd, ChunkKind::MxHd},
    {Tag::MxOf, ChunkKind::MxOf},
    {Tag::MxSt, ChunkKind::MxSt},
    {Tag::MxOb, ChunkKind::MxOb},
    {Tag::MxDa, ChunkKind::MxDa},
    {Tag::MxCh, ChunkKind::MxCh},
    {Tag::pad, ChunkKind::pad},
}};

// Every kind from RIFF to pad once, in the order of its number, each with a
// whole tag: a tag compared as four bytes must have four.
static_assert([] {
    int32_t kind = static_cast<int32_t>(ChunkKind::RIFF);
    for (const KnownTag& known : knownTags) {
        if (known.text.size() != tagSize || static_cast<int32_t>(known.kind) != kind++) {
            return false;
        }
    }
    return knownTags.back().kind == ChunkKind::pad;
}());

// Tag and size field of every chunk head.
constexpr int32_t chunkHeadSize = 8;
// A LIST head adds the four characters of its list type.
constexpr int32_t listHeadSize = chunkHeadSize + tagSize;
static_assert(listHeadSize == 12);

// The body of an "MxOb" chunk, one object description: a u16 type code, the
// type name, a u32 (unk1) and the object's name, then fields at fixed places
// from the end of the name, then either a child list ("LIST", normally of
// type "MxCh") or a leaf's file name and six u32 words. Texts run to their
// zero byte (included in their size), so nothing after a text has a fixed
// offset in the body.
namespace ObjectRecord {
constexpr int32_t wordSize = 4;   // every u32 of the record
constexpr int32_t typeIdSize = 2; // u16, then the type name
constexpr int32_t unk1Size = 4;   // u32, then the object's name
// From the end of the name:
constexpr int32_t objectIdAt = 0; // u32, the key of the object's data chunks
constexpr int32_t unk5At = 4;     // u32, and so on to unk8
constexpr int32_t unk8At = 16;
constexpr int32_t unkBlockAt = 20;
constexpr int32_t unkBlockSize = 72; // kept byte for byte
constexpr int32_t objinfRunlenAt = 92;
constexpr int32_t objinfRunlenSize = 2; // u16; kept, but the text ends at its zero byte
// The info text when the run length is not 0; then the child list or the leaf's file name.
constexpr int32_t objinfAt = 94;
static_assert(unk8At + wordSize == unkBlockAt && unkBlockAt + unkBlockSize == objinfRunlenAt &&
              objinfRunlenAt + objinfRunlenSize == objinfAt);
// The u32 words after a leaf's file name.
constexpr int32_t tailWords = 6;
} // namespace ObjectRecord

// The type code of an object record, the number the file stores.
enum class ObjectType : int32_t {
    // Smacker video, FLC or phoneme animation, told apart by their media.
    movingPicture = 3,
    sound = 4,
    // Nothing to extract; warned about like an unknown code.
    warned5 = 5,
    // Nothing to extract, passed over without a message. 7 is the code the
    // project's own files give a composite object (one with children).
    quiet6 = 6,
    composite = 7,
    quiet8 = 8,
    quiet9 = 9,
    stillImage = 10,
    quiet11 = 11,
    // Codes 0 to 2 and from 12 on are unknown.
};

// The code as the 16-bit field of an object record holds it.
constexpr uint16_t typeCode(ObjectType type)
{
    return static_cast<uint16_t>(type);
}

// The header at the start of every data chunk body, before its media bytes.
namespace MxChHeader {
constexpr int32_t flagsAt = 0;    // u16, kept for the report
constexpr int32_t objectIdAt = 2; // u32, joins the chunk to its object
constexpr int32_t word6At = 6;    // u32, not read
constexpr int32_t word10At = 10;  // u32, not read
constexpr int32_t size = 14;
static_assert(word10At + 4 == size);
} // namespace MxChHeader

constexpr int32_t mxChHeaderSize = MxChHeader::size;

// A sound's first chunk: a wave format block. The bytes per second and the
// block alignment are not read: the writer derives its own from the rest.
namespace SoundFormat {
constexpr int32_t formatCodeAt = 0;     // u16, not read
constexpr int32_t channelsAt = 2;       // u16
constexpr int32_t sampleRateAt = 4;     // u32, sample frames per second
constexpr int32_t bytesPerSecondAt = 8; // u32, not read
constexpr int32_t blockAlignAt = 12;    // u16, not read
constexpr int32_t bitsPerSampleAt = 14; // u16
constexpr int32_t size = 16;
static_assert(bitsPerSampleAt + 2 == size);
} // namespace SoundFormat

// A still image's first chunk: a bitmap information header, then the colour
// table. Its rows follow in the chunks after it.
namespace StillImage {
constexpr int32_t infoSizeAt = 0;             // u32, not read
constexpr int32_t widthAt = 4;                // u32
constexpr int32_t heightAt = 8;               // u32, rows stored bottom row first
constexpr int32_t planesAt = 12;              // u16, must be 1
constexpr int32_t bitsPerPixelAt = 14;        // u16, must be 8
constexpr int32_t compressionAt = 16;         // u32, not read
constexpr int32_t imageSizeAt = 20;           // u32, bytes of the stored rows
constexpr int32_t horizontalResolutionAt = 24; // u32, not read
constexpr int32_t verticalResolutionAt = 28;  // u32, not read
constexpr int32_t coloursUsedAt = 32;         // u32, not read
constexpr int32_t importantColoursAt = 36;    // u32, not read
constexpr int32_t infoSize = 40;
// 256 entries of blue, green, red and a reserved byte.
constexpr int32_t colourTableAt = infoSize;
constexpr int32_t colourCount = 256;
constexpr int32_t colourEntrySize = 4;
static_assert(importantColoursAt + 4 == infoSize);
} // namespace StillImage

// FLC and phoneme animations share one layout: chunk 0 holds the frame size,
// chunk 1 the palette and the first frame, each chunk from 2 up to the one
// before the last a later frame.
namespace Animation {
// Chunk 0.
constexpr int32_t widthAt = 8;        // u16
constexpr int32_t heightAt = 10;      // u16
constexpr int32_t colourDepthAt = 12; // u16, not read: frames are 8-bit
constexpr int32_t speedAt = 16;       // u32, milliseconds per frame
constexpr int32_t flcSignatureAt = 26; // Tag::BABL in an FLC animation
// Chunks 1 on.
constexpr int32_t frameRecordSizeAt = 0; // u32, not read
// Chunk 1: colour triplets (red, green, blue), then the byte-run sub-record.
constexpr int32_t colourTripletsAt = 46;
constexpr int32_t colourCount = 256;
constexpr int32_t colourTripletSize = 3;
constexpr int32_t firstSubRecordAt = colourTripletsAt + colourCount * colourTripletSize;
// Sub-record heads: u32 size (head included) and u16 type.
constexpr int32_t firstSubRecordHeader = 6;
constexpr uint16_t firstSubRecordType = 15; // byte-run rows; not checked
constexpr int32_t firstFrameDataAt = firstSubRecordAt + firstSubRecordHeader;
static_assert(firstSubRecordAt == 814 && firstFrameDataAt == 820);
// Chunks 2 on: the sub-record head adds a line count and a line offset word.
constexpr int32_t laterSubRecordAt = 36;
constexpr int32_t lineCountAt = 42;      // u16, rows a phoneme frame changes
constexpr int32_t lineOffsetWordAt = 44; // u16, signed magnitude: rows above the bottom
constexpr int32_t laterSubRecordHeader = 10;
constexpr uint16_t laterSubRecordType = 7; // delta packets; not checked
constexpr int32_t laterFrameDataAt = laterSubRecordAt + laterSubRecordHeader;
static_assert(lineOffsetWordAt + 2 == laterFrameDataAt);
// A chunk with fewer media bytes than this, counting its pad byte, holds no
// later frame and is passed over.
constexpr int32_t laterFrameMinimumMedia = 26;
} // namespace Animation

// A Smacker video's media: the whole video file, signature first.
namespace Smacker {
constexpr int32_t signatureAt = 0; // Tag::SMK2
constexpr int32_t widthAt = 4;     // u32, frame width in pixels; only shown
constexpr int32_t heightAt = 8;    // u32, frame height in pixels; only shown
constexpr int32_t frameSizeEnd = heightAt + 4;
} // namespace Smacker

} // namespace LegoIsland
