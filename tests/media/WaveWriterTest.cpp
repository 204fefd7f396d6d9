#include "media/WaveWriter.h"

#include "builder/ByteHelpers.h"
#include "files/Outputs.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using RipUtil::ByteOrder;
using RipUtil::Signedness;
using ScriptBuild::appendLittle;
using TestSupport::Bytes;
using ScriptBuild::joinBytes;
using TestSupport::readFile;
using TestSupport::TempDir;
using Writers::WaveData;

namespace {

constexpr Signedness signedValues = Signedness::signedValue;
constexpr Signedness unsignedValues = Signedness::unsignedValue;
constexpr ByteOrder little = ByteOrder::little;
constexpr ByteOrder big = ByteOrder::big;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

WaveData sound(int32_t bits, int32_t channels, int32_t rate, Signedness signedness, ByteOrder order, Bytes samples)
{
    WaveData data;
    data.byteCount = static_cast<int32_t>(samples.size());
    data.samples = std::move(samples);
    data.channels = channels;
    data.sampleRate = rate;
    data.bitsPerSample = bits;
    data.signedness = signedness;
    data.byteOrder = order;
    return data;
}

void appendText(Bytes& bytes, const char* text)
{
    bytes.insert(bytes.end(), text, text + 4);
}

// The 44 header bytes with the given field values, laid out as a WAVE file has them.
Bytes waveHeader(uint32_t riffSize, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond, uint16_t bytesPerFrame,
                 uint16_t bits, uint32_t dataLength)
{
    Bytes bytes;
    bytes.reserve(44);
    appendText(bytes, "RIFF");
    appendLittle(bytes, riffSize, 4);
    appendText(bytes, "WAVE");
    appendText(bytes, "fmt ");
    appendLittle(bytes, 16, 4);
    appendLittle(bytes, 1, 2);
    appendLittle(bytes, channels, 2);
    appendLittle(bytes, rate, 4);
    appendLittle(bytes, bytesPerSecond, 4);
    appendLittle(bytes, bytesPerFrame, 2);
    appendLittle(bytes, bits, 2);
    appendText(bytes, "data");
    appendLittle(bytes, dataLength, 4);
    return bytes;
}

Bytes repeated(size_t count, uint8_t value)
{
    return Bytes(count, value);
}

Bytes counting(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
    return bytes;
}

// 16-bit values as little-endian bytes.
Bytes values16(std::initializer_list<int32_t> values)
{
    Bytes bytes;
    for (int32_t value : values) {
        appendLittle(bytes, static_cast<uint32_t>(value), 2);
    }
    return bytes;
}

int32_t value16At(const Bytes& bytes, size_t index)
{
    return static_cast<int16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

void expectSameSound(const WaveData& actual, const WaveData& expected)
{
    EXPECT_EQ(actual.samples, expected.samples);
    EXPECT_EQ(actual.byteCount, expected.byteCount);
    EXPECT_EQ(actual.channels, expected.channels);
    EXPECT_EQ(actual.sampleRate, expected.sampleRate);
    EXPECT_EQ(actual.bitsPerSample, expected.bitsPerSample);
    EXPECT_EQ(actual.signedness, expected.signedness);
    EXPECT_EQ(actual.byteOrder, expected.byteOrder);
}

} // namespace

TEST(WriteWave, WritesTheCanonicalHeaderThenTheSamples)
{
    const Bytes hundred = counting(100);
    WaveData shortSamples = sound(8, 1, 8000, unsignedValues, little, {9, 8, 7});
    shortSamples.byteCount = 6;
    WaveData negativeCount = sound(8, 1, 8000, unsignedValues, little, {1, 2, 3});
    negativeCount.byteCount = -5;
    WaveData countBelowHeld = sound(16, 1, 8000, signedValues, little, {1, 2, 3, 4, 5, 6});
    countBelowHeld.byteCount = 4;

    struct Case {
        const char* name;
        WaveData data;
        Bytes expected;
    };
    const Case cases[] = {
        {"MonoEightBit", sound(8, 1, 100, unsignedValues, little, hundred),
         joinBytes({{'R', 'I', 'F', 'F', 136, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                     100, 0, 0, 0, 100, 0, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 100, 0, 0, 0},
                    hundred})},
        {"StereoSixteenBit", sound(16, 2, 100, signedValues, little, {1, 2, 3, 4, 5, 6, 7, 8}),
         joinBytes({waveHeader(44, 2, 100, 400, 4, 16, 8), {1, 2, 3, 4, 5, 6, 7, 8}})},
        {"StereoTwentyFourBit", sound(24, 2, 44100, unsignedValues, little, {1, 2, 3, 4, 5, 6}),
         joinBytes({waveHeader(42, 2, 44100, 264600, 6, 24, 6), {1, 2, 3, 4, 5, 6}})},
        {"NoSamples", sound(8, 1, 22050, unsignedValues, little, {}), waveHeader(36, 1, 22050, 22050, 1, 8, 0)},
        {"NegativeByteCountWritesNoSamples", negativeCount, waveHeader(36, 1, 8000, 8000, 1, 8, 0)},
        {"ByteCountBelowTheBuffer", countBelowHeld,
         joinBytes({waveHeader(40, 1, 8000, 16000, 2, 16, 4), {1, 2, 3, 4}})},
        {"MissingSamplesWrittenAsZeros", shortSamples,
         joinBytes({waveHeader(42, 1, 8000, 8000, 1, 8, 6), {9, 8, 7, 0, 0, 0}})},
        // 16 x 3 x (2^31 - 1) wraps to -48; divided as a signed number: -6.
        {"ProductsWrapAndDivideSigned", sound(16, 3, 2147483647, signedValues, little, {}),
         waveHeader(36, 3, 2147483647, 0xFFFFFFFA, 6, 16, 0)},
        // -36 / 8 is -4 toward zero, where a shift would give -5.
        {"NegativeQuotientRoundsTowardZero", sound(12, -1, 3, unsignedValues, little, {}),
         waveHeader(36, 0xFFFF, 3, 0xFFFFFFFC, 0xFFFF, 12, 0)},
        {"BigEndianSixteenBitIsSwapped", sound(16, 1, 100, signedValues, big, {0x12, 0x34, 0x56, 0x78}),
         joinBytes({waveHeader(40, 1, 100, 200, 2, 16, 4), {0x34, 0x12, 0x78, 0x56}})},
        {"BigEndianPartialValueKept", sound(24, 1, 100, signedValues, big, {1, 2, 3, 4, 5, 6, 7}),
         joinBytes({waveHeader(43, 1, 100, 300, 3, 24, 7), {3, 2, 1, 6, 5, 4, 7}})},
        {"BigEndianEightBitUnchanged", sound(8, 1, 100, unsignedValues, big, {1, 2, 3}),
         joinBytes({waveHeader(39, 1, 100, 100, 1, 8, 3), {1, 2, 3}})},
    };
    TempDir dir;
    RipUtil::Outputs outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = dir.file(std::string(c.name) + ".wav");
        const WaveData before = c.data;
        ASSERT_TRUE(Writers::writeWave(c.data, outputs.create(name)));
        EXPECT_EQ(readFile(name), c.expected);
        expectSameSound(c.data, before);
    }
}

