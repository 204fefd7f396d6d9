#pragma once

#include "frame/RipInput.h"
#include "module/MediaChunks.h"
#include "module/ObjectFiles.h"
#include "writers/PalettedImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace LegoIsland {

// The frame chunks shared by FLC and phoneme animations: chunk 0 holds the
// frame size, chunk 1 the palette and the first frame's byte-run data, the
// chunks from 2 up to the one before the last each hold one later frame.

// What the first two chunks give.
struct AnimationStart {
    int32_t width = 0;
    int32_t height = 0;
    // All 256 entries, index 0 first.
    Writers::Palette palette;
    // The first frame's byte-run data, as far as the input holds it.
    std::span<const uint8_t> firstFrame;
};

// Reads the frame size from chunks[0] and the palette and first frame from
// chunks[1] (at least 2 chunks). Header fields past the end of the input read
// as 0. The returned span points into the input's bytes. Throws
// DefaultException "unexpected image size" when width x height exceeds 2^31 - 1.
AnimationStart readAnimationStart(RipUtil::RipInput& input, const ChunkList& chunks);

// True when the chunk's body is large enough to count as a later frame; smaller
// chunks are passed over without a file.
bool holdsLaterFrame(const MxChChunk& chunk);

// One later frame.
struct LaterFrame {
    // The number of rows a phoneme frame changes.
    int32_t lineCount = 0;
    // The unsigned 16-bit word whose signed value's magnitude places a phoneme
    // frame's rows above the bottom of the picture.
    uint32_t lineOffsetWord = 0;
    // The delta packets, as far as the input holds them.
    std::span<const uint8_t> packets;
};

// Reads the later frame of `chunk`. Header fields past the end of the input
// read as 0; the returned span points into the input's bytes.
LaterFrame readLaterFrame(RipUtil::RipInput& input, const MxChChunk& chunk);

// Writes one frame's picture as the object's `kind` file of `frameIndex`
// (base-kind-id-frame.bmp, the object's label before the frame when there is
// one); a file that cannot be written gives an ERROR line and the animation
// goes on.
void writeFrame(const Writers::PalettedImage& picture, ObjectFiles& files, const char* kind, int32_t frameIndex);

// Decodes one frame's byte-run data into a picture.
using FirstFrameDecoder = void (*)(std::span<const uint8_t> data, Writers::PalettedImage& picture);

// Reads the start of an animation, decodes frame 1 with `decode` onto a picture
// of cells 0 with the animation's palette and writes it as frame 1 (a file that
// cannot be written gives an ERROR line). Returns the picture; nothing, without
// reading, when there are fewer than 2 chunks. Throws as readAnimationStart.
std::optional<Writers::PalettedImage> writeFirstFrame(ObjectFiles& files, const char* kind, RipUtil::RipInput& input,
                                                      const ChunkList& chunks, FirstFrameDecoder decode);

// Calls apply(frame, frameIndex) for the later frame of every chunk from 2 up
// to the one before the last, in list order, with the chunk's position as
// frameIndex; chunks too small to hold a frame are passed over. The last
// chunk ends the object and holds no frame.
template <typename Apply>
void forEachLaterFrame(RipUtil::RipInput& input, const ChunkList& chunks, Apply&& apply)
{
    for (size_t k = 2; k + 1 < chunks.size(); ++k) {
        if (holdsLaterFrame(*chunks[k])) {
            apply(readLaterFrame(input, *chunks[k]), static_cast<int32_t>(k));
        }
    }
}

} // namespace LegoIsland
