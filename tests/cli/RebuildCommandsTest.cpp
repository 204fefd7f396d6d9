#include "cli/RebuildCommands.h"

#include "cli/Commands.h"

#include "files/System.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

using namespace RipSupport;
using TestSupport::RunResult;
using TestSupport::runIn;
using TestSupport::TempDir;

namespace {

// `path` as the program shows a file of a folder it was given.
std::string inFolderShown(const std::string& folder, const std::string& name)
{
    return folder + RipUtil::System::folderSeparator() + name;
}

const Bytes soundFormat = ScriptBuild::waveFormatPayload({});

// A sound of three chunks (its format, samples, the last one), a still
// image, a video, an FLC animation and a sound with a negative id.
Bytes sceneFile()
{
    const ScriptBuild::BitmapInfo info{.width = 2, .height = 2, .imageSize = 8};
    return fileOf({
        streamOf(leafObject(ObjectType::sound, 1, "chord"), {soundFormat, countingBytes(40), {}}),
        streamOf(leafObject(ObjectType::stillImage, 2, "card"),
                 {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), countingBytes(9), {}}),
        streamOf(leafObject(ObjectType::movingPicture, 3, "intro"), {smackerPayload(30), {}}),
        streamOf(leafObject(ObjectType::movingPicture, 4, "bounce"),
                 {[] {
                      Bytes head = countingBytes(40);
                      ScriptBuild::putTag(head, 26, "BABL");
                      return head;
                  }(),
                  {}}),
        streamOf(leafObject(ObjectType::sound, 0xFFFFFFFE, "minus"), {soundFormat, countingBytes(20), {}}),
    });
}

// A folder with the scene as in.si and media to put back into it.
struct Scene {
    TempDir dir;
    Scene()
    {
        dir.write("in.si", sceneFile());
        dir.write("new.wav", ScriptBuild::waveFile({}, countingBytes(100, 7)));
        dir.write("new.bmp", ScriptBuild::bmpFile(3, 2, ScriptBuild::distinctColours(), countingBytes(6, 5)));
        dir.write("new.smk", smackerPayload(50, 2));
        dir.write("odd.wav", [] {
            Bytes wav = ScriptBuild::waveFile({}, countingBytes(10));
            ScriptBuild::putLittle(wav, 34, 24, 2);
            return wav;
        }());
    }
};

} // namespace