TEST(WriteWave, BigEndianSoundsAcrossManyBlocks)
{
    struct Case {
        const char* name;
        int32_t bits;
        size_t byteCount;
    };
    // Sizes well past any write block, widths that do not divide a power of two.
    const Case cases[] = {
        {"SixteenBit", 16, 200002},
        {"TwentyFourBit", 24, 3 * 70001 + 2},
        {"ThirtyTwoBit", 32, 4 * 50000},
    };
    TempDir dir;
    RipUtil::Outputs outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveData data = sound(c.bits, 1, 8000, signedValues, big, counting(c.byteCount));
        const std::string name = dir.file(std::string(c.name) + ".wav");
        ASSERT_TRUE(Writers::writeWave(data, outputs.create(name)));

        const size_t width = static_cast<size_t>(c.bits / 8);
        const size_t whole = c.byteCount / width * width;
        Bytes expected = data.samples;
        for (size_t i = 0; i < whole; ++i) {
            expected[i] = data.samples[i - i % width + (width - 1 - i % width)];
        }
        const Bytes file = readFile(name);
        ASSERT_EQ(file.size(), 44 + c.byteCount);
        EXPECT_TRUE(Bytes(file.begin() + 44, file.end()) == expected);
        EXPECT_EQ(data.samples, counting(c.byteCount));
    }
}

