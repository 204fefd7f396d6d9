#pragma once

#include "builder/MediaPayloads.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace ScriptBuild {

using Bytes = std::vector<uint8_t>;

// A picture of palette indices, row by row, row 0 the top of the picture.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    // width x height indices, row-major.
    std::vector<uint8_t> cells;
};


// Byte-run data of `picture`: its rows top row first, or bottom row first with
// `bottomUp`. Every row starts with a 0 byte (stepped over by the reader), then
// repeat runs for three or more equal pixels and literal runs for the rest;
// no run crosses the end of its row.
Bytes encodeByteRun(const Picture& picture, bool bottomUp = false);

// Delta packets written pair by pair, for data chosen by hand. Each call adds
// one (skip, count) pair with its payload; nothing is checked against a picture.
class DeltaPackets {
public:
    // (columns, 0): as the first pair of the data, the start column on the first row.
    DeltaPackets& leadingSkip(uint8_t columns);
    // Skip `skip` cells, then copy `bytes` (an even number, 2 to 254).
    DeltaPackets& literal(uint8_t skip, std::span<const uint8_t> bytes);
    DeltaPackets& literal(uint8_t skip, std::initializer_list<uint8_t> bytes);
    // Skip `skip` cells, then write the cells low, high `times` times (1 to 128).
    DeltaPackets& repeat(uint8_t skip, uint8_t low, uint8_t high, int times);
    // (skip, 0): the end of the current row; the skip byte is ignored by the reader.
    DeltaPackets& endLine(uint8_t skip = 0);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Delta packets that turn `before` into `after` (pictures of one size) when
// applied from row 0 down: a leading (0, 0) pair, then for each row up to the
// last changed one its packets and a line end. Cells that are written without
// having changed get their own value, so gaps wider than a skip byte and the
// odd cell of a run are harmless. Empty when nothing changed.
Bytes encodeFlcDelta(const Picture& before, const Picture& after);

// A later frame of a face-texture animation: its rows and packets.
struct PhonemeDelta {
    // The number of rows from the bottom-most changed row up to the top-most.
    uint16_t lineCount = 0;
    // Rows between the bottom row of the picture and the bottom-most changed row.
    uint16_t lineOffsetWord = 0;
    Bytes packets;
};

// The packets that turn `before` into `after` (pictures of one size, at most
// 65535 rows), applied from the bottom-most changed row up to the top-most: a
// leading (0, 0) pair, then each row's packets, rows separated by a line end.
// Line count 0 and no packets when nothing changed.
PhonemeDelta encodePhonemeDelta(const Picture& before, const Picture& after);

// The media bytes (what follows the 14-byte data chunk header) of the chunks of
// an animation object. Offsets below are within the media bytes.

// Chunk 0: 128 bytes with the frame size at 8 and 10, colour depth 8 at 12,
// the speed in milliseconds per frame at 16, and "BABL" at 26 for an FLC
// animation (`flc`); a face-texture animation has 0 there.
Bytes animationHeaderMedia(uint16_t width, uint16_t height, bool flc, uint32_t speedMilliseconds = 0);

// Chunk 1: a frame record size at 0, the colour triplets (red, green, blue;
// up to 256, the rest 0) at 46, the sub-record size (`statedSize`, else the
// data's size + 6) at 814, sub-record type 15 at 818 and the byte-run data at 820.
Bytes firstFrameMedia(const std::vector<Colour>& palette, std::span<const uint8_t> byteRun,
                      std::optional<uint32_t> statedSize = {});

// Chunks 2 on: a frame record size at 0, the sub-record size (`statedSize`,
// else the packets' size + 10) at 36, sub-record type 7 at 40, the line count
// at 42, the line offset word at 44 and the packets at 46.
Bytes laterFrameMedia(std::span<const uint8_t> packets, uint16_t lineCount = 0, uint16_t lineOffsetWord = 0,
                      std::optional<uint32_t> statedSize = {});

// The media bytes of every chunk of an animation whose frames are `frames` (at
// least one, all of one size): the header, the first frame, one delta frame per
// later picture, and an empty closing chunk, which the extractors never read.
// `flc` chooses FLC (top row first, deltas from row 0) over face texture.
std::vector<Bytes> animationMedia(bool flc, const std::vector<Colour>& palette, const std::vector<Picture>& frames,
                                  uint32_t speedMilliseconds = 0);

} // namespace ScriptBuild
