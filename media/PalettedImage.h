#pragma once

#include "files/OutputFile.h"
#include "media/BmpLayout.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace Writers {

// Palette index to colour value: red in bits 0-7, green in bits 8-15, blue in
// bits 16-23. Entries may be missing. Only indices 0 to 255 can ever reach a
// file, so entries for other indices are dropped when set; the table is held
// in place because every image carries a copy of it.
class Palette {
public:
    Palette() = default;
    Palette(std::initializer_list<std::pair<int32_t, uint32_t>> entries)
    {
        for (const auto& [index, colour] : entries) {
            set(index, colour);
        }
    }

    void set(int32_t index, uint32_t colour)
    {
        if (index >= 0 && index < static_cast<int32_t>(size)) {
            colours_[static_cast<size_t>(index)] = colour;
            present_.set(static_cast<size_t>(index));
        }
    }
    // The colour of `index`, 0 (black) when the entry is missing.
    uint32_t colourOf(size_t index) const { return index < size ? colours_[index] : 0; }
    bool empty() const { return present_.none(); }
    bool operator==(const Palette&) const = default;

    static constexpr size_t size = 256;

private:
    std::array<uint32_t, size> colours_{};
    std::bitset<size> present_;
};

// A rectangle of cells: columns [left, left + width), rows [top, top + height).
struct CellArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// A grid of palette indices with its own palette; the one picture type of the
// program, written out as an 8-bit BMP file. Copies are deep.
class PalettedImage {
public:
    // No cells, all sizes 0, an empty palette.
    PalettedImage() = default;
    // An empty palette and setSize(width, height); throws as setSize does.
    PalettedImage(int32_t width, int32_t height);

    // Replaces the cells by width x height cells of value 0 and sets
    // bitsPerPixel to 8. A cell takes one byte. Throws std::bad_alloc for a negative width or height,
    // more than 2^31 - 1 cells or memory exhaustion; the image then holds no
    // cells and its width, height and cell count are 0.
    void setSize(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // 8 once sized; files are always written with 8 bits per pixel regardless.
    int32_t bitsPerPixel() const { return bitsPerPixel_; }
    int32_t cellCount() const { return cellCount_; }

    // The cells row by row, row 0 the top of the picture, column 0 the left;
    // one byte each, the palette index as it reaches a file.
    std::span<uint8_t> cells() { return cells_; }
    std::span<const uint8_t> cells() const { return cells_; }

    const Palette& palette() const { return palette_; }
    // Gives the image its own copy of `palette`, replacing the old one.
    void setPalette(const Palette& palette) { palette_ = palette; }

    // Copies the cells of the top-left region both images share from
    // `source`; the other cells, both palettes and both sizes stay as they are.
    void copyRegionFrom(const PalettedImage& source);

private:
    std::vector<uint8_t> cells_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bitsPerPixel_ = 0;
    int32_t cellCount_ = 0;
    Palette palette_;
};

// Writes `image` as `file`, an uncompressed 8-bit BMP file with a 256-entry
// colour table (missing palette entries are black) and rows bottom first,
// each padded with zero bytes to a multiple of 4, and completes the file; the
// rows go to the file as they are laid out, with no copy of the whole file.
// False when the file could not be created (also when its name denotes the
// run's input file) or not completely written; nothing is logged, the caller
// decides. Throws as OutputFile::write does.
[[nodiscard]] bool writeBmp(const PalettedImage& image, RipUtil::OutputFile file);

// The file header and information header of a BMP file, field by field in
// file order with the field widths of the file (BmpLayout).
struct BmpHeader {
    uint16_t fileType = 0;         // "BM"
    uint32_t fileSize = 0;         // whole file in bytes
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t pixelOffset = 0;      // where the pixel rows start
    uint32_t infoSize = 0;         // size of the information header, 40
    int32_t width = 0;
    int32_t height = 0;            // positive: rows stored bottom first
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;      // 0: uncompressed
    uint32_t imageSize = 0;        // bytes of the pixel rows with their padding
    int32_t horizontalResolution = 0;
    int32_t verticalResolution = 0;
    uint32_t coloursUsed = 0;
    uint32_t importantColours = 0;
};

// Bytes of a BMP file header and information header together.
constexpr size_t bmpHeaderSize = BmpLayout::headerSize;

// Appends the 16 fields of `header` to `bytes`, each at its place in
// BmpLayout, little-endian, with its own width: exactly bmpHeaderSize bytes
// whatever the record's layout in memory.
void writeBmpHeader(const BmpHeader& header, std::vector<uint8_t>& bytes);

} // namespace Writers