// Whatever is refused is refused before anything is written, with one line
// and the status the table of statuses gives it.
TEST(RebuildCommands, RefusalsTellOneLineEachAndWriteNothing)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::string replaceUsage = "usage: tarnex replace [OPTIONS] FILE -o OUT ID=MEDIA...\n";
    const std::string packUsage = "usage: tarnex pack [OPTIONS] FILE DIR -o OUT\n";
    const Case cases[] = {
        // The command line.
        {"NoInput", {"replace"}, 1, "no input file; " + replaceUsage},
        {"NoReplacement", {"replace", "in.si", "-o", "out.si"}, 1, "no replacement given; " + replaceUsage},
        {"NoOutput", {"replace", "in.si", "1=new.wav"}, 1, "no output file (-o OUT); " + replaceUsage},
        {"NotAnOperand", {"replace", "in.si", "-o", "out.si", "new.wav"}, 1,
         "bad replacement new.wav: ID=MEDIA expected; " + replaceUsage},
        {"IdNotANumber", {"replace", "in.si", "-o", "out.si", "chord=new.wav"}, 1,
         "bad replacement chord=new.wav: ID=MEDIA expected; " + replaceUsage},
        {"IdPastThirtyTwoBits", {"replace", "in.si", "-o", "out.si", "4294967296=new.wav"}, 1,
         "bad replacement 4294967296=new.wav: ID=MEDIA expected; " + replaceUsage},
        {"NegativeIdBeforeTheEndOfOptions", {"replace", "in.si", "-o", "out.si", "-2=new.wav"}, 1,
         "unknown option -2=new.wav\n"},
        {"OutputIsTheInput", {"replace", "in.si", "-o", "in.si", "1=new.wav"}, 1,
         "cannot write in.si: it is the input file\n"},
        {"OutputIsTheInputSpeltOtherwise", {"replace", "in.si", "-o", "./other/../in.si", "1=new.wav"}, 1,
         "cannot write ./other/../in.si: it is the input file\n"},
        {"OutputIsAnotherNameOfTheInput", {"replace", "in.si", "-o", "link.si", "1=new.wav"}, 1,
         "cannot write link.si: it is the input file\n"},
        {"OptionOfAnotherCommand", {"replace", "--json", "in.si", "-o", "out.si", "1=new.wav"}, 1,
         "option --json does not apply to tarnex replace\n"},
        {"DryRunIsPacks", {"replace", "-n", "in.si", "-o", "out.si", "1=new.wav"}, 1,
         "option --dry-run does not apply to tarnex replace\n"},
        {"PackWithoutFolder", {"pack", "in.si", "-o", "out.si"}, 1, "no folder given; " + packUsage},
        {"PackWithTooMuch", {"pack", "in.si", "d", "e", "-o", "out.si"}, 1, "unexpected argument e; " + packUsage},
        {"PackWithoutOutput", {"pack", "in.si", "d"}, 1, "no output file (-o OUT); " + packUsage},
        {"DiffOfOne", {"diff", "in.si"}, 1, "two files to compare; usage: tarnex diff [OPTIONS] A B\n"},
        {"OutputForDiff", {"diff", "--output", "x", "in.si", "in.si"}, 1, "option --output does not apply to tarnex diff\n"},
        {"OutputForExtractIsAnOldHabit", {"extract", "-o", "d", "in.si"}, 1, "unknown option -o\n"},
        {"HelpOfAMistypedCommand", {"help", "rplace"}, 1, "unknown command rplace; did you mean replace?\n"},
        // What the replacements are.
        {"UnknownId", {"replace", "in.si", "-o", "out.si", "9=new.wav"}, 3, "object 9: no such object\n"},
        {"WrongKind", {"replace", "in.si", "-o", "out.si", "1=new.bmp"}, 3, "object 1 \"chord\": a sound takes a WAV file\n"},
        {"BrokenRule", {"replace", "in.si", "-o", "out.si", "1=odd.wav"}, 3,
         "object 1 \"chord\": odd.wav: not 8 or 16 bits per sample\n"},
        {"Animation", {"replace", "in.si", "-o", "out.si", "4=new.bmp"}, 3,
         "object 4 \"bounce\": an FLC animation cannot be put back\n"},
        {"MediaNotThere", {"replace", "in.si", "-o", "out.si", "2=gone.bmp"}, 3,
         "object 2 \"card\": cannot open gone.bmp: No such file or directory\n"},
        {"SameIdTwice", {"replace", "in.si", "-o", "out.si", "1=new.wav", "1=gone.wav"}, 3, "object 1 \"chord\": given twice\n"},
        {"EveryRefusalTold", {"replace", "in.si", "-o", "out.si", "3=new.wav", "9=new.wav", "2=new.bmp"}, 3,
         "object 3 \"intro\": a Smacker video takes a Smacker file\nobject 9: no such object\n"},
        // What FILE and DIR are.
        {"InputNotThere", {"replace", "none.si", "-o", "out.si", "1=new.wav"}, 4,
         "cannot open none.si: No such file or directory\n"},
        {"InputNotAScript", {"replace", "new.wav", "-o", "out.si", "1=new.wav"}, 4, "new.wav: not a script file\n"},
        {"InputCutShort", {"replace", "cut.si", "-o", "out.si", "1=new.wav"}, 7,
         "cut.si: damaged, not rebuilt (tarnex check cut.si tells why)\n"},
        {"FolderWithoutManifest", {"pack", "in.si", ".", "-o", "out.si"}, 3,
         "cannot pack from .: no manifest in it (tarnex extract --manifest writes one)\n"},
        {"FolderOfAnotherFile", {"pack", "in.si", "other/another", "-o", "out.si"}, 3,
         "cannot pack from other/another: it was extracted from another file than in.si\n"},
        {"DiffOfANonScript", {"diff", "in.si", "new.smk"}, 4, "new.smk: not a script file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        const Bytes whole = sceneFile();
        scene.dir.write("cut.si", Bytes(whole.begin(), whole.end() - 30));
        Bytes another = whole;
        another[another.size() - 1] ^= 1;
        scene.dir.write("another.si", another);
        ASSERT_EQ(runIn(scene.dir, {"extract", "-q", "--manifest", "-C", "other", "another.si"}).status, 0);
        TestSupport::addName(scene.dir.file("in.si"), scene.dir.file("link.si"));
        const std::vector<std::string> before = scene.dir.names();
        const RunResult result = runIn(scene.dir, c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(scene.dir.names(), before);
    }
}

// A replacement tells each object put back on standard output and sums up
// on standard error; -q leaves the summary out. A negative id follows "--".
TEST(RebuildCommands, ReplaceTellsEachObjectAndTheFileWritten)
{
    Scene scene;
    const RunResult result =
        runIn(scene.dir, {"replace", "in.si", "-o", "out.si", "3=new.smk", "2=new.bmp", "--", "-2=new.wav"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "object -2 \"minus\": 36 -> 116 media bytes\n"
                          "object 2 \"card\": 1073 -> 1073 media bytes\n"
                          "object 3 \"intro\": 30 -> 50 media bytes\n");
    const Bytes written = TestSupport::readFile(scene.dir.file("out.si"));
    EXPECT_EQ(result.err, "out.si: 3 objects put back, " + std::to_string(sceneFile().size()) + " -> " +
                              std::to_string(written.size()) + " bytes\n");

    const RunResult quiet = runIn(scene.dir, {"replace", "-q", "in.si", "-o", "again.si", "1=new.wav"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "object 1 \"chord\": 56 -> 116 media bytes\n");
    EXPECT_EQ(quiet.err, "");

    // What diff tells of the two files, as lines and as JSON.
    const RunResult lines = runIn(scene.dir, {"diff", "in.si", "out.si"});
    EXPECT_EQ(lines.status, 8);
    EXPECT_EQ(lines.out, "changed -2 \"minus\": media\nchanged 2 \"card\": media\nchanged 3 \"intro\": media\n");
    EXPECT_EQ(lines.err, "in.si and out.si: 3 objects differ\n");
    const RunResult json = runIn(scene.dir, {"diff", "--json", "-q", "in.si", "out.si"});
    EXPECT_EQ(json.status, 8);
    EXPECT_EQ(json.err, "");
    const nlohmann::json elements = nlohmann::json::parse(json.out);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].at("id"), -2);
    EXPECT_EQ(elements[0].at("change"), "changed");
    EXPECT_EQ(elements[0].at("media"), true);
    EXPECT_EQ(elements[0].at("record"), nlohmann::json::array());
    EXPECT_EQ(elements[0].at("before").at("mediaBytes"), 36);
    EXPECT_EQ(elements[0].at("after").at("mediaBytes"), 116);
    EXPECT_EQ(elements[0].at("after").at("kind"), "sound");

    const RunResult same = runIn(scene.dir, {"diff", "in.si", "in.si"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(same.err, "in.si and in.si: no object differs\n");
}

// Each command's help: its usage, its options, what it does and its statuses.
TEST(RebuildCommands, HelpTellsTheOperandsOptionsAndStatuses)
{
    TempDir dir;
    const RunResult pack = runIn(dir, {"help", "pack"});
    EXPECT_EQ(pack.status, 0);
    EXPECT_TRUE(pack.out.starts_with("usage: tarnex pack [OPTIONS] FILE DIR -o OUT\n\n"
                                     "Options:\n"
                                     "\t-q, --quiet\t\t\tNo summary line\n"
                                     "\t-o, --output OUT\t\tWrite the rebuilt file as OUT (never\n"
                                     "\t\t\t\t\tFILE itself)\n"
                                     "\t-n, --dry-run\t\t\tPrint what would be put back, write\n"
                                     "\t\t\t\t\tnothing\n"
                                     "\t-h, --help\t\t\tShow this text\n\n"
                                     "DIR is FILE's folder that \"tarnex extract --manifest\" wrote;\n"))
        << pack.out;
    EXPECT_NE(pack.out.find("\nExit status:\n"), std::string::npos);
    EXPECT_EQ(runIn(dir, {"pack", "--help"}).out, pack.out);
    for (const char* word : {"replace", "diff"}) {
        SCOPED_TRACE(word);
        const RunResult help = runIn(dir, {"help", word});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("usage: tarnex " + std::string(word) + " [OPTIONS] " +
                                         std::string(RipUtil::commandOperands(*RipUtil::commandNamed(word))) + "\n"));
    }
    EXPECT_NE(runIn(dir, {"help", "diff"}).out.find("Status 0: no object differs; 8: some do.\n"), std::string::npos);
    const std::string overview = runIn(dir, {"help"}).out;
    for (const char* line : {"\treplace\t\t\t\tWrite FILE with the media of objects\n", "\tpack\t\t\t\tWrite FILE",
                             "\tdiff\t\t\t\tTell the objects two files hold\n"}) {
        EXPECT_NE(overview.find(line), std::string::npos) << line;
    }
}

// Objects added, removed and renamed are told by what changed.
TEST(RebuildCommands, DiffTellsAddedRemovedAndRecordFields)
{
    TempDir dir;
    dir.write("a.si", fileOf({streamOf(leafObject(ObjectType::sound, 1, "chord"), {soundFormat, {1, 2}, {}}),
                              streamOf(leafObject(ObjectType::sound, 2, "gone"), {soundFormat, {3}, {}})}));
    dir.write("b.si", fileOf({streamOf(leafObject(ObjectType::sound, 1, "chord2"), {soundFormat, {1, 2}, {}}),
                              streamOf(leafObject(ObjectType::sound, 5, "new"), {soundFormat, {3}, {}})}));
    const RunResult result = runIn(dir, {"diff", "a.si", "b.si"});
    EXPECT_EQ(result.status, 8);
    EXPECT_EQ(result.out, "changed 1 \"chord2\": name\nremoved 2 \"gone\"\nadded 5 \"new\"\n");
    const nlohmann::json elements = nlohmann::json::parse(runIn(dir, {"diff", "--json", "a.si", "b.si"}).out);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].at("record"), nlohmann::json::array({"name"}));
    EXPECT_EQ(elements[0].at("media"), false);
    EXPECT_FALSE(elements[1].contains("after"));
    EXPECT_FALSE(elements[2].contains("before"));
}

