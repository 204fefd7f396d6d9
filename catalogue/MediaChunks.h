#pragma once

#include "files/OutputFile.h"
#include "files/MessageStyle.h"
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/RipLog.h"
#include "script/Chunks.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace LegoIsland {

// The data chunks of one object, in file order (at least one).
using ChunkList = std::span<const MxChChunk* const>;

// Moves the input to `mediaOffset` bytes into the media of `chunk`, past its
// data chunk header. The body's offset is taken as unsigned, so a head in the
// last bytes of a file near 2 GB, whose body offset wraps, moves to the end of
// the input instead of its start.
void seekIntoMedia(RipUtil::RipInput& input, const MxChChunk& chunk, int32_t mediaOffset);

// Reads the `count`-byte (1 to 4) unsigned little-endian field at
// `mediaOffset` in the media of `chunk`. Bytes past the end of the input read
// as zero.
uint32_t readMediaField(RipUtil::RipInput& input, const MxChChunk& chunk, int32_t mediaOffset, int count);

// The header of a still image as its first data chunk `first` states it.
struct StillImageHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t planes = 0;
    uint32_t bitsPerPixel = 0;
    int32_t imageSize = 0;
};
StillImageHeader readStillImageHeader(RipUtil::RipInput& input, const MxChChunk& first);

// Throws what ends the extraction of a still image with `header`, the one
// rule for the extractor and for the rebuild, which must not call a file
// whole that extraction cannot read: RipUtil::DefaultException for a picture
// of more than one plane, of other than 8 bits per pixel, or of a size no
// picture can have (checkImageSize). The compression is not read: the rows
// are taken as stored whatever it says.
void checkStillImageHeader(const StillImageHeader& header);

// Number of media bytes a data chunk states: dataSize - 14, or 0 when the chunk
// is too small to hold its header (or states a size of 2^31 or more).
int32_t mediaLength(const MxChChunk& chunk);

// The media bytes of `chunk` that are present in the input: fewer than
// mediaLength when the file ends inside the chunk, never invented ones.
std::span<const uint8_t> readMedia(RipUtil::RipInput& input, const MxChChunk& chunk);

// Where the media bytes of `chunk` that are present in the input lie: the
// run readMedia would return, without reading it.
RipUtil::InputRun mediaRun(const RipUtil::RipInput& input, const MxChChunk& chunk);

// Writes the media bytes of `chunks` that are present in the input, joined in
// list order, as `file` and completes it, copied from file to file by the
// system where it can. Every copy of media bytes that are kept as they are
// goes through here. False when the file could not be created or completely
// written. Throws DefaultException (kind outputLimit) when the run's output
// limit would be passed.
bool writeJoinedMedia(RipUtil::OutputFile file, RipUtil::RipInput& input, const ChunkList& chunks);

// Tells `log` of `name`, a file of the run that holds no file of this run: a
// line on the console when an existing file was kept ("kept existing " +
// name), else the ERROR line of a file not written, counted as such: "Could
// not write file " + name, or in the explained style "cannot create " or
// "cannot write " + name + ": " + the system's reason. Returns that ERROR
// line's message, empty for a kept file.
std::string reportUnwritten(RipUtil::RipLog& log, RipUtil::MessageStyle style, const RipUtil::Outputs& outputs,
                            const std::string& name);

// The same unless `written`: a picture, a video or the report that cannot be
// written costs that file alone, and the rip goes on.
void reportUnwritten(bool written, RipUtil::RipLog& log, RipUtil::MessageStyle style, const RipUtil::Outputs& outputs,
                     const std::string& name);

// True when an animation's chunk is large enough to count as a later frame;
// smaller chunks are passed over without a file. The extractor and the page
// that counts the frames agree through this one test.
bool holdsLaterFrame(const MxChChunk& chunk);

} // namespace LegoIsland
