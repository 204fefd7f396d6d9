#include "builder/FlcEncoding.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

using namespace RipSupport;
using ScriptBuild::BitmapInfo;
using ScriptBuild::WaveFormat;

namespace {

// A sound, a still image and a Smacker video, each with a few data chunks.
StreamShape sound(uint32_t id)
{
    return objectStream(ObjectType::sound, id, {ScriptBuild::waveFormatPayload({}), countingBytes(8, 1), {0xEE}});
}

StreamShape stillImage(uint32_t id, uint16_t planes = 1)
{
    const BitmapInfo info{.width = 4, .height = 1, .planes = planes, .imageSize = 4};
    return objectStream(ObjectType::stillImage, id,
                        {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), countingBytes(5), {}});
}

StreamShape smacker(uint32_t id)
{
    return objectStream(ObjectType::movingPicture, id, {smackerPayload(30), countingBytes(6)});
}

} // namespace

TEST(RipDriver, ObjectsGoInAscendingSignedIdOrder)
{
    std::vector<int32_t> at;
    const Bytes file =
        fileOf({objectStream(0, 9, {{1}}), sound(3), objectStream(ObjectType::composite, 8, {{1}}), objectStream(ObjectType::warned5, 0xFFFFFFFF, {{1}}),
                stillImage(1), smacker(2)},
               &at);
    const auto ripped = rip(file);
    EXPECT_EQ(ripped->result.status, 0);
    // Object records start 8 bytes into their "MxSt".
    const std::string warnings = "WARNING: Unrecognized MxOb ID 5 for object -1 (address: " + std::to_string(at[3] + 8) +
                                 ")\nWARNING: Unrecognized MxOb ID 0 for object 9 (address: " +
                                 std::to_string(at[0] + 8) + ")\n";
    EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n" + warnings);
    EXPECT_EQ(TestSupport::readText(ripped->path("-log.txt")), std::regex_replace(warnings, std::regex("\n"), "\r\n"));
    EXPECT_EQ(ripped->outputs(), (std::vector<std::string>{"-bmp-1.bmp", "-smk-2.smk", "-wav-3.wav"}));
}

TEST(RipDriver, AFatalObjectStopsTheObjectsAfterIt)
{
    const auto ripped = rip(fileOf({sound(3), stillImage(2, 2), sound(1)}));
    EXPECT_EQ(ripped->result.status, 3);
    EXPECT_EQ(ripped->result.err, "Error: unexpected image compression\n");
    EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-wav-1.wav"});
}

TEST(RipDriver, SwitchesChooseWhatIsWritten)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> outputs;
    };
    const Case cases[] = {
        {"Defaults", {}, {"-bmp-2.bmp", "-smk-3.smk", "-wav-1.wav"}},
        {"NoWave", {"--nowave"}, {"-bmp-2.bmp", "-smk-3.smk"}},
        {"NoBmap", {"--nobmap"}, {"-smk-3.smk", "-wav-1.wav"}},
        {"NoSmacker", {"--nosmacker"}, {"-bmp-2.bmp", "-wav-1.wav"}},
        {"SmackerOnly", {"--smackeronly"}, {"-smk-3.smk"}},
        {"BmapOnly", {"--bmaponly"}, {"-bmp-2.bmp"}},
        {"WaveOnly", {"--waveonly"}, {"-wav-1.wav"}},
        {"FlcOnly", {"--flconly"}, {}},
        {"NoWaveThenWaveOnly", {"--nowave", "--waveonly"}, {"-wav-1.wav"}},
        {"Report", {"--enable_report"}, {"-bmp-2.bmp", "-report.txt", "-smk-3.smk", "-wav-1.wav"}},
    };
    const Bytes file = fileOf({sound(1), stillImage(2), smacker(3)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(file, c.options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->outputs(), c.outputs);
        // Skipped kinds leave no line anywhere.
        EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n");
    }
}

TEST(RipDriver, GifSwitchAddsOneGifPerAnimation)
{
    // Two frames each; the phoneme object's id is negative.
    const std::vector<ScriptBuild::Picture> frames{{2, 1, {1, 1}}, {2, 1, {1, 2}}};
    const std::vector<ScriptBuild::Colour> palette{{0, 0, 0}, {9, 9, 9}, {200, 100, 0}};
    const Bytes file = fileOf({sound(1), stillImage(2), smacker(3),
                               objectStream(ObjectType::movingPicture, 7, ScriptBuild::animationMedia(true, palette, frames)),
                               objectStream(ObjectType::movingPicture, 0xFFFFFFF4,
                                            ScriptBuild::animationMedia(false, palette, frames))});
    const std::vector<std::string> others{"-bmp-2.bmp", "-smk-3.smk", "-wav-1.wav"};
    const std::vector<std::string> gifs{"-flc-7.gif", "-phoneme--12.gif"};
    const std::vector<std::string> flcSeries{"-flc-7-1.bmp", "-flc-7-2.bmp"};
    const std::vector<std::string> phonemeSeries{"-phoneme--12-1.bmp", "-phoneme--12-2.bmp"};
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::vector<std::string>> outputs;
    };
    const Case cases[] = {
        {"Defaults", {}, {others}},
        {"GifAlone", {"--gif"}, {others, gifs}},
        {"GifAndFlcSeries", {"--gif", "--enable_partial_flc"}, {others, gifs, flcSeries}},
        {"PhonemeSeriesAndGif", {"--enable_partial_phoneme", "--gif"}, {others, gifs, phonemeSeries}},
        {"BothSeriesNoGif", {"--enable_partial_flc", "--enable_partial_phoneme"}, {others, flcSeries, phonemeSeries}},
        {"FlcOnlyThenGif", {"--flconly", "--gif"}, {gifs, flcSeries}},
        {"GifThenFlcOnly", {"--gif", "--flconly"}, {gifs, flcSeries}},
        {"GifThenSmackerOnly", {"--gif", "--smackeronly"}, {{"-smk-3.smk"}, gifs}},
        {"GifThenWaveOnly", {"--gif", "--waveonly"}, {{"-wav-1.wav"}, gifs}},
        // The video stays a video: it never becomes an animation's GIF.
        {"NoSmacker", {"--nosmacker", "--gif"}, {{"-bmp-2.bmp", "-wav-1.wav"}, gifs}},
        {"Misspelt", {"--GIF", "-gif", "--gif=1", "gif"}, {others}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(file, c.options);
        EXPECT_EQ(ripped->result.status, 0);
        std::vector<std::string> expected;
        for (const auto& group : c.outputs) {
            expected.insert(expected.end(), group.begin(), group.end());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ripped->outputs(), expected);
        EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n");
    }
}

