#include "media/PalettedImage.h"

#include <algorithm>
#include <new>

namespace Writers {

namespace {

constexpr uint16_t bmpFileType = 0x4D42; // "BM" read as a little-endian number
constexpr uint32_t bmpInfoSize = 40;
constexpr int32_t paletteEntries = 256;
constexpr size_t colourTableSize = paletteEntries * 4;
constexpr size_t pixelOffset = bmpHeaderSize + colourTableSize;
constexpr int64_t maximumCells = 2147483647;

// writeBmpHeader puts each field out on its own, so padding inside the record
// does not matter; what matters is that the fields add up to the file's header.
static_assert(sizeof(BmpHeader::fileType) + sizeof(BmpHeader::fileSize) + sizeof(BmpHeader::reserved1) +
                      sizeof(BmpHeader::reserved2) + sizeof(BmpHeader::pixelOffset) + sizeof(BmpHeader::infoSize) +
                      sizeof(BmpHeader::width) + sizeof(BmpHeader::height) + sizeof(BmpHeader::planes) +
                      sizeof(BmpHeader::bitsPerPixel) + sizeof(BmpHeader::compression) +
                      sizeof(BmpHeader::imageSize) + sizeof(BmpHeader::horizontalResolution) +
                      sizeof(BmpHeader::verticalResolution) + sizeof(BmpHeader::coloursUsed) +
                      sizeof(BmpHeader::importantColours) ==
                  bmpHeaderSize,
              "the BMP header fields must add up to 54 bytes");
static_assert(pixelOffset == 1078, "pixel rows follow the headers and a 256-entry colour table");

template <typename Field>
void appendLittle(std::vector<uint8_t>& bytes, Field field)
{
    const auto value = static_cast<std::make_unsigned_t<Field>>(field);
    for (size_t i = 0; i < sizeof(Field); ++i) {
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Rows are padded to a multiple of 4 bytes.
int64_t rowStride(int32_t width)
{
    return (static_cast<int64_t>(width) + 3) / 4 * 4;
}

} // namespace

void writeBmpHeader(const BmpHeader& header, std::vector<uint8_t>& bytes)
{
    appendLittle(bytes, header.fileType);
    appendLittle(bytes, header.fileSize);
    appendLittle(bytes, header.reserved1);
    appendLittle(bytes, header.reserved2);
    appendLittle(bytes, header.pixelOffset);
    appendLittle(bytes, header.infoSize);
    appendLittle(bytes, header.width);
    appendLittle(bytes, header.height);
    appendLittle(bytes, header.planes);
    appendLittle(bytes, header.bitsPerPixel);
    appendLittle(bytes, header.compression);
    appendLittle(bytes, header.imageSize);
    appendLittle(bytes, header.horizontalResolution);
    appendLittle(bytes, header.verticalResolution);
    appendLittle(bytes, header.coloursUsed);
    appendLittle(bytes, header.importantColours);
}

PalettedImage::PalettedImage(int32_t width, int32_t height)
{
    setSize(width, height);
}

void PalettedImage::setSize(int32_t width, int32_t height)
{
    // Empty first, so that a failure below leaves a consistent image with no cells.
    std::vector<uint8_t>().swap(cells_);
    width_ = 0;
    height_ = 0;
    cellCount_ = 0;
    const int64_t count = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || count > maximumCells) {
        throw std::bad_alloc();
    }
    cells_.resize(static_cast<size_t>(count));
    width_ = width;
    height_ = height;
    cellCount_ = static_cast<int32_t>(count);
    bitsPerPixel_ = 8;
}

void PalettedImage::copyRegionFrom(const PalettedImage& source)
{
    if (&source == this) {
        return;
    }
    const int32_t rows = std::min(source.height_, height_);
    const int32_t columns = std::min(source.width_, width_);
    for (int32_t row = 0; row < rows; ++row) {
        const auto from = source.cells_.begin() + static_cast<int64_t>(row) * source.width_;
        std::copy(from, from + columns, cells_.begin() + static_cast<int64_t>(row) * width_);
    }
}

bool writeBmp(const PalettedImage& image, RipUtil::OutputFile file)
{
    if (!file.isOpen()) {
        return false;
    }
    const int32_t width = image.width();
    const int32_t height = image.height();

    const int64_t stride = rowStride(width);
    const int64_t imageSize = stride * height;
    BmpHeader header;
    header.fileType = bmpFileType;
    // Sizes too large for the field wrap; the bytes written are always whole.
    header.fileSize = static_cast<uint32_t>(static_cast<int64_t>(pixelOffset) + imageSize);
    header.pixelOffset = static_cast<uint32_t>(pixelOffset);
    header.infoSize = bmpInfoSize;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitsPerPixel = 8;
    header.imageSize = static_cast<uint32_t>(imageSize);
    header.coloursUsed = paletteEntries;
    header.importantColours = paletteEntries;

    std::vector<uint8_t> head;
    head.reserve(pixelOffset);
    writeBmpHeader(header, head);
    // Missing entries, and the reserved fourth byte of each, are 0.
    for (size_t index = 0; index < Palette::size; ++index) {
        const uint32_t value = image.palette().colourOf(index);
        head.push_back(static_cast<uint8_t>(value >> 16)); // blue
        head.push_back(static_cast<uint8_t>(value >> 8));  // green
        head.push_back(static_cast<uint8_t>(value));       // red
        head.push_back(0);
    }
    file.write(head);
    // The file keeps the bottom row first, each row padded with zero bytes;
    // the output file gathers them into blocks. Rows without columns hold no
    // bytes, however many of them there are.
    const uint8_t padding[3] = {};
    const auto paddingSize = static_cast<size_t>(stride - width);
    for (int32_t r = height - 1; width > 0 && r >= 0; --r) {
        file.write(image.cells().data() + static_cast<int64_t>(r) * width, static_cast<size_t>(width));
        file.write(padding, paddingSize);
    }
    return file.close();
}

} // namespace Writers
