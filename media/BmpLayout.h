#pragma once

#include <cstdint>

// Where each field of an 8-bit BMP file lies: a 14-byte file header, a
// 40-byte information header, a colour table of 4 bytes an entry (blue, green,
// red, reserved), then the pixel rows, every number little-endian. The BMP
// writer puts its fields here and the reader takes them from here; the
// builder, which makes BMP files for the tests and may read no code of the
// program, states its files by the same constants, so this header holds
// constants alone.
namespace Writers::BmpLayout {

// The file header.
constexpr uint32_t fileTypeAt = 0;     // u16, "BM"
constexpr uint32_t fileSizeAt = 2;     // u32, the whole file
constexpr uint32_t reserved1At = 6;    // u16
constexpr uint32_t reserved2At = 8;    // u16
constexpr uint32_t pixelOffsetAt = 10; // u32, where the pixel rows start
constexpr uint32_t fileHeaderSize = 14;

// The information header, at the offsets of the file.
constexpr uint32_t infoSizeAt = 14;             // u32, 40 or more
constexpr uint32_t widthAt = 18;                // i32
constexpr uint32_t heightAt = 22;               // i32, positive: rows stored bottom row first
constexpr uint32_t planesAt = 26;               // u16, 1
constexpr uint32_t bitsPerPixelAt = 28;         // u16
constexpr uint32_t compressionAt = 30;          // u32, 0: none
constexpr uint32_t imageSizeAt = 34;            // u32, bytes of the rows with their padding
constexpr uint32_t horizontalResolutionAt = 38; // i32
constexpr uint32_t verticalResolutionAt = 42;   // i32
constexpr uint32_t coloursUsedAt = 46;          // u32, 0: all that the bits allow
constexpr uint32_t importantColoursAt = 50;     // u32
constexpr uint32_t infoSize = 40;
constexpr uint32_t headerSize = fileHeaderSize + infoSize;
static_assert(infoSizeAt == fileHeaderSize && importantColoursAt + 4 == headerSize && headerSize == 54);

// "BM" read as a little-endian number.
constexpr uint16_t fileType = 0x4D42;

// The colour table follows the information header. The files written have
// all 256 entries, so their rows start at pixelsAt.
constexpr uint32_t colourEntrySize = 4;
constexpr uint32_t colourCount = 256;
constexpr uint32_t pixelsAt = headerSize + colourEntrySize * colourCount;
static_assert(pixelsAt == 1078);

// Each row is padded with zero bytes to a multiple of this.
constexpr uint32_t rowAlignment = 4;

} // namespace Writers::BmpLayout
