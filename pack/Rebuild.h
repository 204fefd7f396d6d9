#pragma once

// Puts edited media back into a script file. The rebuild is the inverse of
// extraction: it writes exactly what makes extraction read the new media,
// and keeps every other byte.
//
// - A sound takes a PCM WAV. Chunk 0's format block gets format code 1 and
//   the new channel count, rate, bytes per second, block alignment and bits;
//   the samples fill the middle chunks; the last chunk is kept.
// - A still image takes an 8-bit BMP. Chunk 0 gets the new width, height,
//   planes 1, 8 bits, the image size of the stored rows and the colour table
//   (blue, green, red of entries past the BMP's table zero; every reserved
//   byte kept); the middle chunks get the rows bottom row first, each padded
//   to 4 bytes, after the one byte before the rows that extraction passes
//   over, kept from the original; the last chunk is kept.
// - A Smacker video takes a file beginning "SMK2": its bytes spread over the
//   chunks, the first and the last keeping their sizes as far as the file
//   reaches, the middle ones filled as for a sound.
// - A chunk 0 too short for its format block or colour table grows to hold it.
// - Middle chunks: when the new media has as many bytes as the old, the old
//   chunk sizes; else each takes the media size of the largest old middle
//   chunk, the last one shorter (and at least one middle chunk remains).
//
// Layout: only the replaced objects' data chunks change. Each new chunk
// copies the 14-byte header of the old chunk in its place (an added chunk
// the last middle chunk's); surplus middle chunks are dropped, added ones go
// right before the object's last chunk, and every chunk of another object
// keeps its place in a list that interleaves them. The sizes of the LIST
// "MxDa", the "MxSt", the LIST "MxSt" and the RIFF that hold a changed chunk
// are updated, every later byte moves by the difference, and an offset-table
// entry equal to the offset of a chunk head that moved moves with it (one
// that named a dropped chunk is kept as it was). A replacement of the same
// size changes no size and no entry.

#include "catalogue/Catalogue.h"
#include "pack/ScriptFile.h"

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pack {

// The media of object `id` to be taken from `media`, a whole WAV, BMP or
// Smacker file read into memory; `mediaName` names it in refusals.
struct Replacement {
    int32_t id = 0;
    std::string mediaName;
    std::vector<uint8_t> media;
};

// Why one replacement cannot be put back.
enum class RefusalKind {
    // No object has the id.
    unknownId,
    // The id was given more than once.
    sameIdTwice,
    // An animation (FLC, phoneme), an object of no media kind, or one without data chunks.
    unsupported,
    // The media is a file of another kind than the object takes.
    wrongMedia,
    // The media is of the right kind but breaks one of its rules.
    brokenMedia,
    // A sound or image with fewer than three data chunks, or one whose middle
    // chunks carry no bytes to take a size from while the new media has some.
    tooFewChunks,
    // A data chunk of the object shorter than its header, or outside the one
    // data list its stream records.
    unplaceable,
    // The rebuilt file would hold 2^31 bytes or more.
    tooLarge,
};

struct Refusal {
    int32_t id = 0;
    // The object's name as stored; empty when there is no object.
    std::string objectName;
    RefusalKind kind = RefusalKind::unknownId;
    // A short fixed text, with the broken rule of the media where there is one.
    std::string reason;
};

// The line that tells a refusal: "object " + id + " \"" + name + "\": " + reason
// (without the name part when there is no object), the name escaped as the
// listing escapes it. Reasons:
//   "no such object", "given twice", "an FLC animation cannot be put back",
//   "a phoneme animation cannot be put back", "objects of type N cannot be
//   put back", "it has no data chunks", "a sound takes a WAV file" (and "a
//   still image takes a BMP file", "a Smacker video takes a Smacker file"),
//   the media name + ": " + the reader's rule ("x.wav: not 8 or 16 bits per
//   sample"), "a sound needs at least 3 data chunks, it has 2" (the same for
//   a still image), "its middle chunks carry no bytes to take a size from",
//   "a data chunk is shorter than its header", "its data chunks lie outside
//   its stream's data list", "the rebuilt file would pass 2147483647 bytes".
std::string refusalLine(const Refusal& refusal);

// One object put back: for the command's line per object.
struct PutBack {
    int32_t id = 0;
    std::string name;
    LegoIsland::MediaKind kind = LegoIsland::MediaKind::sound;
    // The media bytes of its data chunks before and after.
    int64_t oldMediaBytes = 0;
    int64_t newMediaBytes = 0;
    int64_t oldChunks = 0;
    int64_t newChunks = 0;
};

// A stretch of the rebuilt file: bytes of the input (copied by the system)
// or bytes the plan holds.
struct Piece {
    // The input's bytes [inputOffset, inputOffset + length), or -1.
    int64_t inputOffset = -1;
    int64_t length = 0;
    // Bytes of the plan when inputOffset is -1.
    std::span<const uint8_t> bytes;
};

// The rebuilt file as pieces in order. It holds the media it was made from
// and the bytes it made, and refers to the input it was planned over.
class Plan {
public:
    Plan() = default;
    Plan(Plan&&) = default;
    Plan& operator=(Plan&&) = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // Sorted by id, one per replacement.
    std::vector<PutBack> objects;
    std::vector<Piece> pieces;
    int64_t outputSize = 0;

    // Keeps `bytes` for the plan's life and returns them where they now lie.
    std::span<const uint8_t> hold(std::vector<uint8_t> bytes);

private:
    // A deque: the vectors it holds never move, so the spans stay valid.
    std::deque<std::vector<uint8_t>> held_;
};

// With the statuses the commands end with.
enum class PlanStatus {
    planned,
    // At least one replacement refused: nothing may be written (status 3).
    refused,
    // The input is not a script file (status 4).
    notScript,
    // The input is damaged (status 7).
    damaged,
};

struct Planned {
    PlanStatus status = PlanStatus::planned;
    // Every refusal, in the order of the replacements; empty unless refused.
    std::vector<Refusal> refusals;
    Plan plan;
};

// Plans putting every replacement back into `file`. An empty list plans the
// input unchanged. Reads the input (the chunks' headers, chunk 0 of each
// object, the offset table) but writes nothing.
Planned planReplacements(const ScriptFile& file, std::vector<Replacement> replacements);

struct Written {
    bool written = false;
    // Why not, in the system's words ("Permission denied"), or "It is the
    // input file" when `outPath` denotes the input, however spelt.
    std::string failure;
};

// Writes the planned file as `outPath`, whole or not at all (a temporary
// file that takes the name once complete); the input's stretches are copied
// file to file by the system where it can, so memory stays flat whatever
// the file's size. Nothing is created when `outPath` denotes the input.
Written writePlan(const ScriptFile& file, const Plan& plan, const std::string& outPath);

// The media bytes of a file to replace with, read whole through the input
// layer: throws FileOpenException when it cannot be opened or read.
std::vector<uint8_t> readMediaFile(const std::string& path);

} // namespace Pack
