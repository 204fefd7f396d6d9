#pragma once

#include "media/PalettedImage.h"

#include <cstdint>
#include <span>

namespace LegoIsland {

// The frame decoders of the animation extractors. Each takes the frame's data
// as the bytes actually present and reads nothing beyond them: a literal run
// cut short copies what is there and decoding stops, a repeat whose value is
// missing writes nothing. Runs go on through the cells in row order past the
// end of their row; a write to a cell index below 0 or at or beyond the
// image's cell count is dropped. None of them throws.

// Byte-run rows, top row first. Every row begins with one byte that is stepped
// over, then runs until the row's width is covered: a signed count c < 0 is
// followed by -c literal pixels, c >= 0 by one byte written c times (c = 0
// writes nothing but still consumes the byte). Each row starts at its own
// first cell, so a run that spilled into the next row is overwritten there.
void decodeByteRun(std::span<const uint8_t> data, Writers::PalettedImage& image);

// The same with the rows stored bottom row first: here a run that spills into
// the next row down lands on a row already decoded, which keeps those cells.
void decodeByteRunBottomUp(std::span<const uint8_t> data, Writers::PalettedImage& image);

// Applies delta packets from row 0 down. When the second byte is 0 the first
// two bytes only move the start on row 0 by the first byte's value. Then pairs
// (skip byte, signed count byte): count 0 goes to the start of the next row,
// count < 0 writes one 2-byte word -count times (low byte first), count > 0
// copies 2 x count bytes. A pair met when its row is used up (skips and writes
// have covered the width) is passed over without its payload. Returns the
// smallest rectangle holding every cell written (empty when none was).
Writers::CellArea decodeFlcDelta(std::span<const uint8_t> data, Writers::PalettedImage& image);

// Applies the same packets to `lineCount` rows, from row lowestRow + lineCount
// - 1 up to row `lowestRow` (the smallest row number, nearest the top), a
// count-0 pair moving on to the row above. The
// leading skip pair applies to the first of these rows only. Decoding ends
// after the last row even when data is left. Rows outside the picture take no
// writes, but runs from them go on into the picture's cells in row order.
// Nothing happens when lineCount is 0 or less. Returns the cells written as
// decodeFlcDelta does.
Writers::CellArea decodePhonemeDelta(std::span<const uint8_t> data, int32_t lineCount, int32_t lowestRow,
                                     Writers::PalettedImage& image);

} // namespace LegoIsland
