#include "cli/Commands.h"
#include "run/Summary.h"

#include "files/System.h"
#include "tests/ChildProcess.h"
#include "tests/RipSupport.h"
#include "tools/samples/SampleScripts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace RipSupport;
using TestSupport::readText;
using TestSupport::InFolder;
using TestSupport::RunResult;
using TestSupport::runIn;
using TestSupport::runTarnex;
using TestSupport::TempDir;
using TestSupport::withoutTime;

namespace {

const Bytes soundFormat = ScriptBuild::waveFormatPayload({});

StreamShape sound(uint32_t id, const std::string& name, const Bytes& samples)
{
    return streamOf(leafObject(ObjectType::sound, id, name), {soundFormat, samples, {}});
}

// Two sounds, one of them the child of a composite object, and a video: a
// file without a fault.
Bytes cleanFile()
{
    ObjectShape scene{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    scene.children.push_back(leafObject(ObjectType::sound, 11, "voice"));
    return fileOf({sound(1, "chord", {1, 2}), streamOf(leafObject(ObjectType::movingPicture, 3, "in\\tro\x01"),
                                                       {smackerPayload(8)}),
                   StreamShape{scene, dataChunks(11, {soundFormat, {7}, {}})}});
}

// The clean file's objects, then an object of a type nothing handles, an
// object without data and data chunks that no object describes.
Bytes fileWithOddities()
{
    ObjectShape scene{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    scene.children.push_back(leafObject(ObjectType::sound, 11, "voice"));
    return fileOf({sound(1, "chord", {1, 2}),
                   streamOf(leafObject(ObjectType::movingPicture, 3, "in\\tro\x01"), {smackerPayload(8)}),
                   StreamShape{scene, dataChunks(11, {soundFormat, {7}, {}})},
                   objectStream(13, 20, {{1, 2, 3}}),
                   StreamShape{leafObject(ObjectType::quiet6, 99, "carrier"), dataChunks(42, {{3, 4, 5}})}});
}

// The summary line with its time, which no run can predict, as "T".
// `path` with its folders separated as the system's paths are.
std::string systemPath(std::string path)
{
    std::replace(path.begin(), path.end(), '/', RipUtil::System::folderSeparator());
    return path;
}

} // namespace

// A command line that cannot be run is refused on standard error with one
// line and status 1, before anything is read or written.
TEST(CommandWords, RefusedBeforeAnythingIsReadOrWritten)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"NearMissOfAnOption", {"extract", "--wavonly", "in.si"}, "unknown option --wavonly; did you mean --waveonly?\n"},
        {"OldFormSpelling", {"extract", "--enable_report", "in.si"}, "unknown option --enable_report; did you mean --report?\n"},
        {"OldFormShortSpelling", {"extract", "-lf", "2", "in.si"}, "unknown option -lf; did you mean --loop-fade?\n"},
        {"NothingClose", {"extract", "--bogus", "in.si"}, "unknown option --bogus\n"},
        {"NoAbbreviations", {"extract", "--verbos", "in.si"}, "unknown option --verbos; did you mean --verbose?\n"},
        {"UnknownLetterInBundle", {"extract", "-qx", "in.si"}, "unknown option -x\n"},
        {"OldOutputOption", {"extract", "-o", "d", "in.si"}, "unknown option -o\n"},
        {"MissingValueAtEnd", {"extract", "in.si", "--name"}, "missing value for --name\n"},
        {"ValueIsAnOptionName", {"extract", "--name", "--raw", "in.si"}, "missing value for --name\n"},
        {"ShortValueIsAnOptionName", {"extract", "-C", "-q", "in.si"}, "missing value for --directory\n"},
        {"ShortValueMissing", {"extract", "in.si", "-j"}, "missing value for --jobs\n"},
        {"NoJobs", {"extract", "-j0", "in.si"}, "bad value for --jobs: 0\n"},
        {"JobsNotANumber", {"extract", "--jobs=two", "in.si"}, "bad value for --jobs: two\n"},
        {"BadSeconds", {"extract", "--loop-fade", "1s", "in.si"}, "bad value for --loop-fade: 1s\n"},
        {"FlagWithValue", {"extract", "--quiet=yes", "in.si"}, "option --quiet takes no value\n"},
        {"OptionOfAnotherCommand", {"list", "--gif", "in.si"}, "option --gif does not apply to tarnex list\n"},
        {"ShortOptionOfAnotherCommand", {"check", "-k", "in.si"}, "option --keep-existing does not apply to tarnex check\n"},
        {"JsonForExtract", {"extract", "--json", "in.si"}, "option --json does not apply to tarnex extract\n"},
        {"NoInput", {"extract"}, "no input file; usage: tarnex extract [OPTIONS] FILE...\n"},
        {"FlagsButNoInput", {"list", "-q", "--"}, "no input file; usage: tarnex list [OPTIONS] FILE...\n"},
        {"BadIdList", {"extract", "--id", "3..1", "in.si"}, "Bad object id list: 3..1\n"},
        {"BadSize", {"extract", "--max-output=12Q", "in.si"}, "Bad value for --max-output: 12Q\n"},
        {"SharedFolder", {"extract", "in.si", "./in.si"}, "inputs in.si and ./in.si would share the folder in\n"},
        {"SharedFolderUnderDirectory", {"extract", "-C", "out", "a/../in.si", "in.si"},
         "inputs a/../in.si and in.si would share the folder out/in\n"},
        {"NoExtensionMeetsItsFolder", {"extract", "in", "in.d.si"}, "inputs in and in.d.si would share the folder in.d\n"},
        {"MendedNameMeetsItsSpelling", {"extract", "-C", "out", "..si", "_.si"},
         "inputs ..si and _.si would share the folder out/_\n"},
        {"UnknownHelpTopic", {"help", "bogus"}, "unknown command bogus\n"},
        {"HelpTopicNearMiss", {"help", "extarct"}, "unknown command extarct; did you mean extract?\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("in.si", cleanFile());
        const RunResult result = runIn(dir, c.args);
        EXPECT_EQ(result.status, 1);
        // The folder as the system's paths are written; the inputs as typed.
        const size_t folder = c.err.find("the folder ");
        EXPECT_EQ(result.err, folder == std::string::npos ? c.err : c.err.substr(0, folder) + systemPath(c.err.substr(folder)));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.si"});
    }
}

