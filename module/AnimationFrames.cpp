#include "module/AnimationFrames.h"

#include "frame/OutputNames.h"
#include "module/ImageSize.h"
#include "script/ChunkHeads.h"

#include <array>

namespace LegoIsland {

namespace {

// Offsets in a chunk's body; the data chunk header takes its first 14 bytes.
constexpr int32_t frameSizeAt = 22;         // chunk 0: width, height, colour depth
constexpr int32_t frameRecordSizeAt = 14;   // chunks 1 on: size of the frame record
constexpr int32_t colourTripletsAt = 60;    // chunk 1: red, green, blue per entry
constexpr int32_t laterSubRecordAt = 50;    // chunks 2 on: size, type, line count, line word
constexpr int32_t laterFrameMinimumBody = 40;

constexpr int32_t colourCount = 256;
// The stated sizes of the sub-records count their own headers.
constexpr int64_t firstSubRecordHeader = 6;
constexpr int64_t laterSubRecordHeader = 10;

// The bytes of a sub-record that states `statedSize` with its `header` bytes
// included, as far as the input holds them from its position. A size of 2^31
// or more is negative and, like one below the header, leaves no data.
std::span<const uint8_t> readSubRecordData(RipUtil::RipInput& input, uint32_t statedSize, int64_t header)
{
    const int64_t length = int64_t{static_cast<int32_t>(statedSize)} - header;
    return input.readAvailable(length > 0 ? static_cast<int32_t>(length) : 0);
}

} // namespace

AnimationStart readAnimationStart(RipUtil::RipInput& input, const ChunkList& chunks)
{
    AnimationStart start;
    seekIntoBody(input, *chunks[0], frameSizeAt);
    start.width = static_cast<int32_t>(readUInt(input, 2));
    start.height = static_cast<int32_t>(readUInt(input, 2));
    readUInt(input, 2); // colour depth: the frames are 8-bit whatever it says
    checkImageSize(start.width, start.height);

    const MxChChunk& first = *chunks[1];
    seekIntoBody(input, first, frameRecordSizeAt);
    readUInt(input, 4);
    seekIntoBody(input, first, colourTripletsAt);
    std::array<uint8_t, 3 * colourCount> triplets{};
    input.read(static_cast<int32_t>(triplets.size()), triplets.data());
    for (int32_t i = 0; i < colourCount; ++i) {
        const uint8_t* rgb = &triplets[3 * static_cast<size_t>(i)];
        start.palette.set(i, uint32_t{rgb[2]} << 16 | uint32_t{rgb[1]} << 8 | rgb[0]);
    }
    // The byte-run sub-record follows the triplets.
    const uint32_t statedSize = readUInt(input, 4);
    readUInt(input, 2); // sub-record type
    start.firstFrame = readSubRecordData(input, statedSize, firstSubRecordHeader);
    return start;
}

bool holdsLaterFrame(const MxChChunk& chunk)
{
    return chunk.bodySize() >= laterFrameMinimumBody;
}

LaterFrame readLaterFrame(RipUtil::RipInput& input, const MxChChunk& chunk)
{
    LaterFrame frame;
    seekIntoBody(input, chunk, frameRecordSizeAt);
    readUInt(input, 4);
    seekIntoBody(input, chunk, laterSubRecordAt);
    const uint32_t statedSize = readUInt(input, 4);
    readUInt(input, 2); // sub-record type
    frame.lineCount = static_cast<int32_t>(readUInt(input, 2));
    frame.lineOffsetWord = readUInt(input, 2);
    frame.packets = readSubRecordData(input, statedSize, laterSubRecordHeader);
    return frame;
}

std::string frameFileName(const std::string& base, const char* kind, int32_t objectId, int32_t frameIndex)
{
    return objectFileName(base, kind, objectId, "-") + RipUtil::intToText(frameIndex) + ".bmp";
}

std::optional<Writers::PalettedImage> writeFirstFrame(const std::string& outputBase, const char* kind,
                                                      RipUtil::RipInput& input, int32_t objectId,
                                                      const ChunkList& chunks, FirstFrameDecoder decode)
{
    // Without chunk 1 there is no first frame to build on.
    if (chunks.size() < 2) {
        return std::nullopt;
    }
    const AnimationStart start = readAnimationStart(input, chunks);
    std::optional<Writers::PalettedImage> picture(std::in_place, start.width, start.height);
    picture->setPalette(start.palette);
    decode(start.firstFrame, *picture);
    picture->writeBmp(frameFileName(outputBase, kind, objectId, 1));
    return picture;
}

} // namespace LegoIsland
