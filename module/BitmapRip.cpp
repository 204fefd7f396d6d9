#include "frame/Exceptions.h"
#include "module/Extractors.h"
#include "module/ImageSize.h"
#include "writers/PalettedImage.h"

#include <algorithm>
#include <array>
#include <vector>

namespace LegoIsland {

namespace {

struct BitmapHeader {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t planes = 0;
    uint32_t bitsPerPixel = 0;
    int32_t imageSize = 0;
};

BitmapHeader readBitmapHeader(RipUtil::RipInput& input, const MxChChunk& first)
{
    using namespace StillImage;
    // The compression is not read: the rows are taken as stored whatever it says.
    BitmapHeader header;
    header.width = static_cast<int32_t>(readMediaField(input, first, widthAt, 4));
    header.height = static_cast<int32_t>(readMediaField(input, first, heightAt, 4));
    header.planes = readMediaField(input, first, planesAt, 2);
    header.bitsPerPixel = readMediaField(input, first, bitsPerPixelAt, 2);
    header.imageSize = static_cast<int32_t>(readMediaField(input, first, imageSizeAt, 4));
    return header;
}

// The colour table: blue, green, red and a reserved byte per entry.
Writers::Palette readPalette(RipUtil::RipInput& input, const MxChChunk& first)
{
    using namespace StillImage;
    seekIntoMedia(input, first, colourTableAt);
    std::array<uint8_t, colourEntrySize * colourCount> table{};
    input.read(static_cast<int32_t>(table.size()), table.data());
    Writers::Palette palette;
    for (int32_t i = 0; i < colourCount; ++i) {
        const uint8_t* entry = &table[colourEntrySize * static_cast<size_t>(i)];
        palette.set(i, uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2]);
    }
    return palette;
}

} // namespace

void ripBitmap(const std::string& outputBase, RipUtil::RipInput& input, int32_t objectId, const ChunkList& chunks)
{
    const MxChChunk& first = *chunks.front();
    const BitmapHeader header = readBitmapHeader(input, first);
    if (header.planes != 1) {
        throw RipUtil::DefaultException(RipUtil::FailureKind::imageCompression);
    }
    if (header.bitsPerPixel != 8) {
        throw RipUtil::DefaultException(RipUtil::FailureKind::imageBpp);
    }
    checkImageSize(header.width, header.height);

    Writers::PalettedImage image(header.width, header.height);
    image.setPalette(readPalette(input, first));

    // The rows are gathered into a buffer of image size + 1 bytes; bytes the
    // chunks do not supply are 0 and bytes beyond the buffer are dropped. Only
    // the supplied part is held, so a damaged image size costs no memory.
    const int64_t bufferSize = std::max<int64_t>(0, int64_t{header.imageSize} + 1);
    std::vector<uint8_t> gathered;
    for (size_t k = 1; k + 1 < chunks.size() && static_cast<int64_t>(gathered.size()) < bufferSize; ++k) {
        const auto media = readMedia(input, *chunks[k]);
        const auto room = static_cast<size_t>(bufferSize - static_cast<int64_t>(gathered.size()));
        gathered.insert(gathered.end(), media.begin(), media.begin() + std::min(room, media.size()));
    }

    // Stored rows run bottom row first, each padded to a multiple of 4 bytes;
    // every pixel is taken one byte further on than a plain bottom-up layout
    // would put it, which is how these images are stored.
    const int64_t stride = (int64_t{header.width} + 3) / 4 * 4;
    const auto cells = image.cells();
    const auto available = static_cast<int64_t>(gathered.size());
    // Cells past the supplied bytes keep the 0 they were made with. A picture
    // without columns takes nothing, however many rows its header states.
    for (int64_t r = 0; header.width > 0 && r < header.height && r * stride + 1 < available; ++r) {
        uint8_t* row = cells.data() + (header.height - 1 - r) * int64_t{header.width};
        const int64_t rowStart = r * stride + 1;
        const int64_t present = std::min<int64_t>(available - rowStart, header.width);
        std::copy(gathered.begin() + rowStart, gathered.begin() + rowStart + present, row);
    }
    const std::string name = objectFileName(outputBase, "bmp", objectId, ".bmp");
    reportUnwritten(image.writeBmp(name), name);
}

} // namespace LegoIsland
