#pragma once

#include "files/OutputFile.h"
#include "media/PalettedImage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Writers {

// The delay of each frame of an animation, in hundredths of a second, from
// its speed in milliseconds per frame: rounded to nearest with halves up
// (15 ms gives 2). A speed of 0 or above 10,000 ms, or none at all (a header
// cut off by the end of the input), gives 10, that is 10 frames a second; a
// result below 2 becomes 2, since viewers play smaller delays as fast as they
// can rather than as asked.
uint16_t gifFrameDelay(std::optional<uint32_t> speedMilliseconds);

// The LZW code stream of a GIF image for `indices` (each below
// 2^minimumCodeSize), packed least significant bit first, before it is cut
// into sub-blocks: a clear code, the codes with widths growing from
// minimumCodeSize + 1 up to 12 bits, a clear code and a fresh table each time
// the table holds 4096 codes, and the end-of-information code. An empty input
// gives a clear code and the end code alone. `minimumCodeSize` is 2 to 8.
// Each call sets up a string table of its own (2 MB); a GifWriter keeps one
// for all the frames of its file.
std::vector<uint8_t> encodeGifLzw(std::span<const uint8_t> indices, int minimumCodeSize);

class LzwEncoder;

// One animated GIF89a file that loops forever, written frame by frame. The
// screen has the pictures' size; the palette given on creation is the global
// colour table of 256 entries (missing entries black). The first frame is the
// whole picture; every later one holds only the smallest rectangle in which it
// differs from the frame before, and a frame equal to the one before is the
// cell at the top-left corner, so it still takes its place and its delay. The
// writer keeps one byte per cell of the last frame, about a megabyte of
// encoded data (a frame's code stream reaches the file as it is made) and the
// encoder's string table (2 MB), whatever the number and size of the frames.
// Nothing is logged for a file that cannot be written: isOpen and close tell
// the caller.
class GifWriter {
public:
    // Takes `file`, the GIF to write, and writes everything that comes before
    // the first frame. `width` and `height` are 1 to 65535; an object whose
    // picture has no cells gets no file. When the file could not be created
    // (also when its name denotes the run's input file) isOpen is false and
    // frames are passed over. Writes throw as OutputFile::write does.
    GifWriter(RipUtil::OutputFile file, int32_t width, int32_t height, const Palette& palette);
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    // A file that close was not called for is incomplete: it is removed.
    ~GifWriter();

    // False when the file could not be created.
    bool isOpen() const { return file_.isOpen(); }

    // Appends `picture` (of the writer's size; the low 8 bits of each cell are
    // its colour index) to be shown for `delayHundredths` hundredths of a
    // second, over the frames before it, which stay where it does not change them.
    void addFrame(const PalettedImage& picture, uint16_t delayHundredths);
    // The same for a picture that differs from the frame before only inside
    // `changedWithin` (the cells a frame's data wrote): only those cells are
    // looked at, and the file is the same as addFrame would write.
    void addFrame(const PalettedImage& picture, uint16_t delayHundredths, const CellArea& changedWithin);

    // Writes the trailer and closes the file; true only when the file was
    // created and every byte reached it. Frames added later are passed over.
    bool close();

private:
    RipUtil::OutputFile file_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool firstFrame_ = true;
    // The last frame's colour indices, row by row from the top.
    std::vector<uint8_t> previous_;
    // One frame's code stream, kept so that every frame reuses its memory.
    std::vector<uint8_t> encoded_;
    std::unique_ptr<LzwEncoder> encoder_;
};

} // namespace Writers
