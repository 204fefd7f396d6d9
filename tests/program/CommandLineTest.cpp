#include "tests/RipSupport.h"

#include <gtest/gtest.h>

using namespace RipSupport;

namespace {

// Three Smacker videos, one of them with a name that starts like an option
// and one with a negative id.
Bytes threeVideos()
{
    return fileOf({streamOf(leafObject(ObjectType::movingPicture, 1, "-intro"), {smackerPayload(30)}),
                   streamOf(leafObject(ObjectType::movingPicture, 2, "credits"), {smackerPayload(30)}),
                   streamOf(leafObject(ObjectType::movingPicture, 0xFFFFFFFF, "outro"), {smackerPayload(30)})});
}

} // namespace

// The value of --id, --name, --max-output and --max-messages is the argument
// after it, unless that is itself an option's name (any spelling, short ones
// and those answered alone included): then the value counts as missing, and
// the command line is refused before the input is read or anything written.
// Of several problems the first on the line is told.
TEST(CommandLine, RefusedBeforeAnythingIsReadOrWritten)
{
    struct Case {
        const char* name;
        // After the input path; "OUT" stands for an output base in the run's folder.
        std::vector<std::string> options;
        std::string err;
    };
    const Case cases[] = {
        {"NameBeforeOutputOption", {"--name", "-o", "OUT"}, "Missing name pattern after --name\n"},
        {"NameBeforeLongOutputOption", {"--name", "-output", "OUT"}, "Missing name pattern after --name\n"},
        {"IdBeforeModuleFlag", {"-o", "OUT", "--id", "--nowave"}, "Missing object id list after --id\n"},
        {"IdBeforeShortFrameOption", {"-o", "OUT", "--id", "-lf", "2"}, "Missing object id list after --id\n"},
        {"IdBeforeIgnoredOption", {"-o", "OUT", "--id", "-e", "5"}, "Missing object id list after --id\n"},
        {"IdBeforeIgnoredFlag", {"-o", "OUT", "--id", "--ripdata"}, "Missing object id list after --id\n"},
        {"NameBeforeAddedFlag", {"-o", "OUT", "--name", "--raw"}, "Missing name pattern after --name\n"},
        {"NameBeforeName", {"-o", "OUT", "--name", "--name", "x"}, "Missing name pattern after --name\n"},
        {"NameBeforeVersion", {"-o", "OUT", "--name", "--version"},
         "Warning: ignored argument: --version\nMissing name pattern after --name\n"},
        {"IdBeforeShortHelp", {"-o", "OUT", "--id", "-h"},
         "Warning: ignored argument: -h\nMissing object id list after --id\n"},
        {"SizeBeforeCount", {"-o", "OUT", "--max-output", "--max-messages", "5"}, "Missing value for --max-output\n"},
        {"CountBeforeHelp", {"-o", "OUT", "--max-messages", "--help"},
         "Warning: ignored argument: --help\nMissing value for --max-messages\n"},
        {"CountBeforeOutputOption", {"--max-messages", "-o", "OUT"}, "Missing value for --max-messages\n"},
        {"SizeLast", {"-o", "OUT", "--max-output"}, "Missing value for --max-output\n"},
        {"BadListBeforeMissingSize", {"-o", "OUT", "--id", "3..1", "--max-output"}, "Bad object id list: 3..1\n"},
        {"BadSizeBeforeBadList", {"-o", "OUT", "--max-output", "x", "--id", "3..1"}, "Bad value for --max-output: x\n"},
        {"MissingNameBeforeBadCount", {"-o", "OUT", "--name", "--raw", "--max-messages", "1.5"},
         "Missing name pattern after --name\n"},
        {"BadCountBeforeMissingName", {"-o", "OUT", "--max-messages", "1.5", "--name"},
         "Bad value for --max-messages: 1.5\n"},
        {"MissingListAfterGoodLimits", {"-o", "OUT", "--max-output", "1K", "--max-messages", "3", "--id", "--gif"},
         "Missing object id list after --id\n"},
        // What the refusals quote cannot drive the terminal nor break the line.
        {"LineFeedInAList", {"-o", "OUT", "--id", "1\n2"}, "Bad object id list: 1\\x0a2\n"},
        {"EscapeInASize", {"-o", "OUT", "--max-output", "1\x1b[2J"}, "Bad value for --max-output: 1\\x1b[2J\n"},
        {"BackslashAndUtf8InACount", {"--max-messages", "5\\\xc3\xa9"},
         "Bad value for --max-messages: 5\\\\\\xc3\\xa9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        std::vector<std::string> args{dir.write("in.si", threeVideos())};
        for (const std::string& option : c.options) {
            args.push_back(option == "OUT" ? dir.file("x") : option);
        }
        const auto result = TestSupport::runTarnex(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.si"});
    }
}

// A value that only looks like an option (no option is spelt so) is the
// option's value like any other.
TEST(CommandLine, AValueThatOnlyLooksLikeAnOptionIsTheOptionsValue)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> outputs;
    };
    const Case cases[] = {
        {"NameStartingWithADash", {"--name", "-intro"}, {"-smk-1.smk"}},
        {"NegativeId", {"--id", "-1"}, {"-smk--1.smk"}},
        {"NegativeRange", {"--id", "-3..-1", "--name", "cred*"}, {"-smk--1.smk", "-smk-2.smk"}},
        {"UnknownLongOption", {"--name", "--intro"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(threeVideos(), c.options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->result.err, "");
        EXPECT_EQ(ripped->outputs(), c.outputs);
    }
}
