#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace RipSupport;

namespace {

// Three Smacker videos: nothing in them to warn about.
Bytes threeVideos()
{
    return fileOf({streamOf(leafObject(ObjectType::movingPicture, 1, "a"), {smackerPayload(30)}),
                   streamOf(leafObject(ObjectType::movingPicture, 2, "b"), {smackerPayload(30)}),
                   streamOf(leafObject(ObjectType::movingPicture, 3, "c"), {smackerPayload(30)})});
}

} // namespace

// Every argument after the input that nothing reads is named on standard
// error before anything else, with a hint where one helps; what the run
// prints, writes and returns stays as it was.
TEST(CompatibleForm, ArgumentsThatNothingReadsAreNamedFirst)
{
    struct Case {
        const char* name;
        // After the input path.
        std::vector<std::string> options;
        std::string err;
    };
    const Case cases[] = {
        {"NearMiss", {"--wavonly"}, "Warning: ignored argument: --wavonly (did you mean --waveonly?)\n"},
        {"NearMissOfAFrameOption", {"--output", "x"},
         "Warning: ignored argument: --output (did you mean -output?)\nWarning: ignored argument: x\n"},
        {"SecondInput", {"other.si"},
         "Warning: ignored argument: other.si (the old form reads one input; tarnex extract takes several)\n"},
        {"ValueOptionLast", {"-o"}, "Warning: ignored argument: -o (-o needs a value)\n"},
        {"IgnoredOptionLast", {"--nowave", "-e"}, "Warning: ignored argument: -e (-e needs a value)\n"},
        {"NothingClose", {"--bogus", "-q"}, "Warning: ignored argument: --bogus\nWarning: ignored argument: -q\n"},
        {"HelpAfterTheInput", {"--help"}, "Warning: ignored argument: --help\n"},
        {"BytesEscaped", {"caf\xc3\xa9\\"}, "Warning: ignored argument: caf\\xc3\\xa9\\\\\n"},
        {"EverythingRead", {"-o", "out", "-e", "5", "--ripdata", "--id", "1..3", "--nosmacker", "--max-messages", "9"},
         ""},
        // The last argument is never an option's name, so nothing reads it.
        {"ValueOptionAlone", {"--gif", "-lf"}, "Warning: ignored argument: -lf (-lf needs a value)\n"},
        {"ValueOfAFrameOption", {"-o", "--nowave", "x"}, "Warning: ignored argument: x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        dir.write("in.si", threeVideos());
        dir.write("other.si", threeVideos());
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        std::vector<std::string> args{"in.si"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const TestSupport::RunResult result = TestSupport::runTarnex(args);
        std::filesystem::current_path(previous);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(result.out.starts_with("Input file: in.si\n"));
    }
}

// Files that could not be written make the run fail with status 6 and a last
// line that counts them, also those whose lines the message limit held back.
TEST(CompatibleForm, FilesNotWrittenAreCountedLast)
{
    TestSupport::TempDir dir;
    const std::string input = dir.write("in.si", threeVideos());
    for (const char* id : {"1", "3"}) {
        std::filesystem::create_directory(dir.file(std::string("out-smk-") + id + ".smk"));
    }
    const auto result = TestSupport::runTarnex({input, "-o", dir.file("out"), "--max-messages", "1"});
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(withoutElapsed(result.out), "Input file: in.si\nERROR: Could not write file " + dir.file("out-smk-1.smk") +
                                              "\nWARNING: 1 more messages not shown\n");
    EXPECT_EQ(result.err, "Error: output files not written: 2\n");
    EXPECT_EQ(TestSupport::readFile(dir.file("out-smk-2.smk")), smackerPayload(30));

    // A sound that cannot be written still ends the run, with nothing added.
    TestSupport::TempDir soundDir;
    const std::string soundInput = soundDir.write(
        "in.si", fileOf({streamOf(leafObject(ObjectType::sound, 1, "s"), {ScriptBuild::waveFormatPayload({}), {1}, {}})}));
    const auto sound = TestSupport::runTarnex({soundInput, "-o", soundDir.file("missing/out")});
    EXPECT_EQ(sound.status, 3);
    EXPECT_EQ(sound.err, "Error: error writing to file\n");
}
