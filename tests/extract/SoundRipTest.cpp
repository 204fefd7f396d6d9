#include "tests/RipSupport.h"

#include <gtest/gtest.h>

using namespace RipSupport;
using ScriptBuild::WaveFormat;

namespace {

Bytes soundFile(uint32_t id, const WaveFormat& format, std::vector<Bytes> afterFormat)
{
    afterFormat.insert(afterFormat.begin(), ScriptBuild::waveFormatPayload(format));
    return ScriptBuild::ScriptBuilder::scriptFile({objectStream(ObjectType::sound, id, afterFormat)});
}

} // namespace

TEST(SoundRip, FirstChunkIsTheFormatAndTheLastIsNotRead)
{
    const WaveFormat mono8{.channels = 1, .sampleRate = 11025, .bitsPerSample = 8};
    const WaveFormat stereo16{.channels = 2, .sampleRate = 22050, .bitsPerSample = 16};
    struct Case {
        const char* name;
        WaveFormat format;
        std::vector<Bytes> afterFormat;
        Bytes samples;
    };
    const Case cases[] = {
        {"FiveChunks",
         mono8,
         {countingBytes(1000, 0), countingBytes(1000, 100), countingBytes(500, 200), {}},
         joinBytes({countingBytes(1000, 0), countingBytes(1000, 100), countingBytes(500, 200)})},
        {"LastChunkHasBytes", mono8, {{1, 2, 3}, {4, 5, 6}}, {1, 2, 3}},
        {"FormatAndOneMore", mono8, {{1, 2, 3}}, {}},
        {"FormatAlone", mono8, {}, {}},
        {"OddSizedChunksKeepTheirBytes", mono8, {{1, 2, 3}, {4}, {0}}, {1, 2, 3, 4}},
        {"SixteenBitStereo", stereo16, {countingBytes(8), countingBytes(4, 50), {}}, joinBytes({countingBytes(8), countingBytes(4, 50)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(soundFile(42, c.format, c.afterFormat));
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-wav-42.wav"});
        EXPECT_EQ(ripped->read("-wav-42.wav"), ScriptBuild::waveFile(c.format, c.samples));
    }
}

TEST(SoundRip, NegativeIdsKeepTheirSign)
{
    const auto ripped = rip(soundFile(0xFFFFFFFD, {}, {{1}, {}}));
    EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-wav--3.wav"});
}

TEST(SoundRip, FormatCodeDoesNotMatterAndHeaderProductsWrap)
{
    const WaveFormat odd{.formatCode = 2, .channels = 0xFFFF, .sampleRate = 0xFFFFFFFF, .bitsPerSample = 0xFFFF};
    const auto ripped = rip(soundFile(1, odd, {{1, 2}, {}}));
    const Bytes wave = ripped->read("-wav-1.wav");
    ASSERT_EQ(wave.size(), 46u);
    // Code 1, the given channel count and rate; 65535 * 4294967295 * 65535
    // wraps to 131071, / 8 = 16383; 65535 * 65535 wraps to -131071, / 8 = -16383.
    const Bytes format(wave.begin() + 20, wave.begin() + 36);
    EXPECT_EQ(format, (Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0, 0, 0x01, 0xC0, 0xFF, 0xFF}));
}

TEST(SoundRip, ChunkCutOffByTheEndOfTheFileGivesOnlyItsBytes)
{
    Bytes file = soundFile(7, {}, {countingBytes(100), countingBytes(100, 100), {}});
    // Cut the file inside the second sample chunk, and make the RIFF size agree
    // so that the file is still recognised.
    const size_t cut = file.size() - LegoIsland::chunkHeadSize - LegoIsland::mxChHeaderSize - LegoIsland::chunkHeadSize - 50;
    // Erased rather than resized: GCC's sanitizer build takes resize's growing
    // branch for a possible write of almost 2^64 bytes and stops the build.
    file.erase(file.begin() + static_cast<std::ptrdiff_t>(cut), file.end());
    for (int i = 0; i < 4; ++i) {
        file[4 + i] = static_cast<uint8_t>((cut - 8) >> (8 * i));
    }
    const auto ripped = rip(file);
    EXPECT_EQ(ripped->read("-wav-7.wav"), ScriptBuild::waveFile({}, countingBytes(100)));
}

TEST(SoundRip, DataSizeBelowTheChunkHeaderGivesNoSamples)
{
    ScriptBuild::ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.list("MxSt", [&] {
            b.mxSt([&] {
                b.mxOb(ObjectShape{.typeId = typeCode(ObjectType::sound), .objectId = 3, .filename = "s"});
                b.list("MxDa", [&] {
                    b.mxCh(DataShape{.objectId = 3, .payload = ScriptBuild::waveFormatPayload({})});
                    // Data size 6: flags and object id only.
                    b.chunk("MxCh", {0, 0, 3, 0, 0, 0});
                    b.mxCh(DataShape{.objectId = 3, .payload = {5, 6}});
                    b.mxCh(DataShape{.objectId = 3});
                });
            });
        });
    });
    const auto ripped = rip(b.take());
    EXPECT_EQ(ripped->read("-wav-3.wav"), ScriptBuild::waveFile({}, {5, 6}));
}

