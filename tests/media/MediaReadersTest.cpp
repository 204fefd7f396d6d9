#include "builder/ByteHelpers.h"
#include "builder/MediaPayloads.h"
#include "media/MediaReaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using ScriptBuild::appendLittle;
using ScriptBuild::Bytes;
using ScriptBuild::countingBytes;
using ScriptBuild::joinBytes;
using ScriptBuild::putLittle;
using ScriptBuild::putTag;
using ScriptBuild::WaveFormat;

namespace {

// A RIFF chunk: tag, size, data and its pad byte.
Bytes riffChunk(std::string_view tag, const Bytes& data)
{
    Bytes bytes(tag.begin(), tag.end());
    appendLittle(bytes, static_cast<uint32_t>(data.size()), 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) {
        bytes.push_back(0);
    }
    return bytes;
}

Bytes riffWave(const std::vector<Bytes>& chunks)
{
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks) {
        body.insert(body.end(), chunk.begin(), chunk.end());
    }
    Bytes bytes{'R', 'I', 'F', 'F'};
    appendLittle(bytes, static_cast<uint32_t>(body.size()), 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// A format block of the extensible kind with the given sub-format's first word.
Bytes extensibleFormat(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subFormat)
{
    Bytes block;
    appendLittle(block, 0xFFFE, 2);
    appendLittle(block, channels, 2);
    appendLittle(block, rate, 4);
    appendLittle(block, rate * channels * bits / 8, 4);
    appendLittle(block, static_cast<uint32_t>(channels * bits / 8), 2);
    appendLittle(block, bits, 2);
    appendLittle(block, 22, 2);
    appendLittle(block, bits, 2);
    appendLittle(block, 3, 4);
    appendLittle(block, subFormat, 2);
    block.insert(block.end(), {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return block;
}

Bytes firstBytes(Bytes bytes, size_t count)
{
    bytes.resize(count);
    return bytes;
}

Bytes formatBlock(const WaveFormat& format)
{
    return ScriptBuild::waveFormatPayload(format);
}

} // namespace

TEST(WaveReader, ReadsPcmFilesOfAnyShapeItsRulesAllow)
{
    const Bytes samples = countingBytes(12, 7);
    struct Case {
        const char* name;
        Bytes file;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    };
    const Case cases[] = {
        {"Canonical8BitMono", ScriptBuild::waveFile({.channels = 1, .sampleRate = 11025, .bitsPerSample = 8}, samples), 1,
         11025, 8},
        {"Canonical16BitStereo", ScriptBuild::waveFile({.channels = 2, .sampleRate = 44100, .bitsPerSample = 16}, samples),
         2, 44100, 16},
        {"SixChannels", ScriptBuild::waveFile({.channels = 6, .sampleRate = 8000, .bitsPerSample = 16}, samples), 6, 8000,
         16},
        {"ExtensiblePcm", riffWave({riffChunk("fmt ", extensibleFormat(2, 22050, 16, 1)), riffChunk("data", samples)}), 2,
         22050, 16},
        {"OtherChunksFirstAndOddSized",
         riffWave({riffChunk("LIST", countingBytes(5)), riffChunk("fact", {4, 0, 0, 0}),
                   riffChunk("fmt ", formatBlock({.channels = 1, .sampleRate = 8000, .bitsPerSample = 8})),
                   riffChunk("id3 ", countingBytes(3)), riffChunk("data", samples)}),
         1, 8000, 8},
        {"LongerFormatChunk",
         riffWave({riffChunk("fmt ", joinBytes({formatBlock({.channels = 2, .sampleRate = 8000, .bitsPerSample = 8}), {0, 0}})),
                   riffChunk("data", samples)}),
         2, 8000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writers::WaveContent content;
        EXPECT_EQ(Writers::readWave(c.file, content), "");
        EXPECT_EQ(content.channels, c.channels);
        EXPECT_EQ(content.sampleRate, c.rate);
        EXPECT_EQ(content.bitsPerSample, c.bits);
        EXPECT_EQ(content.blockAlign, c.channels * c.bits / 8);
        EXPECT_EQ(content.bytesPerSecond, c.rate * c.channels * c.bits / 8);
        EXPECT_EQ(Bytes(content.samples.begin(), content.samples.end()), samples);
    }
}

TEST(WaveReader, SaysWhichRuleAFileBreaks)
{
    const WaveFormat mono8{.channels = 1, .sampleRate = 8000, .bitsPerSample = 8};
    const Bytes good = ScriptBuild::waveFile(mono8, countingBytes(8));
    // Offsets in a canonical file: the format block's fields from 20, the data's size at 40.
    const auto patched = [&](size_t at, uint32_t value, int width) {
        Bytes bytes = good;
        putLittle(bytes, at, value, width);
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes file;
        std::string_view rule;
    };
    const Case cases[] = {
        {"Empty", {}, "not a RIFF WAVE file"},
        {"NotWave", [&] { Bytes b = good; putTag(b, 8, "AVI "); return b; }(), "not a RIFF WAVE file"},
        {"NoFormat", riffWave({riffChunk("data", countingBytes(4))}), "no fmt chunk"},
        {"ShortFormat", riffWave({riffChunk("fmt ", countingBytes(14)), riffChunk("data", {})}), "fmt chunk too short"},
        {"FormatCutByTheEnd", firstBytes(good, 30), "fmt chunk too short"},
        {"AdpcmFormat", patched(20, 2, 2), "not PCM (format 1 or extensible PCM)"},
        {"FloatFormat", patched(20, 3, 2), "not PCM (format 1 or extensible PCM)"},
        {"ExtensibleFloat", riffWave({riffChunk("fmt ", extensibleFormat(1, 8000, 16, 3)), riffChunk("data", {})}),
         "not PCM (format 1 or extensible PCM)"},
        {"ExtensibleTooShort",
         riffWave({riffChunk("fmt ", firstBytes(extensibleFormat(1, 8000, 16, 1), 30)), riffChunk("data", {})}),
         "not PCM (format 1 or extensible PCM)"},
        {"TwentyFourBits", patched(34, 24, 2), "not 8 or 16 bits per sample"},
        {"FourBits", patched(34, 4, 2), "not 8 or 16 bits per sample"},
        {"NoChannels", [&] { Bytes b = patched(22, 0, 2); putLittle(b, 32, 0, 2); return b; }(), "no channels"},
        {"WrongAlignment", patched(32, 2, 2), "block alignment is not channels x bits / 8"},
        {"RateTooHigh",
         ScriptBuild::waveFile({.channels = 2, .sampleRate = 0xFFFFFFFF, .bitsPerSample = 16}, countingBytes(8)),
         "bytes per second do not fit 32 bits"},
        {"NoData", riffWave({riffChunk("fmt ", formatBlock(mono8))}), "no data chunk"},
        {"DataPastTheEnd", patched(40, 9, 4), "data chunk runs past the end of the file"},
        {"DataSizeWraps", patched(40, 0xFFFFFFFF, 4), "data chunk runs past the end of the file"},
        {"HalfAFrame",
         ScriptBuild::waveFile({.channels = 2, .sampleRate = 8000, .bitsPerSample = 16}, countingBytes(6)),
         "data is not whole frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writers::WaveContent content;
        EXPECT_EQ(Writers::readWave(c.file, content), c.rule);
    }
}

namespace {

struct BmpShape {
    int32_t width = 3;
    int32_t height = 2;
    uint32_t infoSize = 40;
    uint16_t planes = 1;
    uint16_t bits = 8;
    uint32_t compression = 0;
    uint32_t coloursUsed = 0;
    // Bytes left off the end of the file.
    size_t cut = 0;
};

// A BMP written field by field, rows in stored order with 4-byte strides.
Bytes bmpOf(const BmpShape& shape, const Bytes& storedRows)
{
    const uint32_t colours = shape.coloursUsed == 0 ? 256 : shape.coloursUsed;
    const uint32_t pixelsAt = 14 + shape.infoSize + 4 * colours;
    Bytes bytes{'B', 'M'};
    appendLittle(bytes, static_cast<uint32_t>(pixelsAt + storedRows.size()), 4);
    appendLittle(bytes, 0, 4);
    appendLittle(bytes, pixelsAt, 4);
    appendLittle(bytes, shape.infoSize, 4);
    appendLittle(bytes, static_cast<uint32_t>(shape.width), 4);
    appendLittle(bytes, static_cast<uint32_t>(shape.height), 4);
    appendLittle(bytes, shape.planes, 2);
    appendLittle(bytes, shape.bits, 2);
    appendLittle(bytes, shape.compression, 4);
    appendLittle(bytes, static_cast<uint32_t>(storedRows.size()), 4);
    appendLittle(bytes, 2835, 4);
    appendLittle(bytes, 2835, 4);
    appendLittle(bytes, shape.coloursUsed, 4);
    appendLittle(bytes, 0, 4);
    bytes.resize(14 + shape.infoSize, 0x5A); // the fields of a longer header
    for (uint32_t i = 0; i < colours; ++i) {
        bytes.insert(bytes.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2), 0});
    }
    bytes.insert(bytes.end(), storedRows.begin(), storedRows.end());
    bytes.resize(bytes.size() - shape.cut);
    return bytes;
}

} // namespace

TEST(BmpReader, ReadsRowsEitherWayUpAndHeadersOfAnyLength)
{
    // Width 3, height 2: stride 4. Stored bottom-up the first stored row is the bottom one.
    const Bytes stored{1, 2, 3, 0, 4, 5, 6, 0};
    const Bytes bottomUpPixels{4, 5, 6, 1, 2, 3};
    const Bytes topDownPixels{1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        Bytes file;
        Bytes pixels;
        int32_t colours;
        int32_t height = 2;
    };
    const Case cases[] = {
        {"BottomUp", bmpOf({}, stored), bottomUpPixels, 256},
        {"TopDown", bmpOf({.height = -2}, stored), topDownPixels, 256},
        {"Header108", bmpOf({.infoSize = 108}, stored), bottomUpPixels, 256},
        {"Header124", bmpOf({.infoSize = 124}, stored), bottomUpPixels, 256},
        {"SixteenColours", bmpOf({.coloursUsed = 16}, stored), bottomUpPixels, 16},
        {"LastRowUnpadded", bmpOf({.cut = 1}, stored), bottomUpPixels, 256},
        {"NoPixels", bmpOf({.width = 0, .height = 0}, {}), {}, 256, 0},
        // As many rows as a height can state, none with a pixel: read at once.
        {"NoColumnsButRows", bmpOf({.width = 0, .height = 0x7FFFFFFF}, {}), {}, 256, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writers::BmpContent content;
        ASSERT_EQ(Writers::readBmp(c.file, content), "");
        EXPECT_EQ(content.pixels, c.pixels);
        EXPECT_EQ(content.colourCount, c.colours);
        EXPECT_EQ(content.height, c.height);
        // Entry 5 as stored (blue, green, red, reserved); entries past the table are zero.
        EXPECT_EQ(Bytes(content.colourTable.begin() + 20, content.colourTable.begin() + 24), (Bytes{5, 6, 7, 0}));
        EXPECT_EQ(content.colourTable[4 * 255], c.colours == 256 ? 255 : 0);
    }
    // The project's own BMP files read back as written.
    const Bytes pixels = countingBytes(5 * 3, 9);
    Writers::BmpContent content;
    ASSERT_EQ(Writers::readBmp(ScriptBuild::bmpFile(5, 3, ScriptBuild::distinctColours(), pixels), content), "");
    EXPECT_EQ(content.width, 5);
    EXPECT_EQ(content.pixels, pixels);
}

TEST(BmpReader, SaysWhichRuleAFileBreaks)
{
    const Bytes stored{1, 2, 3, 0, 4, 5, 6, 0};
    struct Case {
        const char* name;
        Bytes file;
        std::string_view rule;
    };
    const Case cases[] = {
        {"Empty", {}, "not a BMP file"},
        {"NotBm", [&] { Bytes b = bmpOf({}, stored); b[1] = 'A'; return b; }(), "not a BMP file"},
        {"OnlyTheFileHeader", firstBytes(bmpOf({}, stored), 30), "not a BMP file"},
        {"CoreHeader", bmpOf({.infoSize = 12}, stored), "information header shorter than 40 bytes"},
        {"HeaderPastTheEnd", firstBytes(bmpOf({.infoSize = 5000}, stored), 100), "information header runs past the end of the file"},
        {"TwoPlanes", bmpOf({.planes = 2}, stored), "planes is not 1"},
        {"FourBits", bmpOf({.bits = 4}, stored), "not 8 bits per pixel"},
        {"TwentyFourBits", bmpOf({.bits = 24}, stored), "not 8 bits per pixel"},
        {"RunLengths", bmpOf({.compression = 1}, stored), "compressed"},
        {"TooManyColours", bmpOf({.coloursUsed = 257}, stored), "more than 256 colours"},
        {"TableCut", [&] { Bytes b = bmpOf({}, {}); b.resize(60); return b; }(), "colour table runs past the end of the file"},
        {"NegativeWidth", bmpOf({.width = -3}, stored), "negative width"},
        {"TooManyCells", bmpOf({.width = 65536, .height = 65536}, stored), "picture too large"},
        {"LowestHeight", bmpOf({.width = 1, .height = static_cast<int32_t>(0x80000000)}, stored), "picture too large"},
        {"RowsCut", bmpOf({.cut = 2}, stored), "pixel rows run past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writers::BmpContent content;
        EXPECT_EQ(Writers::readBmp(c.file, content), c.rule);
    }
}

TEST(SmackerCheck, BeginsWithItsSignature)
{
    EXPECT_EQ(Writers::checkSmacker(Bytes{'S', 'M', 'K', '2', 0}), "");
    EXPECT_EQ(Writers::checkSmacker(Bytes{'S', 'M', 'K', '4'}), "does not begin with SMK2");
    EXPECT_EQ(Writers::checkSmacker(Bytes{'S', 'M', 'K'}), "does not begin with SMK2");
    EXPECT_EQ(Writers::mediaFileKindOf(Bytes{'S', 'M', 'K', '2'}), Writers::MediaFileKind::smacker);
    EXPECT_EQ(Writers::mediaFileKindOf(ScriptBuild::waveFile({}, {})), Writers::MediaFileKind::wave);
    EXPECT_EQ(Writers::mediaFileKindOf(Bytes{'B', 'M'}), Writers::MediaFileKind::bmp);
    EXPECT_EQ(Writers::mediaFileKindOf(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}),
              Writers::MediaFileKind::unknown);
}
