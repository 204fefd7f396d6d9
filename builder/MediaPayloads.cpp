#include "builder/MediaPayloads.h"

#include "builder/ByteHelpers.h"
#include "media/BmpLayout.h"
#include "script/Format.h"

#include <algorithm>

namespace ScriptBuild {

Bytes waveFormatPayload(const WaveFormat& format)
{
    using namespace LegoIsland::SoundFormat;
    Bytes bytes(size, 0);
    putLittle(bytes, formatCodeAt, format.formatCode, 2);
    putLittle(bytes, channelsAt, format.channels, 2);
    putLittle(bytes, sampleRateAt, format.sampleRate, 4);
    // Rounded down to whole bytes before the rate is multiplied in: 16-bit stereo at 22050 gives 4
    // and 88200, but 12-bit mono at 8000 gives 1 and 8000, where waveFile states 12000.
    const uint32_t frameBytes = uint32_t{format.channels} * format.bitsPerSample / 8;
    putLittle(bytes, bytesPerSecondAt, format.sampleRate * frameBytes, 4);
    putLittle(bytes, blockAlignAt, frameBytes, 2);
    putLittle(bytes, bitsPerSampleAt, format.bitsPerSample, 2);
    return bytes;
}

Bytes waveFile(const WaveFormat& format, const Bytes& samples)
{
    const auto dataLength = static_cast<uint32_t>(samples.size());
    Bytes bytes{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8 leading bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36.
    appendLittle(bytes, dataLength + 36, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    appendLittle(bytes, 16, 4);
    // Format code 1 is PCM, written whatever format.formatCode holds.
    appendLittle(bytes, 1, 2);
    appendLittle(bytes, format.channels, 2);
    appendLittle(bytes, format.sampleRate, 4);
    // Products wrap at 32 bits and are divided as signed numbers.
    const uint32_t perSecond = uint32_t{format.bitsPerSample} * format.sampleRate * format.channels;
    const uint32_t perFrame = uint32_t{format.channels} * format.bitsPerSample;
    appendLittle(bytes, static_cast<uint32_t>(static_cast<int32_t>(perSecond) / 8), 4);
    appendLittle(bytes, static_cast<uint32_t>(static_cast<int32_t>(perFrame) / 8), 2);
    appendLittle(bytes, format.bitsPerSample, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    appendLittle(bytes, dataLength, 4);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

ColourTable distinctColours()
{
    ColourTable colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        // Red equals the index, which alone keeps all 256 entries different; blue wraps, so entry
        // 37 gets 262 - 256 = 6.
        colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7 + 3)};
    }
    return colours;
}

Bytes bitmapHeaderPayload(const BitmapInfo& info, const ColourTable& colours, uint8_t reserved)
{
    using namespace LegoIsland::StillImage;
    // About 72 dots per inch, as picture files usually state.
    constexpr uint32_t resolution = 2835;
    Bytes bytes(infoSize, 0);
    putLittle(bytes, infoSizeAt, infoSize, 4);
    putLittle(bytes, widthAt, static_cast<uint32_t>(info.width), 4);
    putLittle(bytes, heightAt, static_cast<uint32_t>(info.height), 4);
    putLittle(bytes, planesAt, info.planes, 2);
    putLittle(bytes, bitsPerPixelAt, info.bitsPerPixel, 2);
    putLittle(bytes, compressionAt, info.compression, 4);
    putLittle(bytes, imageSizeAt, info.imageSize, 4);
    putLittle(bytes, horizontalResolutionAt, resolution, 4);
    putLittle(bytes, verticalResolutionAt, resolution, 4);
    putLittle(bytes, coloursUsedAt, colourCount, 4);
    putLittle(bytes, importantColoursAt, colourCount, 4);
    // The header states colourCount colours, so the table appended below must have exactly that
    // many entries.
    static_assert(std::tuple_size_v<ColourTable> == colourCount);
    for (const Colour& colour : colours) {
        bytes.insert(bytes.end(), {colour.blue, colour.green, colour.red, reserved});
    }
    return bytes;
}

Bytes bottomUpRows(int32_t width, int32_t height, const Bytes& pixels)
{
    // BMP rows are padded to a multiple of four bytes: width 5 gives stride 8 and three zero bytes
    // a row, width 8 none. The pixels themselves are unpadded and must hold width x height bytes.
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
    Bytes rows;
    for (int32_t row = height - 1; row >= 0; --row) {
        const auto start = pixels.begin() + static_cast<ptrdiff_t>(row) * width;
        rows.insert(rows.end(), start, start + width);
        rows.resize(rows.size() + stride - static_cast<size_t>(width), 0);
    }
    return rows;
}

Bytes bmpFile(int32_t width, int32_t height, const ColourTable& colours, const Bytes& pixels)
{
    using namespace Writers::BmpLayout;
    static_assert(std::tuple_size_v<ColourTable> == colourCount);
    const Bytes rows = bottomUpRows(width, height, pixels);
    Bytes bytes(pixelsAt, 0);
    putLittle(bytes, fileTypeAt, fileType, 2);
    putLittle(bytes, fileSizeAt, static_cast<uint32_t>(pixelsAt + rows.size()), 4);
    putLittle(bytes, pixelOffsetAt, pixelsAt, 4);
    putLittle(bytes, infoSizeAt, infoSize, 4);
    putLittle(bytes, widthAt, static_cast<uint32_t>(width), 4);
    putLittle(bytes, heightAt, static_cast<uint32_t>(height), 4);
    putLittle(bytes, planesAt, 1, 2);
    putLittle(bytes, bitsPerPixelAt, 8, 2);
    putLittle(bytes, imageSizeAt, static_cast<uint32_t>(rows.size()), 4);
    putLittle(bytes, coloursUsedAt, colourCount, 4);
    putLittle(bytes, importantColoursAt, colourCount, 4);
    for (size_t entry = 0; entry < colours.size(); ++entry) {
        const Colour& colour = colours[entry];
        const size_t at = headerSize + entry * colourEntrySize;
        bytes[at] = colour.blue;
        bytes[at + 1] = colour.green;
        bytes[at + 2] = colour.red;
    }
    bytes.insert(bytes.end(), rows.begin(), rows.end());
    return bytes;
}

} // namespace ScriptBuild
