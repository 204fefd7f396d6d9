#pragma once

// A GIF reader for the tests, written from the file format alone: it checks
// what the program writes without trusting the program's own encoder.

#include <cstdint>
#include <optional>
#include <vector>

namespace TestSupport {

using Bytes = std::vector<uint8_t>;

// What a decoder makes of one code stream.
struct DecodedCodes {
    Bytes indices;
    int clearCodes = 0;
    int widestCode = 0;
};

// Decodes one LZW code stream as a GIF reader does: it widens its codes once
// its next free code needs the extra bit, stops adding strings at 4096 and
// throws std::runtime_error on anything a reader would refuse, bytes after
// the end code included.
DecodedCodes decodeGifCodes(const Bytes& data, int minimumCodeSize);

struct FrameSeen {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t delay = 0;
    int disposal = -1;
    // The whole screen once this frame is drawn, row by row from the top.
    Bytes screen;
};

struct GifSeen {
    uint16_t width = 0;
    uint16_t height = 0;
    Bytes colourTable;
    std::optional<uint16_t> loopCount;
    std::vector<FrameSeen> frames;
};

// Reads a GIF file as a player would, drawing each frame over the screen the
// frames before left. Throws std::runtime_error on a structure it does not know.
GifSeen decodeGif(const Bytes& file);

} // namespace TestSupport