TEST(SoundRip, ForcedLoopAppendsTheFadedTailAndSilence)
{
    struct Case {
        const char* name;
        WaveFormat format;
        Bytes samples;
        std::vector<std::string> options;
        Bytes expected;
    };
    const WaveFormat mono8{.channels = 1, .sampleRate = 100, .bitsPerSample = 8};
    const WaveFormat mono16{.channels = 1, .sampleRate = 2, .bitsPerSample = 16};
    const Case cases[] = {
        // No fade: the loop is not repeated, one second of 8-bit silence follows.
        {"SilenceOnly", mono8, countingBytes(100), {"--force_wave_loop", "-loopfadelen", "0"}, joinBytes({countingBytes(100), Bytes(100, 128)})},
        // Two values per second: a 2-second fade repeats the 3 values with the
        // gains 1, 2/3, 1/3 and 0 (-28672 / 3 truncates to -9557), then 1 second
        // (2 values) of silence.
        {"ShortFadeSixteenBit",
         mono16,
         {0x00, 0x30, 0x00, 0x60, 0x00, 0x90},
         {"-lf", "2", "-loopfadesil", "1", "--force_wave_loop"},
         {0x00, 0x30, 0x00, 0x60, 0x00, 0x90, 0x00, 0x30, 0x00, 0x40, 0xAB, 0xDA, 0x00, 0x00, 0, 0, 0, 0}},
        {"NoLoopWithoutTheSwitch", mono8, countingBytes(10), {"-lf", "2"}, countingBytes(10)},
        // Wide samples are signed, so the fade of silence stays silence
        // instead of swinging about a midpoint they do not have.
        {"SilentTwentyFourBitStaysSilent", {.channels = 1, .sampleRate = 2, .bitsPerSample = 24}, Bytes(6, 0),
         {"--force_wave_loop", "-lf", "2", "-loopfadesil", "0"}, Bytes(18, 0)},
        {"SilentThirtyTwoBitStaysSilent", {.channels = 2, .sampleRate = 1, .bitsPerSample = 32}, Bytes(8, 0),
         {"--force_wave_loop", "-lf", "2", "-loopfadesil", "0"}, Bytes(24, 0)},
        // Seconds of sound whatever the channel count: half a second at 100
        // frames per second is 50 frames of two 16-bit values.
        {"StereoSilenceInSeconds", {.channels = 2, .sampleRate = 100, .bitsPerSample = 16}, {0x10, 0, 0x20, 0},
         {"--force_wave_loop", "-lf", "0", "-loopfadesil", "0.5"}, joinBytes({{0x10, 0x00, 0x20, 0x00}, Bytes(200, 0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(soundFile(1, c.format, {c.samples, {}}), c.options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->read("-wav-1.wav"), ScriptBuild::waveFile(c.format, c.expected));
    }
}

TEST(SoundRip, ForcedLoopWithDefaultTimes)
{
    // 8-bit mono at 1000 per second: 5 seconds of fade then 1 of silence.
    const WaveFormat format{.channels = 1, .sampleRate = 1000, .bitsPerSample = 8};
    const Bytes sound(2048, 200);
    const auto ripped = rip(soundFile(1, format, {sound, {}}), {"--force_wave_loop"});
    const Bytes wave = ripped->read("-wav-1.wav");
    ASSERT_EQ(wave.size(), 44u + 2048 + 6000);
    // The tail starts at full level, falls, and ends in silence.
    EXPECT_EQ(wave[44 + 2048], 200);
    EXPECT_LT(wave[44 + 2048 + 4999], 130);
    EXPECT_EQ(Bytes(wave.begin() + 44 + 2048 + 5000, wave.end()), Bytes(1000, 128));
}

TEST(SoundRip, ForcedLoopIsLeftOutWhereItCannotBeFormed)
{
    struct Case {
        const char* name;
        WaveFormat format;
        Bytes samples;
    };
    const Case cases[] = {
        {"FourBitSamples", {.sampleRate = 100, .bitsPerSample = 4}, {1, 2}},
        {"TwelveBitSamples", {.sampleRate = 100, .bitsPerSample = 12}, {1, 2}},
        {"NoSamples", {.sampleRate = 100, .bitsPerSample = 8}, {}},
        {"ZeroRate", {.sampleRate = 0, .bitsPerSample = 8}, {1, 2}},
        {"NegativeRate", {.sampleRate = 0x80000000, .bitsPerSample = 8}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(soundFile(1, c.format, {c.samples, {}}), {"--force_wave_loop"});
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->read("-wav-1.wav"), ScriptBuild::waveFile(c.format, c.samples));
    }
}

TEST(SoundRip, TooLongATailEndsTheRun)
{
    const WaveFormat format{.channels = 1, .sampleRate = 1000000, .bitsPerSample = 32};
    const auto ripped = rip(soundFile(1, format, {{1, 2, 3, 4}, {}}), {"--force_wave_loop", "-lf", "1000"});
    EXPECT_EQ(ripped->result.status, 3);
    EXPECT_EQ(ripped->result.err, "Error: loop tail too long\n");
    EXPECT_TRUE(ripped->outputs().empty());
}

TEST(SoundRip, UnwritableFileEndsTheRun)
{
    const Bytes file = soundFile(1, {}, {{1}, {}});
    TestSupport::TempDir dir;
    const std::string input = dir.write("in.si", file);
    const auto result = TestSupport::runTarnex({input, "-o", dir.file("missing/out")});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "Error: error writing to file\n");
    EXPECT_EQ(result.out, "Input file: in.si\n");
}

TEST(SoundRip, NeverReplacesTheInput)
{
    const Bytes file = soundFile(1, {}, {{1}, {}});
    TestSupport::TempDir dir;
    const std::string input = dir.write("x-wav-1.wav", file);
    const auto result = TestSupport::runTarnex({input, "-o", dir.file("x")});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "Error: error writing to file\n");
    EXPECT_EQ(TestSupport::readFile(input), file);
}