// "--name=-x" is always a value, "--" ends the options, "-j4" and "-j 4" are
// one option, and flags bundle.
TEST(CommandWords, ValuesAndBundlesReadAsGnuToolsReadThem)
{
    const std::string_view args[] = {"-qvj4", "--name=-x", "-C", "out", "--", "-k", "--id", "-"};
    RipUtil::CommandLine line;
    ASSERT_EQ(RipUtil::readCommandWords(RipUtil::Command::extract, args, line), std::nullopt);
    EXPECT_TRUE(line.quiet);
    EXPECT_TRUE(line.verbose);
    EXPECT_FALSE(line.keepExisting);
    EXPECT_EQ(line.jobs, 4u);
    EXPECT_EQ(line.directory, "out");
    EXPECT_EQ(line.inputs, (std::vector<std::string>{"-k", "--id", "-"}));
    // A pattern's refusal is told once the line is read whole: it waits.
    ASSERT_EQ(line.late.size(), 1u);
    EXPECT_EQ(line.late[0].option->id, RipUtil::OptionId::namePattern);
    EXPECT_EQ(line.late[0].value, "-x");

    const std::string_view separate[] = {"in.si", "-j", "4", "-Cdir", "--loop-fade", "2.5"};
    RipUtil::CommandLine spaced;
    ASSERT_EQ(RipUtil::readCommandWords(RipUtil::Command::extract, separate, spaced), std::nullopt);
    EXPECT_EQ(spaced.jobs, 4u);
    EXPECT_EQ(spaced.directory, "dir");
    EXPECT_EQ(spaced.inputs, std::vector<std::string>{"in.si"});
    EXPECT_TRUE(spaced.late.empty());
    EXPECT_EQ(spaced.loopFadeLength, 2.5);
}

// A clean file: its files in a folder made with its parents, a summary line,
// no log (nothing to log), -v naming each file on standard output.
TEST(CommandWords, ExtractWritesAnInputIntoItsFolder)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Scripts");
    dir.write("Scripts/INTRO.SI", cleanFile());
    const RunResult run = runIn(dir, {"extract", "-v", "-C", "out/x", "Scripts/INTRO.SI"});
    EXPECT_EQ(run.status, 0);
    const std::string folder = systemPath("out/x/Scripts/INTRO/");
    EXPECT_EQ(run.out, folder + "INTRO-wav-1.wav\n" + folder + "INTRO-smk-3.smk\n" + folder + "INTRO-wav-11.wav\n");
    const uint64_t bytes = (44 + 2) + 8 + (44 + 1);
    EXPECT_EQ(withoutTime(run.err), "Scripts/INTRO.SI: 3 files (" + RipUtil::sizeText(bytes) + ") in " + folder +
                                        ", 3 objects written, 0 skipped, 0 failed, 0 messages, T s\n");
    EXPECT_EQ(TestSupport::readFile(dir.file(folder + "INTRO-smk-3.smk")), smackerPayload(8));
    EXPECT_FALSE(TestSupport::fileExists(dir.file(folder + "INTRO-log.txt")));

    // Quiet, and again: the files are replaced whole.
    const RunResult again = runIn(dir, {"extract", "-q", "-C", "out/x", "Scripts/INTRO.SI"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, "");
}

