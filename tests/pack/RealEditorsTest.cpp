// Media written by real tools (ffmpeg, Pillow) put back into a script file:
// what they write beyond the bare formats (metadata chunks, the extensible
// wave format, their own headers and tables) must not stop the readers, and
// the same tools must find in the re-extracted files what they wrote.
#if !defined(_WIN32)

#include "tests/ChildProcess.h"
#include "tests/pack/PackSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace PackSupport;

namespace {

constexpr std::chrono::milliseconds limit{60000};
const std::string python = "/usr/bin/python3";

bool haveFfmpeg()
{
    return std::filesystem::exists("/usr/bin/ffmpeg");
}

bool havePillow()
{
    return std::filesystem::exists(python) && TestSupport::runProcess(python, {"-c", "import PIL"}, limit).status == 0;
}

// A file of one sound (5 chunks) and one still image (4 chunks).
Bytes twoObjectFile()
{
    const ScriptBuild::BitmapInfo info{.width = 4, .height = 2, .imageSize = 8};
    return ScriptBuild::ScriptBuilder::scriptFile({
        objectStream(ObjectType::sound, 1, {ScriptBuild::waveFormatPayload({}), countingBytes(700), countingBytes(700), countingBytes(300), {}}),
        objectStream(ObjectType::stillImage, 2, {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), countingBytes(5), countingBytes(4), {}}),
    });
}

} // namespace

TEST(RealEditors, FfmpegSoundsReadBackAsFfmpegDecodesThem)
{
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "no ffmpeg";
    }
    struct Case {
        const char* name;
        std::vector<std::string> encoding;
    };
    const Case cases[] = {
        {"Stereo16", {"-ac", "2", "-c:a", "pcm_s16le"}},
        // More than two channels: the extensible format.
        {"SixChannels16", {"-ac", "6", "-c:a", "pcm_s16le"}},
        {"Mono8", {"-ac", "1", "-c:a", "pcm_u8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestSupport::TempDir dir;
        const std::string wav = dir.file("edited.wav");
        std::vector<std::string> args{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=0.3",
                                      "-metadata", "title=edited"};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        args.push_back(wav);
        ASSERT_EQ(TestSupport::runProcess("/usr/bin/ffmpeg", args, limit).status, 0);

        const Rebuilt rebuilt = rebuild(twoObjectFile(), {replacement(1, TestSupport::readFile(wav), "edited.wav")});
        ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned) << (rebuilt.refusals.empty() ? "" : rebuilt.refusals[0]);
        const auto ripped = ripWhole(rebuilt.bytes);
        // ffmpeg decodes both to the same raw samples at the same rate and channel count.
        const auto decoded = [&](const std::string& file) {
            const std::string raw = dir.file("decoded.raw");
            const auto run = TestSupport::runProcess(
                "/usr/bin/ffmpeg", {"-v", "error", "-y", "-i", file, "-f", "s16le", "-ar", "22050", raw}, limit);
            EXPECT_EQ(run.status, 0) << run.err;
            const auto probe = TestSupport::runProcess(
                "/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=channels,sample_rate,bits_per_sample", "-of",
                                     "compact", file},
                limit);
            return std::make_pair(TestSupport::readFile(raw), probe.out);
        };
        const auto original = decoded(wav);
        const auto extracted = decoded(ripped->path("-wav-1.wav"));
        EXPECT_FALSE(original.first.empty());
        EXPECT_EQ(extracted.first, original.first);
        EXPECT_EQ(extracted.second, original.second);
    }
}

TEST(RealEditors, PillowAndFfmpegPicturesReadBackAsPillowDecodesThem)
{
    if (!havePillow()) {
        GTEST_SKIP() << "no Pillow";
    }
    const TestSupport::TempDir dir;
    // A 13 x 7 picture of 16 colours (Pillow), and the same as ffmpeg writes an 8-bit BMP of it.
    const std::string pillowBmp = dir.file("pillow.bmp");
    const std::string make =
        "from PIL import Image\n"
        "import sys\n"
        "im = Image.new('P', (13, 7))\n"
        "im.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 8, i * 3)])\n"
        "im.putdata([(x * 7 + y * 3) % 16 for y in range(7) for x in range(13)])\n"
        "im.save(sys.argv[1])\n";
    ASSERT_EQ(TestSupport::runProcess(python, {"-c", make, pillowBmp}, limit).status, 0);
    std::vector<std::string> pictures{pillowBmp};
    if (haveFfmpeg()) {
        const std::string ffmpegBmp = dir.file("ffmpeg.bmp");
        ASSERT_EQ(TestSupport::runProcess("/usr/bin/ffmpeg", {"-v", "error", "-i", pillowBmp, "-pix_fmt", "pal8", ffmpegBmp}, limit)
                      .status,
                  0);
        pictures.push_back(ffmpegBmp);
    }
    // Pillow's reading of both files: size, and the colour of every pixel.
    const std::string same =
        "from PIL import Image\n"
        "import sys\n"
        "a, b = (Image.open(p).convert('RGB') for p in sys.argv[1:3])\n"
        "sys.exit(0 if a.size == b.size and list(a.getdata()) == list(b.getdata()) else 1)\n";
    for (const std::string& picture : pictures) {
        SCOPED_TRACE(picture);
        const Rebuilt rebuilt = rebuild(twoObjectFile(), {replacement(2, TestSupport::readFile(picture), "edited.bmp")});
        ASSERT_EQ(rebuilt.status, Pack::PlanStatus::planned) << (rebuilt.refusals.empty() ? "" : rebuilt.refusals[0]);
        const auto ripped = ripWhole(rebuilt.bytes);
        const auto compared = TestSupport::runProcess(python, {"-c", same, picture, ripped->path("-bmp-2.bmp")}, limit);
        EXPECT_EQ(compared.status, 0) << compared.err;
    }
}

#endif
