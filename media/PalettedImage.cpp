#include "media/PalettedImage.h"

#include <algorithm>
#include <new>

namespace Writers {

namespace {

using namespace BmpLayout;

constexpr int64_t maximumCells = 2147483647;

// Each field of the record fills its place in the layout exactly, so that
// writeBmpHeader, which puts every field at its offset, leaves no byte unset.
static_assert(sizeof(BmpHeader::fileType) == fileSizeAt - fileTypeAt &&
                  sizeof(BmpHeader::fileSize) == reserved1At - fileSizeAt &&
                  sizeof(BmpHeader::reserved1) == reserved2At - reserved1At &&
                  sizeof(BmpHeader::reserved2) == pixelOffsetAt - reserved2At &&
                  sizeof(BmpHeader::pixelOffset) == infoSizeAt - pixelOffsetAt &&
                  sizeof(BmpHeader::infoSize) == widthAt - infoSizeAt &&
                  sizeof(BmpHeader::width) == heightAt - widthAt &&
                  sizeof(BmpHeader::height) == planesAt - heightAt &&
                  sizeof(BmpHeader::planes) == bitsPerPixelAt - planesAt &&
                  sizeof(BmpHeader::bitsPerPixel) == compressionAt - bitsPerPixelAt &&
                  sizeof(BmpHeader::compression) == imageSizeAt - compressionAt &&
                  sizeof(BmpHeader::imageSize) == horizontalResolutionAt - imageSizeAt &&
                  sizeof(BmpHeader::horizontalResolution) == verticalResolutionAt - horizontalResolutionAt &&
                  sizeof(BmpHeader::verticalResolution) == coloursUsedAt - verticalResolutionAt &&
                  sizeof(BmpHeader::coloursUsed) == importantColoursAt - coloursUsedAt &&
                  sizeof(BmpHeader::importantColours) == headerSize - importantColoursAt,
              "every BMP header field has the width of its place in the file");
static_assert(Palette::size == colourCount, "a file's colour table holds every entry of a palette");

// Puts `field` at `at` of `bytes`, little-endian, in as many bytes as its type has.
template <typename Field>
void putLittle(uint8_t* bytes, uint32_t at, Field field)
{
    const auto value = static_cast<std::make_unsigned_t<Field>>(field);
    for (size_t i = 0; i < sizeof(Field); ++i) {
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Rows are padded to a multiple of 4 bytes.
int64_t rowStride(int32_t width)
{
    return (static_cast<int64_t>(width) + rowAlignment - 1) / rowAlignment * rowAlignment;
}

} // namespace

void writeBmpHeader(const BmpHeader& header, std::vector<uint8_t>& bytes)
{
    const size_t start = bytes.size();
    bytes.resize(start + headerSize);
    uint8_t* const at = bytes.data() + start;
    putLittle(at, fileTypeAt, header.fileType);
    putLittle(at, fileSizeAt, header.fileSize);
    putLittle(at, reserved1At, header.reserved1);
    putLittle(at, reserved2At, header.reserved2);
    putLittle(at, pixelOffsetAt, header.pixelOffset);
    putLittle(at, infoSizeAt, header.infoSize);
    putLittle(at, widthAt, header.width);
    putLittle(at, heightAt, header.height);
    putLittle(at, planesAt, header.planes);
    putLittle(at, bitsPerPixelAt, header.bitsPerPixel);
    putLittle(at, compressionAt, header.compression);
    putLittle(at, imageSizeAt, header.imageSize);
    putLittle(at, horizontalResolutionAt, header.horizontalResolution);
    putLittle(at, verticalResolutionAt, header.verticalResolution);
    putLittle(at, coloursUsedAt, header.coloursUsed);
    putLittle(at, importantColoursAt, header.importantColours);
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
    header.fileType = fileType;
    // Sizes too large for the field wrap; the bytes written are always whole.
    header.fileSize = static_cast<uint32_t>(int64_t{pixelsAt} + imageSize);
    header.pixelOffset = pixelsAt;
    header.infoSize = infoSize;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bitsPerPixel = 8;
    header.imageSize = static_cast<uint32_t>(imageSize);
    header.coloursUsed = colourCount;
    header.importantColours = colourCount;

    std::vector<uint8_t> head;
    head.reserve(pixelsAt);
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
