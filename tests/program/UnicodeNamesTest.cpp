// Names of files outside ASCII, given to the program as a user types them, in
// a process of its own: on Windows the arguments come as UTF-16 and every
// path is made from them without the ANSI code page, which holds none of
// these names.
#include "files/FilePath.h"
#include "tests/ChildProcess.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace RipSupport;

namespace {

// A sound (id 1) and a picture (id 2).
Bytes soundAndPicture()
{
    const ScriptBuild::BitmapInfo info{.width = 8, .height = 4, .imageSize = 0};
    return fileOf({objectStream(ObjectType::sound, 1,
                                {ScriptBuild::waveFormatPayload({}), countingBytes(3000, 5), {}}),
                   objectStream(ObjectType::stillImage, 2,
                                {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()),
                                 countingBytes(32, 9), {}})});
}

TestSupport::ProcessRun runProgram(const std::vector<std::string>& arguments)
{
    return TestSupport::runProcess(TARNEX_BINARY, arguments, std::chrono::seconds(60));
}

// The files of `folder` whose names start with `base` + "-", by what follows.
std::map<std::string, Bytes> outputsOf(const std::filesystem::path& folder, const std::string& base)
{
    std::map<std::string, Bytes> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = RipUtil::pathText(entry.path().filename());
        if (name.starts_with(base + "-")) {
            found[name.substr(base.size() + 1)] = TestSupport::readFile(RipUtil::pathText(entry.path()));
        }
    }
    return found;
}

} // namespace

// Inputs, output folders and output bases named in Latin, Polish and CJK
// letters give the files a plain name gives, under those names.
TEST(UnicodeNames, NamesOutsideAsciiExtract)
{
    struct Case {
        const char* name;
        std::string input;  // in the test's folder
        std::string folder; // of the outputs, made first; empty: the test's folder
        std::string base;   // the outputs' names before "-wav-1.wav" and the like
    };
    const Case cases[] = {
        {"AccentedInput", "café.si", "", "café"},
        {"PolishInput", "żółw.si", "", "żółw"},
        {"CjkInput", "漢字.si", "", "漢字"},
        {"PolishBaseInACjkFolder", "żółw.si", "出力", "żółw"},
        {"CjkBaseInAnAccentedFolder", "漢字.si", "café", "漢字"},
    };
    const Bytes file = soundAndPicture();
    TestSupport::TempDir plain;
    const std::string plainInput = plain.write("plain.si", file);
    const TestSupport::ProcessRun reference = runProgram({plainInput, "-o", plain.file("plain")});
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::map<std::string, Bytes> expected = outputsOf(plain.path(), "plain");
    // The sound, the picture and the log, whose lines name no file.
    ASSERT_EQ(expected.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string input = dir.write(c.input, file);
        const std::filesystem::path folder = dir.path() / RipUtil::filePath(c.folder);
        std::filesystem::create_directories(folder);
        const TestSupport::ProcessRun run =
            runProgram({input, "-o", RipUtil::pathText(folder / RipUtil::filePath(c.base))});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Input file: " + c.input);
        EXPECT_EQ(outputsOf(folder, c.base), expected);
        EXPECT_EQ(TestSupport::readFile(input), file);
    }
}

// An input whose name is also one of the run's outputs ("ż-wav-1.wav" with
// the base "ż") is never replaced, however its name is spelt: that output
// fails, and with it the run, which says so.
TEST(UnicodeNames, TheInputIsNeverReplacedWhateverItsSpelling)
{
    struct Case {
        const char* name;
        std::string input; // the input's path from the test's folder
    };
    const Case cases[] = {
        {"AsWritten", "ż-wav-1.wav"},
        {"ThroughTheCurrentFolder", "./ż-wav-1.wav"},
        {"DoubledSlash", ".//ż-wav-1.wav"},
#if defined(_WIN32)
        // One file, many spellings: letter case and either slash.
        {"UpperCase", "Ż-WAV-1.WAV"},
        {"Backslashes", ".\\ż-wav-1.wav"},
        {"MixedCaseAndSlashes", ".\\./Ż-Wav-1.wAV"},
#endif
    };
    const Bytes file = soundAndPicture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        dir.write("ż-wav-1.wav", file);
        const std::string input = RipUtil::pathText(dir.path()) + "/" + c.input;
        const TestSupport::ProcessRun run = runProgram({input, "-o", dir.file("ż")});
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, "Error: error writing to file\n");
        EXPECT_EQ(TestSupport::readFile(dir.file("ż-wav-1.wav")), file);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"ż-log.txt", "ż-wav-1.wav"}));
    }
}

// The manifest names the input as the system gives the name: UTF-8 as it is,
// never taken byte by byte as Latin-1 (that is for the texts inside the
// file). A name that is not UTF-8, which only POSIX systems allow, still
// gives valid JSON: each stretch of bytes that starts no valid sequence, or
// breaks off one, becomes one U+FFFD, as Python's "replace" decoding does.
TEST(UnicodeNames, TheManifestNamesTheInputAsTheSystemGivesIt)
{
    struct Case {
        const char* name;
        std::string input;
        std::string shown; // as the manifest's "input" holds it, byte for byte
    };
    const std::string replacement = "\xef\xbf\xbd";
    const Case cases[] = {
        {"Cjk", "漢字.si", "漢字.si"},
        {"Accented", "café.si", "café.si"},
        {"Polish", "żółw.si", "żółw.si"},
#if !defined(_WIN32)
        {"Latin1Byte", "caf\xe9.si", "caf" + replacement + ".si"},
        {"ByteThatStartsNothing", "\xff.si", replacement + ".si"},
        {"SequenceBrokenOff", "\xe6\xbc.si", replacement + ".si"},
        {"OverlongSlash", "\xc0\xaf.si", replacement + replacement + ".si"},
        {"EncodedSurrogate", "\xed\xa0\x80.si", replacement + replacement + replacement + ".si"},
#endif
    };
    const Bytes file = soundAndPicture();
    TestSupport::TempDir dir;
    std::vector<std::string> pairs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.write(c.input, file);
        const std::string base = dir.file(std::string(c.name));
        const TestSupport::ProcessRun run = runProgram({input, "-o", base, "--manifest"});
        EXPECT_EQ(run.status, 0);
        const std::string manifest = TestSupport::readText(base + "-objects.json");
        EXPECT_EQ(manifest.substr(0, manifest.find(",\n")), "{\n  \"input\": \"" + c.shown + "\"");
        pairs.insert(pairs.end(), {base + "-objects.json", c.input});
    }
#if !defined(_WIN32)
    // Python reads every manifest strictly as UTF-8 JSON and finds the name it
    // would make of the same bytes.
    const std::string script = dir.file("read.py");
    std::ofstream(script) << "import json, os, sys\n"
                             "for manifest, name in zip(sys.argv[1::2], sys.argv[2::2]):\n"
                             "    with open(manifest, encoding='utf-8', errors='strict') as f:\n"
                             "        shown = json.load(f)['input']\n"
                             "    print(shown == os.fsencode(name).decode('utf-8', 'replace'))\n";
    pairs.insert(pairs.begin(), script);
    const TestSupport::ProcessRun python = TestSupport::runProcess(TARNEX_PYTHON, pairs, std::chrono::seconds(60));
    EXPECT_EQ(python.status, 0) << python.err;
    std::string expected;
    for (size_t i = 0; i < std::size(cases); ++i) {
        expected += "True\n";
    }
    EXPECT_EQ(python.out, expected);
#endif
}
