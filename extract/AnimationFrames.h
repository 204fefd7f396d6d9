#pragma once

#include "files/RipInput.h"
#include "extract/Extractors.h"
#include "catalogue/MediaChunks.h"
#include "extract/ObjectFiles.h"
#include "media/GifWriter.h"
#include "media/PalettedImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace LegoIsland {

// The frame chunks shared by FLC and phoneme animations: chunk 0 holds the
// frame size and speed, chunk 1 the palette and the first frame's byte-run
// data, the chunks from 2 up to the one before the last each hold one later frame.

// What the first two chunks give.
struct AnimationStart {
    int32_t width = 0;
    int32_t height = 0;
    // Milliseconds per frame; nothing when the field is cut off by the end of the input.
    std::optional<uint32_t> speed;
    // All 256 entries, index 0 first.
    Writers::Palette palette;
    // The first frame's byte-run data, as far as the input holds it.
    std::span<const uint8_t> firstFrame;
};

// Reads the frame size and speed from chunks[0] and the palette and first
// frame from chunks[1] (at least 2 chunks). The size and palette read as 0
// past the end of the input. The returned span points into the input's bytes.
// Throws DefaultException "unexpected image size" when width x height exceeds 2^31 - 1.
AnimationStart readAnimationStart(RipUtil::RipInput& input, const ChunkList& chunks);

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

// Where the pictures of one animation go, as the forms ask: each to a BMP file
// of its own, the object's `kind` file "-<frame>.bmp", and all of them in turn
// to one animated GIF, its `kind` file ".gif" (names made by `files`, which
// also learns what became of each).
// Whatever the number of frames, it holds no more than the GIF writer's copy
// of the last picture and one frame's codes.
class AnimationOutput {
public:
    // Creates the GIF when it is asked for. A picture without cells gets none:
    // ERROR "Picture of object <id> has no cells: no GIF written".
    AnimationOutput(ObjectFiles& files, std::string_view kind, AnimationForms forms, const AnimationStart& start);

    // Writes the picture of frame `frameIndex`, which differs from the frame
    // before only inside `changedWithin` (the first frame: the whole
    // picture). A BMP file that cannot be written gives an ERROR line; the
    // GIF takes the frame all the same.
    void write(const Writers::PalettedImage& picture, int32_t frameIndex, const Writers::CellArea& changedWithin);

    // Ends the GIF; one that could not be written gives ERROR "Could not write file <name>".
    void finish();

private:
    ObjectFiles& files_;
    std::string_view kind_;
    bool bmpSeries_;
    std::string gifName_;
    std::optional<Writers::GifWriter> gif_;
    uint16_t delay_ = 0;
};

// Decodes one frame's byte-run data into a picture.
using FirstFrameDecoder = void (*)(std::span<const uint8_t> data, Writers::PalettedImage& picture);

// Extracts one animation in the given forms: reads its start, decodes frame 1
// with `decodeFirst` onto a picture of cells 0 with the animation's palette,
// then applies each later frame with `applyLater(frame, picture)` (which
// returns the rectangle of the cells it wrote) on top of
// the picture the frames before it left, in list order (chunks too small to
// hold a frame passed over; the last chunk ends the object and holds none),
// and hands the picture to the output after each frame, numbered by its
// chunk's position. Fewer than 2 chunks give nothing, without reading.
// Throws as readAnimationStart, and as ObjectFiles::holdPictureMemory for
// the picture and, for a GIF, its copy of the last frame, before anything is written.
template <typename ApplyLater>
void ripAnimation(ObjectFiles& files, std::string_view kind, RipUtil::RipInput& input, const ChunkList& chunks,
                  AnimationForms forms, FirstFrameDecoder decodeFirst, ApplyLater&& applyLater)
{
    // Without chunk 1 there is no first frame to build on.
    if (chunks.size() < 2) {
        return;
    }
    const AnimationStart start = readAnimationStart(input, chunks);
    // The GIF keeps a copy of the last frame beside the picture.
    const uint64_t cells = static_cast<uint64_t>(start.width) * static_cast<uint64_t>(start.height);
    const RipUtil::PictureMemory::Share memory = files.holdPictureMemory(forms.gif ? 2 * cells : cells);
    Writers::PalettedImage picture(start.width, start.height);
    picture.setPalette(start.palette);
    decodeFirst(start.firstFrame, picture);
    AnimationOutput output(files, kind, forms, start);
    output.write(picture, 1, Writers::CellArea{0, 0, start.width, start.height});
    for (size_t k = 2; k + 1 < chunks.size(); ++k) {
        if (holdsLaterFrame(*chunks[k])) {
            const Writers::CellArea written = applyLater(readLaterFrame(input, *chunks[k]), picture);
            output.write(picture, static_cast<int32_t>(k), written);
        }
    }
    output.finish();
}

} // namespace LegoIsland
