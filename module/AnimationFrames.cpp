#include "module/AnimationFrames.h"

#include "frame/OutputNames.h"
#include "module/ImageSize.h"

#include <array>

namespace LegoIsland {

using namespace Animation;

namespace {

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
    // The colour depth is not read: the frames are 8-bit whatever it says.
    start.width = static_cast<int32_t>(readMediaField(input, *chunks[0], widthAt, 2));
    start.height = static_cast<int32_t>(readMediaField(input, *chunks[0], heightAt, 2));
    checkImageSize(start.width, start.height);

    const MxChChunk& first = *chunks[1];
    seekIntoMedia(input, first, colourTripletsAt);
    std::array<uint8_t, colourTripletSize * colourCount> triplets{};
    input.read(static_cast<int32_t>(triplets.size()), triplets.data());
    for (int32_t i = 0; i < colourCount; ++i) {
        const uint8_t* rgb = &triplets[colourTripletSize * static_cast<size_t>(i)];
        start.palette.set(i, uint32_t{rgb[2]} << 16 | uint32_t{rgb[1]} << 8 | rgb[0]);
    }
    // The sub-record type is not read: the data is byte-run rows whatever it says.
    const uint32_t statedSize = readMediaField(input, first, firstSubRecordAt, 4);
    seekIntoMedia(input, first, firstFrameDataAt);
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
    const uint32_t statedSize = readMediaField(input, chunk, laterSubRecordAt, 4);
    frame.lineCount = static_cast<int32_t>(readMediaField(input, chunk, lineCountAt, 2));
    frame.lineOffsetWord = readMediaField(input, chunk, lineOffsetWordAt, 2);
    seekIntoMedia(input, chunk, laterFrameDataAt);
    frame.packets = readSubRecordData(input, statedSize, laterSubRecordHeader);
    return frame;
}

void writeFrame(const Writers::PalettedImage& picture, ObjectFiles& files, const char* kind, int32_t frameIndex)
{
    std::string suffix = "-";
    suffix += RipUtil::intToText(frameIndex);
    suffix += ".bmp";
    const std::string name = files.name(kind, suffix);
    files.note(name, picture.writeBmp(name));
}

std::optional<Writers::PalettedImage> writeFirstFrame(ObjectFiles& files, const char* kind, RipUtil::RipInput& input,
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
    writeFrame(*picture, files, kind, 1);
    return picture;
}

} // namespace LegoIsland
