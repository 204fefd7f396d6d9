#include "extract/AnimationFrames.h"

#include "files/RipLog.h"
#include "media/ImageSize.h"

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

// The speed field of chunk 0, unless the input ends before its last byte.
std::optional<uint32_t> readSpeed(RipUtil::RipInput& input, const MxChChunk& header)
{
    constexpr int32_t speedSize = 4;
    seekIntoMedia(input, header, speedAt);
    if (input.size() - input.position() < speedSize) {
        return std::nullopt;
    }
    return readMediaField(input, header, speedAt, speedSize);
}

} // namespace

AnimationStart readAnimationStart(RipUtil::RipInput& input, const ChunkList& chunks)
{
    AnimationStart start;
    // The colour depth is not read: the frames are 8-bit whatever it says.
    start.width = static_cast<int32_t>(readMediaField(input, *chunks[0], widthAt, 2));
    start.height = static_cast<int32_t>(readMediaField(input, *chunks[0], heightAt, 2));
    checkImageSize(start.width, start.height);
    start.speed = readSpeed(input, *chunks[0]);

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

AnimationOutput::AnimationOutput(ObjectFiles& files, std::string_view kind, AnimationForms forms,
                                 const AnimationStart& start)
    : files_(files), kind_(kind), bmpSeries_(forms.bmpSeries)
{
    if (!forms.gif) {
        return;
    }
    // A GIF screen has at least one cell; the BMP series, which can show an
    // empty picture, is written all the same.
    if (start.width == 0 || start.height == 0) {
        files.fail("Picture of " + files.objectText() + " has no cells: no GIF written");
        return;
    }
    gifName_ = files.name(kind, ".gif");
    gif_.emplace(files.create(gifName_), start.width, start.height, start.palette);
    delay_ = Writers::gifFrameDelay(start.speed);
}

void AnimationOutput::write(const Writers::PalettedImage& picture, int32_t frameIndex,
                            const Writers::CellArea& changedWithin)
{
    if (bmpSeries_) {
        const std::string name = files_.frameName(kind_, frameIndex);
        files_.note(name, Writers::writeBmp(picture, files_.create(name)));
    }
    if (gif_) {
        gif_->addFrame(picture, delay_, changedWithin);
    }
}

void AnimationOutput::finish()
{
    if (gif_) {
        files_.note(gifName_, gif_->close());
    }
}

} // namespace LegoIsland
