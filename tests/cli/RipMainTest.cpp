#include "files/Exceptions.h"
#include "cli/RipMain.h"

#include "files/System.h"
#include "cli/Commands.h"
#include "run/RunConfig.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>

using namespace RipUtil;
using TestSupport::runTarnex;
using TestSupport::TempDir;

namespace {

const char* const usageText =
    "Extremely primitive Lego Island resource extractor\n"
    "Only supports sounds, videos, and certain 2D graphics. FLC and phoneme ripping\n"
    "is unfinished and should be left disabled due to freezing/crashing issues\n"
    "\n"
    "Usage: tarnex <infile> [parameters]\n"
    "infile is a Lego Island script (.si) file\n"
    "Parameters: \n"
    "\t-o <outfile>\t\t\tSet output base directory/filename\n"
    "\n"
    "\t--nolog\t\t\t\tDisable logging\n"
    "\t--enable_report\t\t\tEnable chunk info logging\n"
    "\n"
    "\t--nosmacker\t\t\tDisable Smacker video ripping\n"
    "\t--nobmap\t\t\tDisable BMP ripping\n"
    "\t--nowave\t\t\tDisable RIFF WAVE ripping\n"
    "\n"
    "\t--smackeronly\n"
    "\t--bmaponly\n"
    "\t--waveonly\t\t\tEnable only one kind of ripping\n"
    "\n"
    "\t--enable_partial_flc\t\tEnable unfinished and broken FLC\n"
    "\t\t\t\t\tgraphic ripping\n"
    "\t--enable_partial_phoneme\tEnable unfinished and broken phoneme\n"
    "\t\t\t\t\t(face texture) ripping\n"
    "\n"
    "\t--force_wave_loop\t\tLoop all WAVEs beginning to end (only\n"
    "\t\t\t\t\tuseful for certain music tracks\n"
    "\t\t\t\t\tdesigned to loop this way)\n"
    "\t-loopfadelen <len>\t\tSet loop fade time (secs)\n"
    "\t-loopfadesil <len>\t\tSet post-fade silence (secs)\n";

// The smallest file the script module recognises: the RIFF head, "OMNI" and an
// empty "MxHd" chunk.
const TestSupport::Bytes minimalScript = {'R', 'I', 'F', 'F', 12, 0, 0, 0, 'O', 'M', 'N', 'I',
                                          'M', 'x', 'H', 'd', 0,  0, 0, 0};

const std::regex elapsedLine("Time elapsed: [0-9.e+-]+ secs\n");

// A module that recognises every file and fails in its rip in a chosen way.
class FailingModule : public RipModule {
public:
    explicit FailingModule(int how) : how_(how) {}
    bool recognise(RipInput&, const RunConfig&, RunContext&) override { return true; }
    void rip(RipInput&, const std::string&, const RunConfig&, RunContext&) override
    {
        switch (how_) {
        case 0: throw DefaultException("error writing to file");
        case 1: throw FileOpenException("gone.si");
        default: throw 42;
        }
    }

private:
    int how_;
};

template <int How>
ModuleList failingModules()
{
    ModuleList modules;
    modules.push_back(std::make_unique<FailingModule>(How));
    return modules;
}

ModuleList noModules()
{
    return {};
}

// Runs the body with the working directory set to `dir`.
template <typename Body>
void inDirectory(const std::filesystem::path& dir, Body body)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    body();
    std::filesystem::current_path(previous);
}

} // namespace

TEST(EntryPoint, NoArgumentsPrintsTheUsageAndReturnsOne)
{
    const auto result = runTarnex({});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, usageText);
    EXPECT_EQ(result.err, "");
}