// pack puts back the files of the folder that changed since the manifest
// was written, and a dry run tells the same and writes nothing.
TEST(RebuildCommands, PackPutsBackWhatChangedInTheFolder)
{
    Scene scene;
    ASSERT_EQ(runIn(scene.dir, {"extract", "-q", "--manifest", "-C", "x", "in.si"}).status, 0);
    const RunResult untouched = runIn(scene.dir, {"pack", "in.si", "x/in", "-o", "copy.si"});
    EXPECT_EQ(untouched.status, 0);
    EXPECT_EQ(untouched.out, "");
    EXPECT_EQ(TestSupport::readFile(scene.dir.file("copy.si")), sceneFile());

    scene.dir.write("x/in/in-bmp-2.bmp", TestSupport::readFile(scene.dir.file("new.bmp")));
    std::filesystem::remove(scene.dir.path() / "x/in/in-wav-1.wav");
    const RunResult dry = runIn(scene.dir, {"pack", "--dry-run", "in.si", "x/in"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.out, "object 2 \"card\": 1073 -> 1073 media bytes\n");
    const std::string gone = inFolderShown("x/in", "in-wav-1.wav");
    EXPECT_EQ(dry.err, gone + ": not there, object 1 left as it is\n"
                       "dry run: 1 object would be put back, " + std::to_string(sceneFile().size()) + " -> " +
                           std::to_string(sceneFile().size()) + " bytes, nothing written\n");

    const RunResult packed = runIn(scene.dir, {"pack", "-q", "in.si", "x/in", "-o", "out.si"});
    EXPECT_EQ(packed.status, 0);
    EXPECT_EQ(packed.out, dry.out);
    EXPECT_EQ(packed.err, gone + ": not there, object 1 left as it is\n");
    const RunResult differs = runIn(scene.dir, {"diff", "-q", "in.si", "out.si"});
    EXPECT_EQ(differs.status, 8);
    EXPECT_EQ(differs.out, "changed 2 \"card\": media\n");
}