TEST(RipDriver, ChildObjectsAreExtractedLikeTopLevelOnes)
{
    ObjectShape parent{.typeId = typeCode(ObjectType::composite), .name = "parent", .objectId = 10};
    parent.children.push_back(ObjectShape{.typeId = typeCode(ObjectType::quiet9), .name = "middle", .objectId = 11});
    parent.children[0].children.push_back(ObjectShape{.typeId = typeCode(ObjectType::sound), .name = "voice", .objectId = 12, .filename = "v"});
    const auto ripped =
        rip(fileOf({StreamShape{parent, dataChunks(12, {ScriptBuild::waveFormatPayload({}), {7, 8}, {}})}}));
    EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-wav-12.wav"});
    EXPECT_EQ(ripped->read("-wav-12.wav"), ScriptBuild::waveFile({}, {7, 8}));
}

TEST(RipDriver, TheObjectMetLaterDecidesAndTakesEveryChunk)
{
    StreamShape image = stillImage(5);
    StreamShape voice = objectStream(ObjectType::sound, 5, {{9, 9}, {3}});
    const auto ripped = rip(fileOf({image, voice}));
    EXPECT_EQ(ripped->result.status, 0);
    // In file order the first chunk is the image header (read as the sound's
    // format: 0 channels, 0 per second, 0 bits); every chunk but it and the
    // last carries samples.
    Bytes samples = countingBytes(5);
    samples.push_back(9);
    samples.push_back(9);
    EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-wav-5.wav"});
    const Bytes wave = ripped->read("-wav-5.wav");
    ASSERT_EQ(wave.size(), 44u + samples.size());
    EXPECT_EQ(Bytes(wave.begin() + 44, wave.end()), samples);
}

TEST(RipDriver, OddObjectsAndOrphanChunks)
{
    struct Case {
        const char* name;
        std::vector<StreamShape> streams;
        std::string console;
    };
    StreamShape orphan{ObjectShape{.typeId = typeCode(ObjectType::sound), .objectId = 1, .filename = "x"}, dataChunks(42, {{1}, {2}, {3}})};
    const Case cases[] = {
        {"SilentTypes",
         {objectStream(ObjectType::quiet6, 1, {{1}}), objectStream(ObjectType::composite, 2, {{1}}), objectStream(ObjectType::quiet8, 3, {{1}}), objectStream(ObjectType::quiet9, 4, {{1}}),
          objectStream(ObjectType::quiet11, 5, {{1}})},
         ""},
        {"NoDataChunks", {objectStream(ObjectType::sound, 1, {}), objectStream(ObjectType::warned5, 2, {})}, ""},
        {"ChunksWithoutObject", {orphan}, "WARNING: Missing MxOb for object 42\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(fileOf(c.streams));
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n" + c.console);
        EXPECT_TRUE(ripped->outputs().empty());
    }
}

TEST(RipDriver, ReportIsWrittenEvenWithNothingToExtract)
{
    const auto ripped = rip(fileOf({}), {"--enable_report"});
    EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-report.txt"});
    EXPECT_EQ(TestSupport::readText(ripped->path("-report.txt")).rfind("RIFF/OMNI: length ", 0), 0u);
}

TEST(RipDriver, NoLogKeepsTheLogFileAwayButNotTheConsoleLines)
{
    const auto ripped = rip(fileOf({objectStream(ObjectType::warned5, 2, {{1}})}), {"--nolog"});
    EXPECT_FALSE(ripped->has("-log.txt"));
    EXPECT_NE(ripped->result.out.find("WARNING: Unrecognized MxOb ID 5 for object 2"), std::string::npos);
}

TEST(RipDriver, AReportThatCannotBeWrittenIsAnErrorLineAndTheRipGoesOn)
{
    TestSupport::TempDir dir;
    const std::string input = dir.write("in.si", fileOf({stillImage(2)}));
    const std::string base = dir.file("missing/out");
    const auto result = TestSupport::runTarnex({input, "-o", base, "--enable_report"});
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(result.err, "Error: output files not written: 2\n");
    // The log file cannot be made either, so the lines reach the console alone.
    EXPECT_EQ(withoutElapsed(result.out), "Input file: in.si\nERROR: Could not write file " + base +
                                              "-report.txt\nERROR: Could not write file " + base + "-bmp-2.bmp\n");
}
