#include "media/MediaReaders.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace Writers {

namespace {

// The `width`-byte (1 to 4) little-endian number at `at`, when it lies inside `bytes`.
std::optional<uint32_t> little(std::span<const uint8_t> bytes, uint64_t at, int width)
{
    if (at > bytes.size() || bytes.size() - at < static_cast<uint64_t>(width)) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes[static_cast<size_t>(at) + static_cast<size_t>(i)];
    }
    return value;
}

// Only called where the bytes are known to be there.
uint32_t field(std::span<const uint8_t> bytes, uint64_t at, int width)
{
    return little(bytes, at, width).value_or(0);
}

bool holdsText(std::span<const uint8_t> bytes, size_t at, std::string_view text)
{
    return bytes.size() >= at + text.size() && std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

constexpr uint16_t pcmFormat = 1;
constexpr uint16_t extensibleFormat = 0xFFFE;
// The sub-format of an extensible format block that says PCM.
constexpr std::array<uint8_t, 16> pcmSubFormat{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t plainFormatSize = 16;
constexpr uint32_t extensibleFormatSize = 40;
constexpr uint32_t extensionSizeAt = 16;
constexpr uint32_t extensionSize = 22;
constexpr uint32_t subFormatAt = 24;

struct RiffChunk {
    uint64_t body = 0;
    uint32_t size = 0;
};

// The first chunk of each wanted tag among the chunks after "WAVE".
struct WaveChunks {
    std::optional<RiffChunk> format;
    std::optional<RiffChunk> data;
};

WaveChunks findWaveChunks(std::span<const uint8_t> bytes)
{
    WaveChunks found;
    uint64_t at = 12;
    while (at + 8 <= bytes.size() && !(found.format && found.data)) {
        const RiffChunk chunk{at + 8, field(bytes, at + 4, 4)};
        if (holdsText(bytes, static_cast<size_t>(at), "fmt ") && !found.format) {
            found.format = chunk;
        } else if (holdsText(bytes, static_cast<size_t>(at), "data") && !found.data) {
            found.data = chunk;
        }
        at = chunk.body + chunk.size + (chunk.size & 1U);
    }
    return found;
}

std::string_view readFormat(std::span<const uint8_t> bytes, const RiffChunk& format, WaveContent& content)
{
    const uint64_t present = std::min<uint64_t>(format.size, bytes.size() - format.body);
    if (present < plainFormatSize) {
        return "fmt chunk too short";
    }
    const uint32_t code = field(bytes, format.body, 2);
    const bool extensiblePcm =
        code == extensibleFormat && present >= extensibleFormatSize &&
        field(bytes, format.body + extensionSizeAt, 2) >= extensionSize &&
        std::equal(pcmSubFormat.begin(), pcmSubFormat.end(), bytes.begin() + static_cast<std::ptrdiff_t>(format.body + subFormatAt));
    if (code != pcmFormat && !extensiblePcm) {
        return "not PCM (format 1 or extensible PCM)";
    }
    content.channels = static_cast<uint16_t>(field(bytes, format.body + 2, 2));
    content.sampleRate = field(bytes, format.body + 4, 4);
    content.blockAlign = static_cast<uint16_t>(field(bytes, format.body + 12, 2));
    content.bitsPerSample = static_cast<uint16_t>(field(bytes, format.body + 14, 2));
    if (content.bitsPerSample != 8 && content.bitsPerSample != 16) {
        return "not 8 or 16 bits per sample";
    }
    if (content.channels == 0) {
        return "no channels";
    }
    if (uint32_t{content.channels} * content.bitsPerSample / 8 != content.blockAlign) {
        return "block alignment is not channels x bits / 8";
    }
    const uint64_t perSecond = uint64_t{content.sampleRate} * content.blockAlign;
    if (perSecond > std::numeric_limits<uint32_t>::max()) {
        return "bytes per second do not fit 32 bits";
    }
    // Editors are not trusted with the stored value: it is derived again.
    content.bytesPerSecond = static_cast<uint32_t>(perSecond);
    return {};
}

} // namespace

MediaFileKind mediaFileKindOf(std::span<const uint8_t> bytes)
{
    if (holdsText(bytes, 0, "RIFF") && holdsText(bytes, 8, "WAVE")) {
        return MediaFileKind::wave;
    }
    if (holdsText(bytes, 0, "BM")) {
        return MediaFileKind::bmp;
    }
    if (holdsText(bytes, 0, "SMK2")) {
        return MediaFileKind::smacker;
    }
    return MediaFileKind::unknown;
}

std::string_view readWave(std::span<const uint8_t> bytes, WaveContent& content)
{
    content = {};
    if (mediaFileKindOf(bytes) != MediaFileKind::wave) {
        return "not a RIFF WAVE file";
    }
    const WaveChunks chunks = findWaveChunks(bytes);
    if (!chunks.format) {
        return "no fmt chunk";
    }
    if (const std::string_view broken = readFormat(bytes, *chunks.format, content); !broken.empty()) {
        return broken;
    }
    if (!chunks.data) {
        return "no data chunk";
    }
    const RiffChunk& data = *chunks.data;
    if (data.size > bytes.size() - data.body) {
        return "data chunk runs past the end of the file";
    }
    if (data.size % content.blockAlign != 0) {
        return "data is not whole frames";
    }
    content.samples = bytes.subspan(static_cast<size_t>(data.body), data.size);
    return {};
}

std::string_view readBmp(std::span<const uint8_t> bytes, BmpContent& content)
{
    using namespace BmpLayout;
    content = {};
    if (!holdsText(bytes, fileTypeAt, "BM") || bytes.size() < headerSize) {
        return "not a BMP file";
    }
    const uint32_t rowsAt = field(bytes, pixelOffsetAt, 4);
    const uint32_t statedInfoSize = field(bytes, infoSizeAt, 4);
    if (statedInfoSize < infoSize) {
        return "information header shorter than 40 bytes";
    }
    if (statedInfoSize > bytes.size() - fileHeaderSize) {
        return "information header runs past the end of the file";
    }
    const auto width = static_cast<int32_t>(field(bytes, widthAt, 4));
    const auto height = static_cast<int32_t>(field(bytes, heightAt, 4));
    if (field(bytes, planesAt, 2) != 1) {
        return "planes is not 1";
    }
    if (field(bytes, bitsPerPixelAt, 2) != 8) {
        return "not 8 bits per pixel";
    }
    if (field(bytes, compressionAt, 4) != 0) {
        return "compressed";
    }
    const uint32_t coloursUsed = field(bytes, coloursUsedAt, 4);
    const uint32_t colours = coloursUsed == 0 ? colourCount : coloursUsed;
    if (colours > colourCount) {
        return "more than 256 colours";
    }
    const uint64_t tableAt = uint64_t{fileHeaderSize} + statedInfoSize;
    if (uint64_t{colours} * colourEntrySize > bytes.size() - tableAt) {
        return "colour table runs past the end of the file";
    }
    if (width < 0) {
        return "negative width";
    }
    // A negative height stores the rows top row first.
    const bool topDown = height < 0;
    const int64_t rows = topDown ? -int64_t{height} : int64_t{height};
    const int64_t stride = (int64_t{width} + rowAlignment - 1) / rowAlignment * rowAlignment;
    if (int64_t{width} * rows > bmpCellLimit || stride * rows >= std::numeric_limits<int32_t>::max()) {
        return "picture too large";
    }
    // The last row's padding may be left out by a writer; its pixels may not.
    const uint64_t rowsEnd = rows == 0 ? rowsAt : uint64_t{rowsAt} + static_cast<uint64_t>(stride * (rows - 1) + width);
    if (rowsEnd > bytes.size()) {
        return "pixel rows run past the end of the file";
    }

    content.width = width;
    content.height = static_cast<int32_t>(rows);
    content.colourCount = static_cast<int32_t>(colours);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(tableAt), colours * colourEntrySize, content.colourTable.begin());
    content.pixels.resize(static_cast<size_t>(int64_t{width} * rows));
    // A picture without columns has no rows to copy, however many it states.
    for (int64_t top = 0; width > 0 && top < rows; ++top) {
        const int64_t stored = topDown ? top : rows - 1 - top;
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(rowsAt + static_cast<uint64_t>(stored * stride));
        std::copy_n(from, width, content.pixels.begin() + static_cast<std::ptrdiff_t>(top * width));
    }
    return {};
}

std::string_view checkSmacker(std::span<const uint8_t> bytes)
{
    return holdsText(bytes, 0, "SMK2") ? std::string_view{} : std::string_view{"does not begin with SMK2"};
}

} // namespace Writers