TEST(WriteWave, AFileThatCannotBeWrittenIsReported)
{
    TempDir dir;
    const std::string input = dir.write("input.si", {'R', 'I', 'F', 'F'});
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"FolderMissing", dir.file("missing/out.wav")},
        {"NameIsTheInputFile", input},
        {"DeviceFull", "/dev/full"},
    };
    RipUtil::Outputs outputs(input);
    const WaveData data = sound(8, 1, 100, unsignedValues, little, counting(5000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Writers::writeWave(data, outputs.create(c.path, RipUtil::OutputFile::Counting::counted, RipUtil::OutputFile::Naming::whole)));
    }
    EXPECT_EQ(readFile(input), (Bytes{'R', 'I', 'F', 'F'}));
}

TEST(ConvertByteOrder, ReversesEveryWholeValue)
{
    struct Case {
        const char* name;
        int32_t bits;
        int32_t byteCount;
        ByteOrder from;
        ByteOrder to;
        Bytes samples;
        Bytes expected;
        ByteOrder recorded;
    };
    const Case cases[] = {
        {"LittleToBigSixteen", 16, 4, little, big, {1, 2, 3, 4}, {2, 1, 4, 3}, big},
        {"BigToLittleTwentyFourPartialKept", 24, 8, big, little, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 6, 5, 4, 7, 8},
         little},
        {"ThirtyTwo", 32, 8, little, big, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}, big},
        {"SameOrderUnchanged", 16, 4, big, big, {1, 2, 3, 4}, {1, 2, 3, 4}, big},
        {"EightBitUnchanged", 8, 3, little, big, {1, 2, 3}, {1, 2, 3}, big},
        {"OtherCodeCountsAsLittle", 16, 4, static_cast<ByteOrder>(7), little, {1, 2, 3, 4}, {1, 2, 3, 4}, little},
        {"OtherTargetCountsAsLittle", 16, 4, big, static_cast<ByteOrder>(0), {1, 2, 3, 4}, {2, 1, 4, 3},
         static_cast<ByteOrder>(0)},
        {"OnlyByteCountBytes", 16, 2, little, big, {1, 2, 3, 4}, {2, 1, 3, 4}, big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData data = sound(c.bits, 1, 100, signedValues, c.from, c.samples);
        data.byteCount = c.byteCount;
        Writers::convertByteOrder(data, c.to);
        EXPECT_EQ(data.samples, c.expected);
        EXPECT_EQ(data.byteOrder, c.recorded);
    }
}

