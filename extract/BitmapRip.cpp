#include "extract/Extractors.h"
#include "media/PalettedImage.h"

#include <algorithm>
#include <array>
#include <span>

namespace LegoIsland {

namespace {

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

// Puts bytes of the stored rows into the cells of a picture. Stored rows run
// bottom row first, each padded to a multiple of 4 bytes; every pixel is taken
// one byte further on than a plain bottom-up layout would put it, which is
// how these images are stored. A picture without columns takes nothing,
// however many rows its header states.
class RowPlacer {
public:
    RowPlacer(Writers::PalettedImage& image, int32_t width, int32_t height)
        : cells_(image.cells()), width_(width), height_(height), stride_((int64_t{width} + 3) / 4 * 4)
    {
    }

    // Places `bytes`, which start at `streamAt` in the stream of stored rows.
    void place(int64_t streamAt, std::span<const uint8_t> bytes)
    {
        size_t used = 0;
        if (streamAt == 0 && !bytes.empty()) {
            used = 1; // the byte before the first row
        }
        while (width_ > 0 && used < bytes.size()) {
            const int64_t pixel = streamAt + static_cast<int64_t>(used) - 1;
            const int64_t row = pixel / stride_;
            const int64_t column = pixel % stride_;
            if (row >= height_) {
                return;
            }
            const auto run = static_cast<size_t>(std::min<int64_t>(stride_ - column, static_cast<int64_t>(bytes.size() - used)));
            if (column < width_) {
                const auto cellsTaken = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(run), width_ - column));
                uint8_t* cell = cells_.data() + (height_ - 1 - row) * int64_t{width_} + column;
                std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(used),
                          bytes.begin() + static_cast<std::ptrdiff_t>(used + cellsTaken), cell);
            }
            used += run;
        }
    }

private:
    std::span<uint8_t> cells_;
    int32_t width_;
    int32_t height_;
    int64_t stride_;
};

} // namespace

void ripBitmap(ObjectFiles& files, RipUtil::RipInput& input, const ChunkList& chunks)
{
    const MxChChunk& first = *chunks.front();
    const StillImageHeader header = readStillImageHeader(input, first);
    checkStillImageHeader(header);

    const RipUtil::PictureMemory::Share memory =
        files.holdPictureMemory(static_cast<uint64_t>(header.width) * static_cast<uint64_t>(header.height));
    Writers::PalettedImage image(header.width, header.height);
    image.setPalette(readPalette(input, first));

    // The chunks' media bytes form one stream of image size + 1 bytes; bytes
    // the chunks do not supply leave cells at 0 and bytes beyond it are
    // dropped. Each piece goes straight into its cells, so a picture costs
    // its cells and nothing more, whatever the image size states.
    const int64_t streamSize = std::max<int64_t>(0, int64_t{header.imageSize} + 1);
    RowPlacer placer(image, header.width, header.height);
    int64_t streamAt = 0;
    for (size_t k = 1; k + 1 < chunks.size() && streamAt < streamSize; ++k) {
        const auto media = readMedia(input, *chunks[k]);
        const auto taken = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(media.size()), streamSize - streamAt));
        placer.place(streamAt, media.first(taken));
        streamAt += static_cast<int64_t>(taken);
    }
    const std::string name = files.name(mediaKindInfo(MediaKind::stillImage)->fileWord, mediaKindInfo(MediaKind::stillImage)->extension);
    files.note(name, Writers::writeBmp(image, files.create(name)));
}

} // namespace LegoIsland
