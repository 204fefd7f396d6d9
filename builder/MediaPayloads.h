#pragma once

// Media as a script file carries it in its data chunks, and the ordinary files
// the extractor should make of it, encoded independently of the extractor so
// tests can compare byte for byte and tools can synthesise demo files.

#include <array>
#include <cstdint>
#include <vector>

namespace ScriptBuild {

using Bytes = std::vector<uint8_t>;

// A PCM wave format block.
struct WaveFormat {
    uint16_t formatCode = 1;
    uint16_t channels = 1;
    uint32_t sampleRate = 22050;
    uint16_t bitsPerSample = 8;
};

// The 16-byte format block a sound's first data chunk starts its media with.
Bytes waveFormatPayload(const WaveFormat& format);

// A canonical RIFF WAVE file: 44-byte header, then the samples.
Bytes waveFile(const WaveFormat& format, const Bytes& samples);

// One colour of a BMP colour table.
struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
using ColourTable = std::array<Colour, 256>;

// A colour table where every entry differs from its neighbours in all three channels.
ColourTable distinctColours();

// The fields of a still image's bitmap information header.
struct BitmapInfo {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 8;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
};

// A still image's first data chunk media: the 40-byte information header and
// the colour table (blue, green, red, then `reserved` in each entry).
Bytes bitmapHeaderPayload(const BitmapInfo& info, const ColourTable& colours, uint8_t reserved = 0);

// Stored pixel rows: `pixels` holds the picture top row first, `width` bytes
// a row; the result holds it bottom row first, rows padded to 4 bytes.
Bytes bottomUpRows(int32_t width, int32_t height, const Bytes& pixels);

// An 8-bit BMP file of the picture (top row first in `pixels`).
Bytes bmpFile(int32_t width, int32_t height, const ColourTable& colours, const Bytes& pixels);

} // namespace ScriptBuild