TEST(ConvertSignedness, MovesValuesByHalfTheRange)
{
    struct Case {
        const char* name;
        int32_t bits;
        ByteOrder order;
        Signedness from;
        Signedness to;
        Bytes samples;
        Bytes expected;
        Signedness recorded;
    };
    const Case cases[] = {
        {"EightBitToSigned", 8, little, unsignedValues, signedValues, {0, 128, 255, 127}, {128, 0, 127, 255},
         signedValues},
        {"EightBitToUnsigned", 8, little, signedValues, unsignedValues, {0, 128, 255, 127}, {128, 0, 127, 255},
         unsignedValues},
        {"SixteenBitLittle", 16, little, signedValues, unsignedValues, {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80},
         {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00}, unsignedValues},
        {"SixteenBitBig", 16, big, unsignedValues, signedValues, {0x00, 0x00, 0x7F, 0xFF}, {0x80, 0x00, 0xFF, 0xFF},
         signedValues},
        {"TwentyFourBit", 24, little, signedValues, unsignedValues, {1, 2, 3}, {1, 2, 0x83}, unsignedValues},
        {"PartialValueKept", 16, little, signedValues, unsignedValues, {0, 0, 0}, {0, 0x80, 0}, unsignedValues},
        {"AlreadyThere", 16, little, signedValues, signedValues, {0, 0}, {0, 0}, signedValues},
        {"OtherCodeCountsAsUnsigned", 8, little, static_cast<Signedness>(0), unsignedValues, {0}, {0},
         static_cast<Signedness>(0)},
        // Half of a 12-bit range is 2048, which leaves one stored byte as it is.
        {"TwelveBitBytesStay", 12, little, signedValues, unsignedValues, {5, 200}, {5, 200}, unsignedValues},
        {"BelowOneByteUntouched", 4, little, signedValues, unsignedValues, {5}, {5}, signedValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData data = sound(c.bits, 1, 100, c.from, c.order, c.samples);
        Writers::convertSignedness(c.to, data);
        EXPECT_EQ(data.samples, c.expected);
        EXPECT_EQ(data.signedness, c.recorded);
    }
}

TEST(FadeSamples, ShortRunsFallLinearlyToTheFinalGain)
{
    struct Case {
        const char* name;
        int32_t bits;
        Signedness signedness;
        ByteOrder order;
        Bytes samples;
        int32_t first;
        int32_t end;
        double finalGain;
        Bytes expected;
    };
    const Case cases[] = {
        // Gains 1, 0.75, 0.5, 0.25, 0; -250.25 truncates toward zero.
        {"SixteenBitSigned", 16, signedValues, little, values16({1000, -1000, 1000, -1001, 1000}), 0, 5, 0.0,
         values16({1000, -750, 500, -250, 0})},
        {"SixteenBitBigEndian", 16, signedValues, big, {0x03, 0xE8, 0xFC, 0x18, 0x03, 0xE8, 0xFC, 0x17, 0x03, 0xE8},
         0, 5, 0.0, {0x03, 0xE8, 0xFD, 0x12, 0x01, 0xF4, 0xFF, 0x06, 0x00, 0x00}},
        // Around the midpoint 128: +100, -100, +72, 0, +127.
        {"EightBitUnsigned", 8, unsignedValues, little, {228, 28, 200, 128, 255}, 0, 5, 0.0,
         {228, 53, 164, 128, 128}},
        {"SixteenBitUnsigned", 16, unsignedValues, little, {0xE8, 0x83, 0x18, 0x7C, 0xE8, 0x83}, 0, 3, 0.0,
         {0xE8, 0x83, 0x0C, 0x7E, 0x00, 0x80}},
        // 72 x (1 - 0.875 x 1 / 3) is just below 51 and 36 x (1 - 0.875 x 2 / 3) just below 15;
        // dividing last matters.
        {"GainEvaluatedInOrder", 8, signedValues, little, {10, 72, 36, 40}, 0, 4, 0.125, {10, 50, 14, 5}},
        {"PartOfTheBuffer", 8, signedValues, little, {100, 100, 100, 100, 100}, 1, 4, 0.5, {100, 100, 75, 50, 100}},
        {"RunCutToTheBuffer", 8, signedValues, little, {100, 100, 100, 100, 100}, -3, 99, 0.0, {100, 75, 50, 25, 0}},
        {"SingleValueKeepsItsLevel", 8, signedValues, little, {100, 100, 100}, 1, 2, 0.0, {100, 100, 100}},
        {"EndBeforeFirst", 8, signedValues, little, {100, 100, 100}, 2, 0, 0.0, {100, 100, 100}},
        // Gains 1, 2, 3: products beyond the value's range keep their low bytes.
        {"RisingGainWrapsEightBit", 8, signedValues, little, {100, 100, 100}, 0, 3, 3.0, {100, 200, 44}},
        {"RisingGainWrapsThirtyTwoBit", 32, signedValues, little,
         {0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0x40}, 0, 3, 3.0, {0, 0, 0, 0x40, 0, 0, 0, 0x80, 0, 0, 0, 0xC0}},
        {"FallingBelowTheRangeWrapsThirtyTwoBit", 32, signedValues, little,
         {0, 0, 0, 0xC0, 0, 0, 0, 0xC0, 0, 0, 0, 0xC0}, 0, 3, 3.0, {0, 0, 0, 0xC0, 0, 0, 0, 0x80, 0, 0, 0, 0x40}},
        {"SixteenBitUnsignedBigEndian", 16, unsignedValues, big, {0x83, 0xE8, 0x7C, 0x18, 0x83, 0xE8}, 0, 3, 0.0,
         {0x83, 0xE8, 0x7E, 0x0C, 0x80, 0x00}},
        // Half of a 12-bit range leaves the stored byte as it is, so the byte is scaled as a signed one.
        {"TwelveBitUnsignedScaledAsStored", 12, unsignedValues, little, {200, 200, 200}, 0, 3, 0.0, {200, 228, 0}},
        {"NotANumberGainSilences", 8, signedValues, little, {100, 100, 100}, 0, 3, notANumber, {0, 0, 0}},
        {"WiderThanFourBytesUntouched", 40, signedValues, little, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 2, 0.0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData data = sound(c.bits, 1, 100, c.signedness, c.order, c.samples);
        Writers::fadeSamples(data, c.first, c.end, c.finalGain);
        EXPECT_EQ(data.samples, c.expected);
        EXPECT_EQ(data.signedness, c.signedness);
        EXPECT_EQ(data.byteCount, static_cast<int32_t>(c.samples.size()));
    }
}

TEST(FadeSamples, LongRunsStepDownOnceEveryPeriod)
{
    struct Case {
        const char* name;
        int32_t count;
        double finalGain;
        // Gain of value i is (scale - ceil(i / period)) / scale.
        int32_t scale;
        int32_t period;
        std::vector<int32_t> firstValues;
        int32_t lastValue;
    };
    const Case cases[] = {
        {"TwiceTheSteps", 2048, 0.0, 1024, 2, {10000, 9990, 9990, 9980, 9980}, 0},
        {"ExactlyTheSteps", 1024, 0.0, 1024, 1, {10000, 9990, 9980, 9970}, 9},
        // The slope goes on past the final gain: value 1499 gets -475 / 1024.
        {"NotAMultipleOfTheSteps", 1500, 0.0, 1024, 1, {10000, 9990, 9980}, -4638},
        {"HalfGain", 3072, 0.5, 2048, 3, {10000, 9995, 9995, 9995, 9990}, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes samples;
        for (int32_t i = 0; i < c.count; ++i) {
            appendLittle(samples, 10000, 2);
        }
        WaveData data = sound(16, 1, 100, signedValues, little, samples);
        Writers::fadeSamples(data, 0, c.count, c.finalGain);
        for (size_t i = 0; i < c.firstValues.size(); ++i) {
            EXPECT_EQ(value16At(data.samples, i), c.firstValues[i]) << "value " << i;
        }
        EXPECT_EQ(value16At(data.samples, static_cast<size_t>(c.count - 1)), c.lastValue);
        for (int32_t i = 0; i < c.count; ++i) {
            const int32_t drops = (i + c.period - 1) / c.period;
            const int32_t expected = 10000 * (c.scale - drops) / c.scale;
            ASSERT_EQ(value16At(data.samples, static_cast<size_t>(i)), expected) << "value " << i;
        }
    }
}

TEST(ExtendLoop, AppendsTheFadedLoopAndTheSilence)
{
    WaveData hundredValues = sound(8, 1, 100, unsignedValues, little, counting(100));
    struct Case {
        const char* name;
        WaveData data;
        int32_t loopStart;
        int32_t length;
        double fadeSeconds;
        double silenceSeconds;
        Bytes expected;
    };
    const Case cases[] = {
        {"SilenceOnly", hundredValues, 0, 100, 0.0, 1.0, joinBytes({counting(100), repeated(100, 128)})},
        // Around 128: +10, +20, -40 repeated for five values with gains 1, 0.75, 0.5, 0.25, 0.
        {"LoopRepeatsWhileFading", sound(8, 1, 4, unsignedValues, little, {138, 148, 88}), 0, 3, 1.25, 0.5,
         {138, 148, 88, 138, 143, 108, 130, 128, 128, 128}},
        {"LoopStartsInside", sound(8, 1, 4, unsignedValues, little, {138, 148, 88}), 1, 3, 1.25, 0.0,
         {138, 148, 88, 148, 98, 138, 118, 128}},
        {"ValuesAfterTheLengthDropped", sound(8, 1, 2, unsignedValues, little, {138, 148, 88}), 0, 2, 1.0, 0.5,
         {138, 148, 138, 128, 128}},
        {"LengthCutToTheSound", sound(8, 1, 2, unsignedValues, little, {138, 148}), -4, 50, 1.0, 0.0,
         {138, 148, 138, 128}},
        // Durations are seconds of every channel: one second at rate 2 in stereo
        // is four values, faded with gains 1, 2/3, 1/3, 0.
        {"SignedStereoSixteenBit", sound(16, 2, 2, signedValues, little, values16({1000, -2000})), 0, 2, 1.0, 1.0,
         joinBytes({values16({1000, -2000, 1000, -1333, 333, 0}), repeated(8, 0)})},
        // Half a second at 100 frames per second is 50 frames: 200 bytes of 16-bit stereo.
        {"StereoSilenceInFrames", sound(16, 2, 100, signedValues, little, values16({1000, -2000})), 0, 2, 0.0, 0.5,
         joinBytes({values16({1000, -2000}), repeated(200, 0)})},
        {"NoChannelsCountAsOne", sound(8, 0, 4, unsignedValues, little, {138}), 0, 1, 0.0, 1.0,
         {138, 128, 128, 128, 128}},
        {"BigEndianSixteenBit", sound(16, 1, 5, signedValues, big, {0x03, 0xE8, 0xF8, 0x30}), 0, 2, 1.0, 0.0,
         {0x03, 0xE8, 0xF8, 0x30, 0x03, 0xE8, 0xFA, 0x24, 0x01, 0xF4, 0xFE, 0x0C, 0x00, 0x00}},
        {"TwentyFourBit", sound(24, 1, 3, signedValues, little, {0x00, 0x00, 0x10}), 0, 1, 1.0, 0.0,
         {0x00, 0x00, 0x10, 0x00, 0x00, 0x10, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}},
        {"ThirtyTwoBit", sound(32, 1, 2, signedValues, little, {0, 0, 0, 0x40}), 0, 1, 1.0, 0.5,
         {0, 0, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"EmptyLoopRegionIsSilence", sound(8, 1, 4, unsignedValues, little, {138, 148, 88}), 3, 3, 1.0, 0.5,
         {138, 148, 88, 128, 128, 128, 128, 128, 128}},
        // Only the low byte of the unsigned midpoint 32768 is repeated.
        {"UnsignedSixteenBitSilence", sound(16, 1, 1, unsignedValues, little, {0x00, 0x80}), 0, 1, 0.0, 2.0,
         {0x00, 0x80, 0x00, 0x00, 0x00, 0x00}},
        // 0.5 s at 3 values per second is 1.5 values: one faded value and one silent byte.
        {"TailEndsInsideAValue", sound(16, 1, 3, signedValues, little, values16({1000})), 0, 1, 0.5, 0.0,
         {0xE8, 0x03, 0xE8, 0x03, 0x00}},
        {"NegativeTimesCountAsZero", sound(8, 1, 4, unsignedValues, little, {138, 148}), 0, 2, -1.0, -2.0,
         {138, 148}},
        {"NotANumberTimesCountAsZero", sound(8, 1, 2, unsignedValues, little, {138, 148}), 0, 2, notANumber, 1.0,
         {138, 148, 128, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData data = c.data;
        EXPECT_TRUE(Writers::extendLoop(c.loopStart, c.length, c.fadeSeconds, c.silenceSeconds, data));
        WaveData expected = c.data;
        expected.samples = c.expected;
        expected.byteCount = static_cast<int32_t>(c.expected.size());
        expectSameSound(data, expected);
    }
}

TEST(ExtendLoop, LongFadeRepeatsTheLoopAndStepsEveryPeriod)
{
    // 2048 faded values: the gain drops after value 0 and then every second value.
    WaveData data = sound(16, 1, 2048, signedValues, little, values16({10000, -20000, 30000}));
    ASSERT_TRUE(Writers::extendLoop(0, 3, 1.0, 0.25, data));

    const int32_t loop[] = {10000, -20000, 30000};
    ASSERT_EQ(data.byteCount, 6 + 2 * 2048 + 2 * 512);
    ASSERT_EQ(data.samples.size(), static_cast<size_t>(data.byteCount));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(value16At(data.samples, i), loop[i]);
    }
    EXPECT_EQ(value16At(data.samples, 3), 10000);
    EXPECT_EQ(value16At(data.samples, 4), -19980);
    EXPECT_EQ(value16At(data.samples, 5), 29970);
    EXPECT_EQ(value16At(data.samples, 6), 9980);
    for (int32_t k = 0; k < 2048; ++k) {
        const int32_t drops = (k + 1) / 2;
        const int32_t expected = loop[k % 3] * (1024 - drops) / 1024;
        ASSERT_EQ(value16At(data.samples, static_cast<size_t>(3 + k)), expected) << "tail value " << k;
    }
    EXPECT_EQ(Bytes(data.samples.begin() + 6 + 2 * 2048, data.samples.end()), repeated(1024, 0));
}

TEST(ExtendLoop, LeavesSoundsWithoutALoopAlone)
{
    WaveData noSamples = sound(8, 1, 100, unsignedValues, little, {});
    WaveData countZero = sound(8, 1, 100, unsignedValues, little, {1, 2, 3});
    countZero.byteCount = 0;
    struct Case {
        const char* name;
        WaveData data;
    };
    const Case cases[] = {
        {"TwelveBit", sound(12, 1, 100, unsignedValues, little, {1, 2, 3})},
        {"FourBit", sound(4, 1, 100, unsignedValues, little, {1, 2, 3})},
        {"FortyBit", sound(40, 1, 100, unsignedValues, little, {1, 2, 3, 4, 5})},
        {"NoSamples", noSamples},
        {"ByteCountZero", countZero},
        {"RateZero", sound(8, 1, 0, unsignedValues, little, {1, 2, 3})},
        {"RateNegative", sound(8, 1, -100, unsignedValues, little, {1, 2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveData data = c.data;
        EXPECT_TRUE(Writers::extendLoop(0, 3, 5.0, 1.0, data));
        expectSameSound(data, c.data);
    }
}

TEST(ExtendLoop, ATailBeyondTwoGigabytesIsRefused)
{
    struct Case {
        const char* name;
        int32_t channels;
        int32_t rate;
        double fadeSeconds;
        double silenceSeconds;
    };
    const Case cases[] = {
        // One sample byte and 2^31 - 1 more make 2^31.
        {"OneByteTooMany", 1, 2147483647, 1.0, 0.0},
        // 2^30 frames of two channels: 2^31 values, where one channel would fit.
        {"StereoCountsEveryChannel", 2, 1073741824, 1.0, 0.0},
        {"LongFade", 1, 44100, 1e9, 0.0},
        {"InfiniteSilence", 1, 100, 1.0, infinity},
        {"InfiniteFade", 1, 100, infinity, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveData before = sound(8, c.channels, c.rate, unsignedValues, little, {138});
        WaveData data = before;
        EXPECT_FALSE(Writers::extendLoop(0, 1, c.fadeSeconds, c.silenceSeconds, data));
        expectSameSound(data, before);
    }
}
