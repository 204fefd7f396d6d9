#include "tests/GifReader.h"
#include "tests/RipSupport.h"
#include "tools/samples/SampleScripts.h"

#include <gtest/gtest.h>

using namespace RipSupport;

TEST(SampleScripts, CommittedDemoIsWhatTheToolWrites)
{
    // Any change to the bytes demoScript() returns fails here until samples/demo.si is written
    // anew.
    EXPECT_EQ(TestSupport::readFile(std::string(TARNEX_SOURCE_DIR) + "/samples/demo.si"), Samples::demoScript());
}

TEST(SampleScripts, DemoExtractsToTheSynthesisedMedia)
{
    const auto ripped = rip(Samples::demoScript(), {"--enable_partial_flc", "--enable_partial_phoneme", "--gif"});
    EXPECT_EQ(ripped->result.status, 0);
    std::vector<std::string> expected{"-bmp-12.bmp", "-bmp-4.bmp",  "-bmp-5.bmp", "-flc-7.gif", "-phoneme-8.gif",
                                      "-smk-6.smk",  "-wav-1.wav", "-wav-11.wav", "-wav-2.wav", "-wav-3.wav"};
    for (int frame = 1; frame <= 6; ++frame) {
        expected.push_back("-flc-7-" + std::to_string(frame) + ".bmp");
    }
    for (int frame = 1; frame <= 8; ++frame) {
        expected.push_back("-phoneme-8-" + std::to_string(frame) + ".bmp");
    }
    // The names are compared as a whole vector, so order matters and an unexpected extra file
    // fails too. Plain string order puts -flc-7-1.bmp before -flc-7.gif, since '-' sorts before
    // '.'.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ripped->outputs(), expected);
    EXPECT_EQ(TestSupport::readText(ripped->path("-log.txt")), "");

    const ScriptBuild::WaveFormat mono8{.channels = 1, .sampleRate = 11025, .bitsPerSample = 8};
    EXPECT_EQ(ripped->read("-wav-1.wav"), ScriptBuild::waveFile(mono8, Samples::monoTones(11025, 1.0, {262, 330, 392})));
    EXPECT_EQ(ripped->read("-wav-2.wav"),
              ScriptBuild::waveFile({.channels = 2, .sampleRate = 22050, .bitsPerSample = 16},
                                    Samples::stereoTones(22050, 1.0, 330, 495)));
    EXPECT_EQ(ripped->read("-wav-11.wav"), ScriptBuild::waveFile(mono8, Samples::monoTones(11025, 0.5, {523})));
    // The width 37 is no multiple of four, so its BMP rows carry 3 pad bytes; rows of 64 and 16
    // carry none.
    for (const auto& [suffix, width, height] :
         {std::tuple{"-bmp-4.bmp", 64, 48}, std::tuple{"-bmp-5.bmp", 37, 23}, std::tuple{"-bmp-12.bmp", 16, 16}}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(ripped->read(suffix), ScriptBuild::bmpFile(width, height, Samples::testCardColours(),
                                                             Samples::testCard(width, height)));
    }
    EXPECT_EQ(ripped->read("-smk-6.smk"), Samples::smackerStandIn(20000, 6));
    const Samples::DemoMedia media = Samples::demoMedia();
    for (const Samples::DemoAnimation& animation : media.animations) {
        for (size_t frame = 0; frame < animation.frames.size(); ++frame) {
            // File names count frames from 1, the vector from 0: frames[0] of animation 7 is
            // -flc-7-1.bmp.
            const std::string suffix = std::string(animation.flc ? "-flc-" : "-phoneme-") +
                                       std::to_string(animation.id) + "-" + std::to_string(frame + 1) + ".bmp";
            SCOPED_TRACE(suffix);
            const ScriptBuild::Picture& picture = animation.frames[frame];
            EXPECT_EQ(ripped->read(suffix),
                      ScriptBuild::bmpFile(picture.width, picture.height, media.colours, picture.cells));
        }
    }
    // The square at 80 ms a frame, the face at 125 ms, rounded to 130.
    for (const auto& [animation, suffix, delay] : {std::tuple{media.animations[0], "-flc-7.gif", 8},
                                                   std::tuple{media.animations[1], "-phoneme-8.gif", 13}}) {
        SCOPED_TRACE(suffix);
        TestSupport::GifSeen gif;
        ASSERT_NO_THROW(gif = TestSupport::decodeGif(ripped->read(suffix)));
        // Stops the test on a wrong count, because the loop below indexes both vectors with the
        // same number.
        ASSERT_EQ(gif.frames.size(), animation.frames.size());
        for (size_t frame = 0; frame < gif.frames.size(); ++frame) {
            // A GIF frame may hold just the rectangle that changed, so the comparison is with the
            // whole screen as it stands after that frame.
            EXPECT_EQ(gif.frames[frame].screen, animation.frames[frame].cells) << frame;
            EXPECT_EQ(gif.frames[frame].delay, delay);
        }
    }
}

TEST(SampleScripts, BenchmarkFilesParseWithoutComplaint)
{
    struct Case {
        const char* name;
        Bytes file;
        bool someOutputs;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"Mixed", Samples::mixedScript(4 << 20), true},
        {"ManyObjects", Samples::manyObjectsScript(30), true},
        {"ManyChunks", Samples::manyChunksScript(1000), true},
        // Only object records: nothing to extract.
        {"Deep", Samples::deepScript(255, 2), false},
        {"Animations", Samples::animationsScript(5, 64, 48), true, {"--enable_partial_flc", "--enable_partial_phoneme"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(c.file, c.options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(TestSupport::readText(ripped->path("-log.txt")), "");
        // Checked in both directions: Deep must leave no file at all, the others at least one.
        EXPECT_EQ(!ripped->outputs().empty(), c.someOutputs);
    }
    // The loop above is content with one output; here each of the 30 objects has to be accounted
    // for.
    EXPECT_EQ(rip(Samples::manyObjectsScript(30))->outputs().size(), 30u);
}