TEST(EntryPoint, HelpOrVersionAloneIsAnsweredUnlessSuchAFileExists)
{
    // The commands come first, then the old form's usage.
    const std::string help = RipUtil::commandsList() + "\n\"tarnex help COMMAND\" shows a command's options.\n\n" +
                             std::string(usageText) +
                             "\n"
                             "Further parameters:\n"
                             "\t--help, -h\t\t\tShow this text (as the only argument)\n"
                             "\t--version\t\t\tShow the version (as the only argument)\n"
                             "\t--max-output SIZE\t\tStop before the files written pass SIZE\n"
                             "\t\t\t\t\tbytes in all (K, M, G: 2^10, 2^20, 2^30;\n"
                             "\t\t\t\t\tdefault 16G)\n"
                             "\t--max-messages N\t\tShow and log at most N ERROR and WARNING\n"
                             "\t\t\t\t\tlines, then count the rest (default 10000)\n"
                             "\t--flconly\t\t\tEnable only FLC graphic ripping\n"
                             "\t--list\t\t\t\tList the objects instead of ripping\n"
                             "\t--manifest\t\t\tAlso write <out>-objects.json, every\n"
                             "\t\t\t\t\tobject and the files written for it\n"
                             "\t--html\t\t\t\tAlso write <out>-index.html, a page that\n"
                             "\t\t\t\t\tshows every object and plays its files\n"
                             "\t--id LIST\t\t\tRip only these object ids: ids and\n"
                             "\t\t\t\t\tranges a..b, separated by commas\n"
                             "\t--name PATTERN\t\t\tRip only objects whose name matches\n"
                             "\t\t\t\t\t(* ? [...], letters in any case)\n"
                             "\t--names\t\t\t\tPut object names in output names\n"
                             "\t--raw\t\t\t\tKeep objects of unknown types and\n"
                             "\t\t\t\t\tchunks without an object as .bin\n"
                             "\t--gif\t\t\t\tWrite every FLC and phoneme animation\n"
                             "\t\t\t\t\tas one looping animated GIF\n"
                             "\t--salvage\t\t\tExtract what a file cut short or with\n"
                             "\t\t\t\t\tbytes appended holds\n";
    struct Case {
        const char* argument;
        std::string out;
    };
    const Case cases[] = {
        {"--help", help},
        {"-h", help},
        {"--version", "tarnex 1.0.0\n"},
    };
    TempDir dir;
    inDirectory(dir.path(), [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.argument);
            const auto result = runTarnex({c.argument});
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, "");

            // Not alone: the argument is an input path like any other.
            const auto withMore = runTarnex({c.argument, "x"});
            EXPECT_EQ(withMore.status, 4);
            EXPECT_EQ(withMore.out, "");

            // A file of that name is extracted instead.
            dir.write(c.argument, {'x'});
            const auto asFile = runTarnex({c.argument});
            std::filesystem::remove(c.argument);
            EXPECT_EQ(asFile.status, 0);
            EXPECT_TRUE(std::regex_match(asFile.out,
                                         std::regex("No module could recognize this file: no output\n"
                                                    "Time elapsed: [0-9.e+-]+ secs\n")))
                << asFile.out;
        }
    });
}