TEST(CommandWords, KeptFilesAreReportedAndAreNoFailure)
{
    TempDir dir;
    dir.write("in.si", cleanFile());
    std::filesystem::create_directory(dir.path() / "in");
    dir.write("in/in-wav-1.wav", {9});
    const RunResult run = runIn(dir, {"extract", "-k", "in.si"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(withoutTime(run.err), systemPath("kept existing in/in-wav-1.wav\nin.si: 2 files (" +
                                               RipUtil::sizeText(44 + 1 + 8) +
                                               ") in in/, 2 objects written, 1 skipped, 0 failed, 0 messages, T s\n"));
    EXPECT_EQ(TestSupport::readFile(dir.file("in/in-wav-1.wav")), Bytes{9});
}

// A file that cannot be made names itself and the system's reason, goes to
// the log, and gives status 6; a damaged input gives 7; the log holds the
// lines (CRLF) and exists only then.
TEST(CommandWords, FailuresAndDamageGiveTheirStatuses)
{
#if !defined(_WIN32)
    // Left out on Windows: the system's reason for a failed output is taken
    // from errno, which the Windows calls of the file layer do not set.
    {
        TempDir dir;
        dir.write("in.si", cleanFile());
        std::filesystem::create_directories(dir.path() / "in" / "in-smk-3.smk");
        const RunResult run = runIn(dir, {"extract", "-q", "in.si"});
        EXPECT_EQ(run.status, 6);
        EXPECT_EQ(run.err, "ERROR: cannot create in/in-smk-3.smk: Is a directory\n");
        EXPECT_EQ(readText(dir.file("in/in-log.txt")), "ERROR: cannot create in/in-smk-3.smk: Is a directory\r\n");
    }
    {
        // A sound is one file among the others here: the run goes on.
        TempDir dir;
        dir.write("in.si", cleanFile());
        std::filesystem::create_directories(dir.path() / "in" / "in-wav-1.wav");
        const RunResult run = runIn(dir, {"extract", "in.si"});
        const std::string logLine = "ERROR: cannot create in/in-wav-1.wav: Is a directory\r\n";
        EXPECT_EQ(run.status, 6);
        EXPECT_EQ(withoutTime(run.err), "ERROR: cannot create in/in-wav-1.wav: Is a directory\n"
                                        "in.si: 3 files (" + RipUtil::sizeText(44 + 1 + 8 + logLine.size()) +
                                            ") in in/, 2 objects written, 0 skipped, 1 failed, 1 messages, T s\n");
    }
#endif
    {
        TempDir dir;
        dir.write("in.si", fileWithOddities());
        // A type that is not extracted and data without an object record are
        // told, and are no damage.
        const RunResult run = runIn(dir, {"extract", "-q", "--nolog", "in.si"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "WARNING: Unrecognized MxOb ID 13 for object 20 \"object\" (address: " +
                               run.err.substr(run.err.find("address: ") + 9, run.err.find(')') -
                                                                                   run.err.find("address: ") - 9) +
                               ")\nWARNING: object 42: data without an object record\n");
        EXPECT_FALSE(TestSupport::fileExists(dir.file("in/in-log.txt")));
    }
}

TEST(CommandWords, InputsThatAreNoScriptFiles)
{
    TempDir dir;
    dir.write("text.si", {'h', 'e', 'l', 'l', 'o'});
    dir.write("..si", {'h', 'i'});
    Bytes cut = cleanFile();
    cut.resize(cut.size() - 3);
    dir.write("cut.si", cut);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"NotAScriptFile", {"extract", "text.si"}, 4, "text.si: not a script file\n"},
        // No folder is made for it, so none is said to be renamed.
        {"NotAScriptFileOfAHostileName", {"extract", "..si"}, 4, "..si: not a script file\n"},
        {"Missing", {"extract", "none.si"}, 4, "cannot open none.si: No such file or directory\n"},
        {"Folder", {"list", "."}, 4, "cannot open .: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runIn(dir, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // A file whose RIFF size alone is wrong is a script file cut short: it is
    // extracted as far as it goes, as with --salvage, and what it lost is told.
    const std::string cutLines = "WARNING: object 11 \"voice\" (cut-wav-11.wav): cut short: 17 media bytes present, "
                                 "the rest of its stream lies past the end\n"
                                 "WARNING: file: cut short: " + std::to_string(cut.size()) + " of " +
                                 std::to_string(cut.size() + 3) +
                                 " bytes present (3 missing); objects stored in the missing part are not listed\n";
    for (const char* salvage : {"--quiet", "--salvage"}) {
        SCOPED_TRACE(salvage);
        std::filesystem::remove_all(dir.path() / "cut");
        const RunResult run = runIn(dir, {"extract", "-q", salvage, "cut.si"});
        EXPECT_EQ(run.status, 7);
        EXPECT_EQ(run.err, cutLines);
        EXPECT_TRUE(TestSupport::fileExists(dir.file("cut/cut-wav-1.wav")));
    }
}

TEST(CommandWords, SelectionsThatTakeNothingSaySo)
{
    TempDir dir;
    dir.write("in.si", cleanFile());
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string err;
    };
    const Case cases[] = {
        {"NoSuchId", {"--id", "99"}, "WARNING: --id 99 matches no object\n"},
        {"NoSuchName", {"--name", "foo*"}, "WARNING: --name 'foo*' matches no object\n"},
        {"KindSwitchedOff", {"--nowave", "--name", "chord"},
         "WARNING: --name 'chord' matches only objects whose kind is switched off (sound)\n"},
        {"OneOfTwo", {"--id", "1", "--id=77"}, "WARNING: --id 77 matches no object\n"},
        {"SomethingTaken", {"--smackeronly", "--name", "*"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"extract", "-q", "in.si"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runIn(dir, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(CommandWords, ListPrintsOneObjectALine)
{
    TempDir dir;
    dir.write("in.si", fileWithOddities());
    const std::string sound1 = std::to_string(soundFormat.size() + 2);
    const std::string sound11 = std::to_string(soundFormat.size() + 1);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {"Plain", {},
         "1\tsound\t3\t" + sound1 + "\tin-wav-1.wav\t-\tchord\n"
         "3\tsmacker\t1\t8\tin-smk-3.smk\t-\tin\\\\tro\\x01\n"
         "10\tcomposite\t0\t0\t-\t-\tscene\n"
         "11\tsound\t3\t" + sound11 + "\tin-wav-11.wav\t-\tvoice\n"
         "20\ttype-13\t1\t3\t-\t-\tobject\n"
         "99\ttype-6\t0\t0\t-\t-\tcarrier\n"
         "42\torphan\t1\t3\t-\tdata without an object record\t\n"},
        {"NamesRawAndSoundsOff", {"--names", "--raw", "--nowave"},
         "1\tsound\t3\t" + sound1 + "\t-\t-\tchord\n"
         "3\tsmacker\t1\t8\tin-smk-3-in_tro_.smk\t-\tin\\\\tro\\x01\n"
         "10\tcomposite\t0\t0\t-\t-\tscene\n"
         "11\tsound\t3\t" + sound11 + "\t-\t-\tvoice\n"
         "20\ttype-13\t1\t3\tin-raw-20-object.bin\t-\tobject\n"
         "99\ttype-6\t0\t0\t-\t-\tcarrier\n"
         "42\torphan\t1\t3\tin-raw-42.bin\tdata without an object record\t\n"},
        {"Selected", {"--name", "scene"},
         "10\tcomposite\t0\t0\t-\t-\tscene\n"
         "11\tsound\t3\t" + sound11 + "\tin-wav-11.wav\t-\tvoice\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"list", "in.si"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runIn(dir, args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"in.si"});
}

TEST(CommandWords, ListAndCheckSpeakJson)
{
    TempDir dir;
    dir.write("in.si", cleanFile());
    dir.write("odd.si", fileWithOddities());
    // An array for one input as for several, each naming its input by the path given.
    const RunResult one = runIn(dir, {"list", "--json", "in.si"});
    EXPECT_EQ(one.status, 0);
    ASSERT_EQ(nlohmann::json::parse(one.out).size(), 1u);
    const nlohmann::json document = nlohmann::json::parse(one.out).at(0);
    EXPECT_EQ(document.at("input"), "in.si");
    EXPECT_EQ(document.at("objects").size(), 4u);

    const RunResult two = runIn(dir, {"list", "--json", "in.si", "odd.si"});
    const nlohmann::json both = nlohmann::json::parse(two.out);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], document);
    EXPECT_EQ(both[1].at("input"), "odd.si");
    EXPECT_EQ(both[1].at("orphans").size(), 1u);

    const RunResult checked = runIn(dir, {"check", "--json", "in.si"});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(nlohmann::json::parse(checked.out),
              nlohmann::json::parse(R"([{"input": "in.si", "ok": true, "objects": [], "damage": []}])"));
}

TEST(CommandWords, CheckSaysOkOrWhatItFound)
{
    TempDir dir;
    dir.write("in.si", cleanFile());
    Bytes damaged = cleanFile();
    // The second stream's "MxSt" tag made unknown: the parse says so and goes on.
    const auto at = std::search(damaged.begin() + 60, damaged.end(), std::begin("MxSt"), std::end("MxSt") - 1);
    ASSERT_NE(at, damaged.end());
    *at = 'Q';
    dir.write("bad.si", damaged);
    const RunResult fine = runIn(dir, {"check", "in.si"});
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.out, "in.si: OK\n");
    EXPECT_EQ(fine.err, "");

    const RunResult both = runIn(dir, {"check", "in.si", "bad.si"});
    EXPECT_EQ(both.status, 7);
    EXPECT_TRUE(std::regex_match(both.out, std::regex("in.si: OK\nbad.si: ERROR: Unrecognized LISTMxSt subchunk type QxSt at "
                                                      "([0-9]+)\nbad.si: WARNING: file: 1 chunk skipped at \\1\n")))
        << both.out;
    EXPECT_EQ(both.out.find("bad.si: OK"), std::string::npos);
    EXPECT_EQ(both.err, "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"bad.si", "in.si"}));
}

// Twenty script files, three of them INTRO.SI in three folders, one command:
// each into its own folder, in parallel, the summaries in command-line order.
TEST(CommandWords, TwentyFilesInOneCommand)
{
    TempDir dir;
    std::vector<std::string> inputs;
    for (const char* act : {"Act1", "Act2", "Act3"}) {
        std::filesystem::create_directories(dir.path() / "Scripts" / act);
        inputs.push_back(std::string("Scripts/") + act + "/INTRO.SI");
        dir.write(inputs.back(), cleanFile());
    }
    for (int k = 0; k < 17; ++k) {
        inputs.push_back("Scripts/S" + std::to_string(k) + ".SI");
        dir.write(inputs.back(), fileOf({sound(static_cast<uint32_t>(k + 1), "s", Bytes(static_cast<size_t>(k + 1), 5))}));
    }
    std::vector<std::string> args{"extract", "-j", "4", "-C", "out"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    TestSupport::ProcessRun run;
    {
        const InFolder here(dir.path());
        run = TestSupport::runProcess(TARNEX_BINARY, args, std::chrono::seconds(120));
    }
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    std::string expected;
    for (size_t k = 0; k < inputs.size(); ++k) {
        const std::string folder = "out/" + inputs[k].substr(0, inputs[k].size() - 3);
        const uint64_t bytes = k < 3 ? (44 + 2) + 8 + (44 + 1) : 44 + (k - 3) + 1;
        const int files = k < 3 ? 3 : 1;
        expected += inputs[k] + ": " + std::to_string(files) + " files (" + RipUtil::sizeText(bytes) + ") in " +
                    systemPath(folder + "/") + ", " + std::to_string(files) +
                    " objects written, 0 skipped, 0 failed, 0 messages, T s\n";
    }
    EXPECT_EQ(withoutTime(run.err), expected);
    for (const char* act : {"Act1", "Act2", "Act3"}) {
        EXPECT_EQ(TestSupport::readFile(dir.file(std::string("out/Scripts/") + act + "/INTRO/INTRO-smk-3.smk")),
                  smackerPayload(8));
    }
    EXPECT_TRUE(TestSupport::fileExists(dir.file("out/Scripts/S16/S16-wav-17.wav")));
}

// With several inputs, each input's lines come as one block, each line
// naming its input, and the most serious status wins.
TEST(CommandWords, SeveralInputsKeepTheirLinesTogether)
{
    TempDir dir;
    dir.write("a.si", fileWithOddities());
    dir.write("b.si", {'n', 'o'});
    dir.write("c.si", cleanFile());
    TestSupport::ProcessRun run;
    {
        const InFolder here(dir.path());
        run = TestSupport::runProcess(TARNEX_BINARY, {"extract", "-q", "-j2", "a.si", "b.si", "c.si", "none.si"},
                                      std::chrono::seconds(60));
    }
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, 4);
    const std::string address = run.err.substr(run.err.find("address: ") + 9, run.err.find(')') - run.err.find("address: ") - 9);
    EXPECT_EQ(run.err, "a.si: WARNING: Unrecognized MxOb ID 13 for object 20 \"object\" (address: " + address + ")\n"
                       "a.si: WARNING: object 42: data without an object record\n"
                       "b.si: not a script file\n"
                       "cannot open none.si: No such file or directory\n");
    EXPECT_EQ(readText(dir.file("a/a-log.txt")), "WARNING: Unrecognized MxOb ID 13 for object 20 \"object\" (address: " + address +
                                                     ")\r\nWARNING: object 42: data without an object record\r\n");
}

TEST(CommandWords, HelpComesFromTheOptionTable)
{
    const RunResult overview = runTarnex({"help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_EQ(overview.out, RipUtil::commandsOverview());
    EXPECT_NE(overview.out.find("\t6\tthe run completed but some output files were not written\n"), std::string::npos);
    for (const RipUtil::Command command : {RipUtil::Command::extract, RipUtil::Command::list, RipUtil::Command::check}) {
        const std::string word(RipUtil::commandWord(command));
        SCOPED_TRACE(word);
        const RunResult help = runTarnex({"help", word});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("usage: tarnex " + word + " [OPTIONS] FILE...\n\nOptions:\n"));
        EXPECT_EQ(runTarnex({word, "--help"}).out, help.out);
        for (const RipUtil::OptionSpec& option : RipUtil::optionTable()) {
            if (!option.commandName.empty()) {
                // Each label ends at a blank or a tab; its long name is the last word before that.
                const std::regex label("(^|\\t|, )" + std::string(option.commandName) + "[ \t]");
                EXPECT_EQ(std::regex_search(help.out, label), option.actsFor(command)) << option.commandName;
            }
        }
    }
    EXPECT_NE(runTarnex({"help", "extract"}).out.find("\t-C, --directory DIR\t"), std::string::npos);
}

// The demo cut where a download might have stopped: every command says what
// each object lost and how much of the file is missing, in the same words,
// and ends with status 7; the whole demo beside it is told as whole.
TEST(CommandWords, DamageIsToldObjectByObject)
{
    TempDir dir;
    const Bytes whole = Samples::demoScript();
    dir.write("demo.si", whole);
    dir.write("cut.si", Bytes(whole.begin(), whole.begin() + 100000));
    const std::string lost = "WARNING: object 2 \"stereo\" (cut-wav-2.wav): cut short: 88164 media bytes present, "
                             "the rest of its stream lies past the end\n"
                             "WARNING: file: cut short: 100000 of " + std::to_string(whole.size()) + " bytes present (" +
                             std::to_string(whole.size() - 100000) +
                             " missing); objects stored in the missing part are not listed\n"
                             "WARNING: 7 offset-table entries point into the missing part\n";
    const auto eachStartingWith = [](const std::string& prefix, const std::string& lines) {
        std::string text;
        for (size_t at = 0; at < lines.size();) {
            const size_t end = lines.find('\n', at) + 1;
            text += prefix + lines.substr(at, end - at);
            at = end;
        }
        return text;
    };

    const RunResult extracted = runIn(dir, {"extract", "-q", "--manifest", "cut.si"});
    EXPECT_EQ(extracted.status, 7);
    EXPECT_EQ(extracted.err, lost);
    EXPECT_EQ(readText(dir.file("cut/cut-log.txt")), std::regex_replace(lost, std::regex("\n"), "\r\n"));
    const nlohmann::json manifest = nlohmann::json::parse(readText(dir.file("cut/cut-objects.json")));
    const nlohmann::json& stereo = manifest.at("objects").at(1);
    EXPECT_EQ(stereo.at("verdict"), "cut short");
    EXPECT_EQ(stereo.at("mediaBytes"), 88164);
    EXPECT_EQ(stereo.at("declaredBytes"), 88216);
    EXPECT_FALSE(manifest.at("objects").at(0).contains("verdict"));
    EXPECT_EQ(manifest.at("damage").at(2),
              nlohmann::json::parse(R"({"kind": "cut-short", "presentBytes": 100000, "statedBytes": 162258})"));

    const RunResult checked = runIn(dir, {"check", "demo.si", "cut.si"});
    EXPECT_EQ(checked.status, 7);
    EXPECT_EQ(checked.out, "demo.si: OK\n" + eachStartingWith("cut.si: ", lost));
    EXPECT_EQ(checked.err, "");

    const RunResult listed = runIn(dir, {"list", "cut.si"});
    EXPECT_EQ(listed.status, 7);
    EXPECT_EQ(listed.out, "1\tsound\t4\t11041\tcut-wav-1.wav\t-\tchord\n"
                          "2\tsound\t12\t88164\tcut-wav-2.wav\tcut\tstereo\n");
    EXPECT_EQ(listed.err, lost);

    // A whole file: no new line, no new field.
    const RunResult fine = runIn(dir, {"extract", "-q", "--manifest", "demo.si"});
    EXPECT_EQ(fine.status, 0);
    EXPECT_EQ(fine.err, "");
    EXPECT_EQ(readText(dir.file("demo/demo-objects.json")).find("verdict"), std::string::npos);
}

// Each input's page is its folder's index.html; several inputs' pages are
// linked from one page at the top of DIR, one input's page alone is enough.
TEST(CommandWords, PagesOfObjectsGoIntoTheInputsFolders)
{
    TempDir dir;
    dir.write("one.si", cleanFile());
    dir.write("two.si", cleanFile());
    const RunResult alone = runIn(dir, {"extract", "-q", "--html", "-C", "single", "one.si"});
    EXPECT_EQ(alone.status, 0);
    EXPECT_TRUE(TestSupport::fileExists(dir.file("single/one/index.html")));
    EXPECT_FALSE(TestSupport::fileExists(dir.file("single/one/one-index.html")));
    EXPECT_FALSE(TestSupport::fileExists(dir.file("single/index.html")));

    const RunResult both = runIn(dir, {"extract", "-q", "--html", "-C", "out", "one.si", "two.si"});
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.err, "");
    const std::string top = readText(dir.file("out/index.html"));
    EXPECT_LT(top.find("href=\"one/index.html\""), top.find("href=\"two/index.html\"")) << top;
    EXPECT_NE(top.find("href=\"two/index.html\""), std::string::npos) << top;
    EXPECT_TRUE(TestSupport::fileExists(dir.file("out/two/index.html")));

    // Without --html nothing of it.
    const RunResult plain = runIn(dir, {"extract", "-q", "-C", "plain", "one.si", "two.si"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_FALSE(TestSupport::fileExists(dir.file("plain/index.html")));
    EXPECT_FALSE(TestSupport::fileExists(dir.file("plain/one/index.html")));
}

// Two inputs share a folder when the file system takes their folders' names
// for one: letter case counts on Linux, not on Windows. The first input that
// has a partner is told, with its first partner, from one look at each folder.
TEST(CommandWords, FoldersAreToldApartAsTheFileSystemTellsThem)
{
    const bool caseless = RipUtil::System::comparedName("x") == RipUtil::System::comparedName("X");
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        // The refusal where letter case counts, and where it does not.
        std::string refusal;
        std::string caselessRefusal;
    };
    const Case cases[] = {
        {"LetterCase", {"X.SI", "x.bak"}, "", "inputs X.SI and x.bak would share the folder out/X\n"},
        {"OneFileSpeltTwice", {"SUB/in.si", "sub/in.si"}, "", "inputs SUB/in.si and sub/in.si would share the folder out/SUB/in\n"},
        {"FirstInputWithAPartner", {"a.si", "b.si", "./b.si", "./a.si"}, "inputs a.si and ./a.si would share the folder out/a\n",
         "inputs a.si and ./a.si would share the folder out/a\n"},
        {"FirstPartner", {"b.si", "a.si", "x/../b.si", "./b.si"}, "inputs b.si and x/../b.si would share the folder out/b\n",
         "inputs b.si and x/../b.si would share the folder out/b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "SUB");
        std::filesystem::create_directories(dir.path() / "x");
        if (!caseless) {
            std::filesystem::create_directories(dir.path() / "sub");
        }
        for (const std::string& input : c.inputs) {
            dir.write(input, cleanFile());
        }
        std::vector<std::string> args = {"extract", "-q", "-C", "out"};
        for (const std::string& input : c.inputs) {
            args.push_back(systemPath(input));
        }
        const RunResult run = runIn(dir, args);
        const std::string refusal = caseless ? c.caselessRefusal : c.refusal;
        EXPECT_EQ(run.err, systemPath(refusal));
        EXPECT_EQ(run.status, refusal.empty() ? 0 : 1);
        EXPECT_EQ(std::filesystem::exists(dir.path() / "out"), refusal.empty());
    }
}

// A read-only file at an output name is replaced as any other, in both forms
// and on every system (on Windows its attribute goes with it), unless -k
// keeps it.
TEST(CommandWords, AReadOnlyFileInTheWayIsReplaced)
{
    TempDir dir;
    dir.write("in.si", cleanFile());
    std::filesystem::create_directory(dir.path() / "in");
    const auto readOnly = [&](const std::string& name) {
        dir.write(name, {9});
        std::filesystem::permissions(dir.path() / name, std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    };
    const auto writable = [&](const std::string& name) {
        return (std::filesystem::status(dir.path() / name).permissions() & std::filesystem::perms::owner_write) !=
               std::filesystem::perms::none;
    };
    readOnly("in/in-wav-1.wav");
    const RunResult kept = runIn(dir, {"extract", "-q", "-k", "in.si"});
    EXPECT_EQ(kept.status, 0);
    EXPECT_EQ(kept.err, systemPath("kept existing in/in-wav-1.wav\n"));
    EXPECT_EQ(TestSupport::readFile(dir.file("in/in-wav-1.wav")), Bytes{9});

    const RunResult extracted = runIn(dir, {"extract", "-q", "in.si"});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.err, "");
    EXPECT_EQ(TestSupport::readFile(dir.file("in/in-wav-1.wav")).size(), 44u + 2u);
    EXPECT_TRUE(writable("in/in-wav-1.wav"));

    readOnly("in.si-wav-1.wav");
    const RunResult compatible = runIn(dir, {"in.si"});
    EXPECT_EQ(compatible.status, 0);
    EXPECT_EQ(compatible.err, "");
    EXPECT_EQ(TestSupport::readFile(dir.file("in.si-wav-1.wav")).size(), 44u + 2u);
    EXPECT_TRUE(writable("in.si-wav-1.wav"));
}

// The help tells how an interrupted run ends on the system it runs on.
TEST(CommandWords, HelpGivesTheStatusesOfItsSystem)
{
    const std::string interrupted = RipUtil::System::dosPaths()
                                        ? "\t130, 149, 129\tinterrupted (Ctrl+C, Ctrl+Break, the console closed)\n"
                                        : "\t130, 143\tinterrupted (SIGINT, SIGTERM)\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"help"}, {"help", "extract"}, {"check", "-h"}}) {
        const RunResult help = runTarnex(args);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.ends_with(
            "\t7\tthe run completed but the input is damaged\n" + interrupted +
            "With several inputs the most serious status wins: 3, 4, 6, 7.\n"))
            << help.out;
    }
}

namespace {

// Every file under `folder`, its path relative to it with "/" between folders, sorted.
std::vector<std::string> filesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            names.push_back(entry.path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

#if !defined(_WIN32)
// Left out on Windows, whose names end at no dot and hold no control byte.

// Inputs whose names would make a path step of their folder: everything stays
// under DIR, each folder says it was renamed, and the page linking several
// inputs is not replaced by one of theirs. An input without an extension gets
// a folder beside itself rather than be taken for one.
TEST(CommandWords, FolderNamesMadeFromInputsAreNamesNeverPathSteps)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "base" / "out");
    for (const char* name : {"...si", "..si", "INTRO"}) {
        dir.write(std::string("base/") + name, cleanFile());
    }
    const RunResult run = runIn(dir, {"extract", "-C", "base/out", "--html", "base/...si", "base/..si", "base/INTRO"});
    EXPECT_EQ(run.status, 0);
    // Each page counts among its input's files, of a size no test need fix.
    const std::string summaries =
        std::regex_replace(withoutTime(run.err), std::regex(R"(4 files \([0-9.]+ KB\))"), "4 files (S)");
    const std::string rest = "/, 3 objects written, 0 skipped, 0 failed, 0 messages, T s\n";
    EXPECT_EQ(summaries, "base/...si: folder named base/_. instead of \"base/..\"\n"
                         "base/...si: 4 files (S) in base/out/base/_." + rest +
                         "base/..si: folder named base/_ instead of \"base/.\"\n"
                         "base/..si: 4 files (S) in base/out/base/_" + rest +
                         "base/INTRO: 4 files (S) in base/out/base/INTRO.d" + rest);
    EXPECT_EQ(filesUnder(dir.path() / "base" / "out"),
              (std::vector<std::string>{"base/INTRO.d/INTRO-smk-3.smk", "base/INTRO.d/INTRO-wav-1.wav",
                                        "base/INTRO.d/INTRO-wav-11.wav", "base/INTRO.d/index.html",
                                        "base/_./_.-smk-3.smk", "base/_./_.-wav-1.wav", "base/_./_.-wav-11.wav",
                                        "base/_./index.html", "base/_/_-smk-3.smk", "base/_/_-wav-1.wav",
                                        "base/_/_-wav-11.wav", "base/_/index.html", "index.html"}));
    // Nothing beside DIR, and the inputs as they were.
    EXPECT_EQ(filesUnder(dir.path()).size(), 3u + 13u);
    const std::string top = readText(dir.file("base/out/index.html"));
    EXPECT_NE(top.find("href=\"base/_./index.html\""), std::string::npos) << top;
    EXPECT_NE(top.find("href=\"base/_/index.html\""), std::string::npos) << top;
    EXPECT_EQ(TestSupport::readFile(dir.file("base/INTRO")), cleanFile());
}

// Control bytes of an input's name reach neither a name the commands make nor
// the terminal: folders and files get "_" for them, and what is printed of
// the name (-v, list's columns, the summary) is escaped where it is no text.
TEST(CommandWords, ControlBytesOfAnInputsNameReachNoTerminal)
{
    TempDir dir;
    dir.write("e\x1b[2Jx.si", cleanFile());
    const RunResult extracted = runIn(dir, {"extract", "-v", "e\x1b[2Jx.si"});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.out, "e_[2Jx/e_[2Jx-wav-1.wav\ne_[2Jx/e_[2Jx-smk-3.smk\ne_[2Jx/e_[2Jx-wav-11.wav\n");
    EXPECT_EQ(withoutTime(extracted.err), "e\\x1b[2Jx.si: folder named e_[2Jx instead of \"e\\x1b[2Jx\"\n"
                                          "e\\x1b[2Jx.si: 3 files (" + RipUtil::sizeText((44 + 2) + 8 + (44 + 1)) +
                                              ") in e_[2Jx/, 3 objects written, 0 skipped, 0 failed, 0 messages, T s\n");
    EXPECT_EQ(filesUnder(dir.path() / "e_[2Jx"),
              (std::vector<std::string>{"e_[2Jx-smk-3.smk", "e_[2Jx-wav-1.wav", "e_[2Jx-wav-11.wav"}));

    // Bytes that are no control byte stay in the names. Where printed, a name in
    // UTF-8 shows as typed; a byte that is not UTF-8 and a C1 control (U+009B
    // starts a command on some terminals) are escaped.
    dir.write("caf\xc3\xa9.si", cleanFile());
    dir.write("n\xff\xc2\x9b.si", cleanFile());
    const RunResult listed = runIn(dir, {"list", "--id", "3", "e\x1b[2Jx.si", "caf\xc3\xa9.si", "n\xff\xc2\x9b.si"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.out, "e\\x1b[2Jx.si\t3\tsmacker\t1\t8\te_[2Jx-smk-3.smk\t-\tin\\\\tro\\x01\n"
                          "caf\xc3\xa9.si\t3\tsmacker\t1\t8\tcaf\xc3\xa9-smk-3.smk\t-\tin\\\\tro\\x01\n"
                          "n\\xff\\xc2\\x9b.si\t3\tsmacker\t1\t8\tn\\xff\\xc2\\x9b-smk-3.smk\t-\tin\\\\tro\\x01\n");
    const RunResult verbose = runIn(dir, {"extract", "-qv", "--id", "3", "caf\xc3\xa9.si"});
    EXPECT_EQ(verbose.out, "caf\xc3\xa9/caf\xc3\xa9-smk-3.smk\n");
    EXPECT_TRUE(TestSupport::fileExists(dir.file("caf\xc3\xa9/caf\xc3\xa9-smk-3.smk")));
    const RunResult summary = runIn(dir, {"extract", "--id", "3", "n\xff\xc2\x9b.si"});
    EXPECT_EQ(withoutTime(summary.err), "n\\xff\\xc2\\x9b.si: 1 files (8 bytes) in n\\xff\\xc2\\x9b/, 1 objects written, 0 skipped, "
                                        "0 failed, 0 messages, T s\n");
}

// A name that is not UTF-8 goes into every JSON document as U+FFFD, in both
// forms: the documents stay valid, the page is written beside them.
TEST(CommandWords, NamesThatAreNotUtf8MakeValidJson)
{
    TempDir dir;
    const std::string name = "n\xff.si";
    dir.write(name, cleanFile());
    const std::string replaced = "n\xef\xbf\xbd";
    const RunResult extracted = runIn(dir, {"extract", "-q", "--manifest", "--html", name});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.err, "");
    const nlohmann::json manifest = nlohmann::json::parse(readText(dir.file("n\xff/n\xff-objects.json")));
    EXPECT_EQ(manifest.at("input"), replaced + ".si");
    EXPECT_EQ(manifest.at("objects").at(0).at("outputs"), nlohmann::json::array({replaced + "-wav-1.wav"}));
    EXPECT_TRUE(TestSupport::fileExists(dir.file("n\xff/index.html")));

    const RunResult old = runIn(dir, {name, "--manifest", "--html", "-o", dir.file("x\xfe")});
    EXPECT_EQ(old.status, 0);
    EXPECT_NO_THROW(nlohmann::json::parse(readText(dir.file("x\xfe-objects.json"))));
    EXPECT_TRUE(TestSupport::fileExists(dir.file("x\xfe-index.html")));

    const RunResult listed = runIn(dir, {"list", "--json", name});
    EXPECT_EQ(nlohmann::json::parse(listed.out).at(0).at("input"), replaced + ".si");
    const RunResult checked = runIn(dir, {"check", "--json", name});
    EXPECT_EQ(nlohmann::json::parse(checked.out).at(0).at("input"), replaced + ".si");

    // Python reads each strictly as UTF-8 JSON.
    std::ofstream(dir.file("listed.json"), std::ios::binary) << listed.out;
    std::ofstream(dir.file("checked.json"), std::ios::binary) << checked.out;
    std::ofstream(dir.file("read.py")) << "import json, sys\n"
                                          "for name in sys.argv[1:]:\n"
                                          "    with open(name, encoding='utf-8', errors='strict') as f:\n"
                                          "        document = json.load(f)\n"
                                          "    document = document[0] if isinstance(document, list) else document\n"
                                          "    print(ascii(document['input']))\n";
    const TestSupport::ProcessRun python = TestSupport::runProcess(
        TARNEX_PYTHON,
        {dir.file("read.py"), dir.file("n\xff/n\xff-objects.json"), dir.file("x\xfe-objects.json"),
         dir.file("listed.json"), dir.file("checked.json")},
        std::chrono::seconds(60));
    EXPECT_EQ(python.status, 0) << python.err;
    EXPECT_EQ(python.out, "'n\\ufffd.si'\n'n\\ufffd.si'\n'n\\ufffd.si'\n'n\\ufffd.si'\n");
}
#endif

// Of several inputs, one missing and one that is no script file: every
// input has its member, with the line said on standard error as its error,
// and the output is JSON.
TEST(CommandWords, JsonOfSeveralInputsHoldsAMemberForEach)
{
    TempDir dir;
    dir.write("in.si", cleanFile());
    dir.write("text.si", {'h', 'e', 'l', 'l', 'o'});
    const std::string err = "cannot open none.si: No such file or directory\ntext.si: not a script file\n";
    const RunResult checked = runIn(dir, {"check", "--json", "in.si", "none.si", "text.si"});
    EXPECT_EQ(checked.status, 4);
    EXPECT_EQ(checked.err, err);
    EXPECT_EQ(checked.out, "[\n{\"input\":\"in.si\",\"ok\":true,\"objects\":[],\"damage\":[]},\n"
                           "{\"input\":\"none.si\",\"ok\":false,\"error\":\"cannot open none.si: No such file or "
                           "directory\",\"objects\":[],\"damage\":[]},\n"
                           "{\"input\":\"text.si\",\"ok\":false,\"error\":\"text.si: not a script file\",\"objects\":[],"
                           "\"damage\":[]}\n]\n");

    const RunResult listed = runIn(dir, {"list", "--json", "none.si", "in.si", "text.si"});
    EXPECT_EQ(listed.status, 4);
    EXPECT_EQ(listed.err, err.substr(0, err.find('\n') + 1) + err.substr(err.find('\n') + 1));
    const nlohmann::json members = nlohmann::json::parse(listed.out);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0], nlohmann::json::parse(R"({"input": "none.si", "error": "cannot open none.si: No such file )"
                                                R"(or directory", "objects": [], "orphans": []})"));
    EXPECT_EQ(members[1].at("objects").size(), 4u);
    EXPECT_EQ(members[2].at("error"), "text.si: not a script file");

    // One input alone that cannot be read still gives its member.
    const RunResult alone = runIn(dir, {"check", "--json", "none.si"});
    EXPECT_EQ(nlohmann::json::parse(alone.out).at(0).at("ok"), false);
}

// --max-output bounds the whole run of the commands, whatever the number of
// inputs and of threads: what passes it ends the input that wrote it.
TEST(CommandWords, OutputLimitIsTheWholeRuns)
{
    TempDir dir;
    // 8 + 46 + 45 bytes of files for each input.
    std::vector<std::string> args{"extract", "-q", "--max-output", "250", "-C", "out"};
    for (const char* input : {"a.si", "b.si", "c.si", "d.si"}) {
        dir.write(input, cleanFile());
        args.push_back(input);
    }
    for (const char* jobs : {"-j1", "-j4"}) {
        SCOPED_TRACE(jobs);
        std::filesystem::remove_all(dir.path() / "out");
        std::vector<std::string> withJobs = args;
        withJobs.push_back(jobs);
        const RunResult run = runIn(dir, withJobs);
        EXPECT_EQ(run.status, 3);
        uint64_t bytes = 0;
        for (const std::string& file : filesUnder(dir.path() / "out")) {
            bytes += std::filesystem::file_size(dir.path() / "out" / file);
        }
        EXPECT_LE(bytes, 250u);
        EXPECT_GE(bytes, 250u - 46u);
        EXPECT_NE(run.err.find("Error: output limit of 250 reached; raise it with --max-output\n"), std::string::npos)
            << run.err;
        if (std::string(jobs) == "-j1") {
            // Two inputs whole, the third stopped at its video, the fourth at its first sound.
            EXPECT_EQ(run.err, "c.si: Error: output limit of 250 reached; raise it with --max-output\n"
                               "d.si: Error: output limit of 250 reached; raise it with --max-output\n");
            EXPECT_EQ(filesUnder(dir.path() / "out" / "c"), std::vector<std::string>{"c-wav-1.wav"});
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "out" / "d" / "d-wav-1.wav"));
        }
    }
}