// The name is quoted with its bytes outside printable ASCII escaped, so a
// name cannot drive the terminal or break the line.
TEST(EntryPoint, MissingInputIsStatusFour)
{
    struct Case {
        const char* name;
        std::string input;
        std::string shown;
    };
    const Case cases[] = {
        {"Plain", "nothing.si", "nothing.si"},
        {"ControlBytes", "a\nb\x1b[2J.si", "a\\x0ab\\x1b[2J.si"},
        // A backslash is doubled where it is a byte like any other, kept where it separates folders.
        {"BackslashAndUtf8", "c\\\xe6\xbc\xa2.si",
         std::string(RipUtil::System::dosPaths() ? "c\\" : "c\\\\") + "\\xe6\\xbc\\xa2.si"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto result = runTarnex({dir.file(c.input), "-o", dir.file("out")});
        EXPECT_EQ(result.status, 4);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error opening file " + dir.file(c.shown) + " for reading \n");
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(EntryPoint, UnrecognisedFileGivesNoOutput)
{
    TempDir dir;
    const std::string path = dir.write("plain.txt", {'h', 'e', 'l', 'l', 'o'});
    const auto result = runTarnex({path, "-o", dir.file("out")});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(std::regex_match(result.out, std::regex("No module could recognize this file: no output\n"
                                                        "Time elapsed: [0-9.e+-]+ secs\n")))
        << result.out;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plain.txt"});
}

TEST(EntryPoint, RecognisedFileShowsItsNameNotTheOutputBase)
{
    TempDir dir;
    const std::string path = dir.write("ISLE.SI", minimalScript);
    const auto result = runTarnex({path, "-o", dir.file("x")});
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(result.out.rfind("Input file: ISLE.SI\n", 0), 0u) << result.out;
    EXPECT_TRUE(std::regex_search(result.out, elapsedLine));
    EXPECT_TRUE(TestSupport::fileExists(dir.file("x-log.txt")));
}

TEST(EntryPoint, OutputBaseDefaultsToTheInputName)
{
    TempDir dir;
    dir.write("ISLE.SI", minimalScript);
    inDirectory(dir.path(), [&] {
        std::filesystem::create_directory("sub");
        std::filesystem::rename("ISLE.SI", "sub/ISLE.SI");
        const auto result = runTarnex({"sub/ISLE.SI"});
        EXPECT_EQ(result.status, 0);
    });
    // Written in the working directory, not beside the input.
    EXPECT_TRUE(TestSupport::fileExists(dir.file("ISLE.SI-log.txt")));
    EXPECT_FALSE(TestSupport::fileExists(dir.file("sub/ISLE.SI-log.txt")));
}

TEST(EntryPoint, ExceptionHandlersSetTheStatus)
{
    TempDir dir;
    const std::string path = dir.write("f", {'x'});
    struct Case {
        const char* name;
        ModuleList (*build)();
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"DefaultException", failingModules<0>, 3, "Error: error writing to file\n"},
        {"FileOpenException", failingModules<1>, 4, "Error opening file gone.si for reading \n"},
        {"AnythingElse", failingModules<2>, 2, "Unhandled exception: aborting\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = runTarnex({path}, c.build);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // A fatal failure inside rip ends the run before the elapsed time.
        EXPECT_EQ(result.out, "Input file: f\n");
    }
}

TEST(EntryPoint, EmptyModuleListIsStatusFiveAfterOpening)
{
    TempDir dir;
    const std::string path = dir.write("f", {'x'});
    const auto result = runTarnex({path}, noModules);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(result.out, "Ripper was built with no modules!\n");

    const auto missing = runTarnex({dir.file("missing")}, noModules);
    EXPECT_EQ(missing.status, 4);
}

TEST(EntryPoint, LogNamedLikeTheInputNeverReplacesIt)
{
    TempDir dir;
    const std::string path = dir.write("foo-log.txt", minimalScript);
    const auto result = runTarnex({path, "-o", dir.file("foo")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(TestSupport::readFile(path), minimalScript);

    // Also through a link to the input.
    TestSupport::addName(path, dir.file("bar-log.txt"));
    const auto linked = runTarnex({path, "-o", dir.file("bar")});
    EXPECT_EQ(linked.status, 0);
    EXPECT_EQ(TestSupport::readFile(path), minimalScript);
}

// A limit option without a value, or with one that does not read as a size
// or a count, stops the run before the input is opened (the input here does
// not exist, which would be status 4): one line names the text, status 1.
TEST(EntryPoint, LimitOptionsWithMissingOrBadValuesAreRefusedBeforeOpening)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string err;
    };
    const Case cases[] = {
        {"UnknownSuffix", {"--max-output", "12Q"}, "Bad value for --max-output: 12Q\n"},
        {"LowerCaseSuffix", {"--max-output", "1k"}, "Bad value for --max-output: 1k\n"},
        {"SuffixAlone", {"--max-output", "K"}, "Bad value for --max-output: K\n"},
        {"Negative", {"--max-output", "-1"}, "Bad value for --max-output: -1\n"},
        {"Blank", {"--max-output", " 5"}, "Bad value for --max-output:  5\n"},
        {"Empty", {"--max-output", ""}, "Bad value for --max-output: \n"},
        {"BeyondSixtyFourBits", {"--max-output", "18446744073709551616"},
         "Bad value for --max-output: 18446744073709551616\n"},
        {"BeyondSixtyFourBitsWithItsSuffix", {"--max-output", "17179869184G"},
         "Bad value for --max-output: 17179869184G\n"},
        {"CountWithASuffix", {"--max-messages", "1K"}, "Bad value for --max-messages: 1K\n"},
        {"CountWithAFraction", {"--max-messages", "1.5"}, "Bad value for --max-messages: 1.5\n"},
        {"MissingSize", {"-o", "x", "--max-output"}, "Missing value for --max-output\n"},
        {"MissingCount", {"--max-messages"}, "Missing value for --max-messages\n"},
        {"BadAfterAGoodOne", {"--max-output", "1K", "--max-output", "x"}, "Bad value for --max-output: x\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{dir.file("missing.si")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = runTarnex(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_TRUE(dir.names().empty());

    // Values that read well go on to open the input.
    for (const char* size : {"0", "1K", "16G", "17179869183G", "18446744073709551615"}) {
        SCOPED_TRACE(size);
        const auto result = runTarnex({dir.file("missing.si"), "--max-output", size, "--max-messages", "0"});
        EXPECT_EQ(result.status, 4);
    }
}