#if !defined(_WIN32)
// Left out on Windows: Wine makes no symbolic links.

// A symbolic link planted where an input's folder, or a folder above it,
// goes under DIR is not followed: nothing is written through it.
TEST(CommandWords, LinksPlantedUnderTheDirectoryAreNotFollowed)
{
    struct Case {
        const char* name;
        const char* link;
        std::vector<std::string> inputs;
        std::string err;
    };
    const Case cases[] = {
        {"AtTheFolder", "out/in", {"in.si"},
         "cannot create out/in: out/in is a symbolic link, which is not followed\n"},
        {"AboveTheFolder", "out/Scripts", {"Scripts/in.si"},
         "cannot create out/Scripts/in: out/Scripts is a symbolic link, which is not followed\n"},
        {"OneOfSeveral", "out/in", {"other.si", "in.si"},
         "in.si: cannot create out/in: out/in is a symbolic link, which is not followed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "out");
        std::filesystem::create_directories(dir.path() / "Scripts");
        std::filesystem::create_directories(dir.path() / "elsewhere");
        dir.write("in.si", cleanFile());
        dir.write("other.si", cleanFile());
        dir.write("Scripts/in.si", cleanFile());
        std::filesystem::create_directory_symlink("../elsewhere", dir.path() / c.link);
        std::vector<std::string> args{"extract", "-q", "-C", "out"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        const RunResult run = runIn(dir, args);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "elsewhere"));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / c.link));
    }
    // DIR itself is the user's to choose, a link or not.
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "elsewhere");
    std::filesystem::create_directory_symlink("elsewhere", dir.path() / "out");
    dir.write("in.si", cleanFile());
    EXPECT_EQ(runIn(dir, {"extract", "-q", "-C", "out", "in.si"}).status, 0);
    EXPECT_TRUE(TestSupport::fileExists(dir.file("elsewhere/in/in-smk-3.smk")));
}
#endif

#if !defined(_WIN32)
// Left out on Windows, where a file of 2 GiB is no sparse file under Wine.

// A file larger than positions count is refused with the reason, not
// whatever the system said last.
TEST(CommandWords, AnInputTooLargeIsRefusedWithItsReason)
{
    TempDir dir;
    dir.write("big.si", cleanFile());
    std::filesystem::resize_file(dir.path() / "big.si", uint64_t{1} << 31);
    const RunResult run = runIn(dir, {"check", "big.si"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err, "cannot open big.si: File too large\n");
}
#endif
