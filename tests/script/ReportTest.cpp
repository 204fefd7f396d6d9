#include "builder/ScriptBuilder.h"
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "script/Parser.h"
#include "script/Report.h"
#include "tests/TestSupport.h"
#include "tests/script/ParseSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace LegoIsland;
using ParseSupport::consoleOf;
using ParseSupport::parseFile;
using ScriptBuild::ObjectShape;
using ScriptBuild::ScriptBuilder;
using TestSupport::TempDir;

namespace {

// The report of `file`, and what writing it logged.
struct Written {
    // Read back from the file, so it shows what was really stored.
    std::string text;
    std::string log;
};

Written reportOf(const RIFFOMNIChunk& file)
{
    TempDir dir;
    RipUtil::Outputs outputs;
    const std::string name = dir.file("x-report.txt");
    Written written;
    // The check sits inside the function that consoleOf runs, so the writer's result is tested
    // while its console output is being captured. A failed write does not end the test here; the
    // comparison of the text then fails as well.
    written.log = consoleOf([&] { EXPECT_TRUE(writeReport(file, outputs.create(name))); });
    written.text = TestSupport::readText(name);
    return written;
}

// The fifteen lines of an object whose other fields are all zero or empty.
std::string objectPart(int address, int length, const std::string& name, int id, const std::string& filename)
{
    // The three tabs are fixed and not worked out from the depth, because a child object is
    // reported at the same indentation as its parent.
    return "\t\t\tMxOb\n"
           "\t\t\t\tAddress: " + std::to_string(address) + "\n"
           "\t\t\t\tLength: " + std::to_string(length) + "\n"
           "\t\t\t\tType ID: 0\n"
           "\t\t\t\tType: \n"
           "\t\t\t\tunk1: 0\n"
           "\t\t\t\tName: " + name + "\n"
           "\t\t\t\tObj ID: " + std::to_string(id) + "\n"
           "\t\t\t\tunk5: 0\n"
           "\t\t\t\tunk6: 0\n"
           "\t\t\t\tunk7: 0\n"
           "\t\t\t\tunk8: 0\n"
           "\t\t\t\tobjinf_runlen: 0\n"
           "\t\t\t\tobjinf: \n"
           "\t\t\t\tfilename: " + filename + "\n";
}

} // namespace

TEST(WriteReport, LeafStreamWithDataChunks)
{
    // The large values show how fields are printed: 65535 in unk4 stays positive, while 4294967295
    // in the header's unk5 comes out as -1 and 4294967294 in the object's unk8 as -2. The second
    // data chunk has no media, so its length is that of the fixed fields alone, 14.
    const auto bytes = ScriptBuilder::scriptFile(
        {{.object = {.typeId = 4, .typeName = "Wave", .unk1 = 7, .name = "snd", .objectId = 5, .unk8 = 4294967294u,
                     .filename = "a.wav"},
          .chunks = {{.flags = 2, .objectId = 5, .payload = {1, 2, 3}}, {.objectId = 5}}}},
        {.unk1 = 1, .unk2 = 2, .unk3 = 3, .unk4 = 65535, .unk5 = 4294967295u});
    const auto parsed = parseFile(bytes);
    // Asserted first, since a file the parser complained about would make the comparison of the
    // text below misleading.
    ASSERT_EQ(parsed.log, "");
    const Written written = reportOf(parsed.file);
    EXPECT_EQ(written.log, "");
    // The numbers follow from a file of 276 bytes. The RIFF line shows 276 - 8 = 268, with the
    // form type counted, but the LIST at 48 shows 276 - 48 - 12 = 216, with its type left out. The
    // first MxCh has 14 fixed bytes and 3 of media, 17, shown as 18 with the pad byte, so the next
    // one is at 228 + 8 + 18 = 254.
    EXPECT_EQ(written.text, "RIFF/OMNI: length 268\n"
                            "\tMxHd\n"
                            "\t\tAddress: 12\n"
                            "\t\tLength: 12\n"
                            "\t\tunk1: 1\n"
                            "\t\tunk2: 2\n"
                            "\t\tunk3: 3\n"
                            "\t\tunk4: 65535\n"
                            "\t\tunk5: -1\n"
                            "\tMxOf\n"
                            "\t\tAddress: 32\n"
                            "\t\tLength: 8\n"
                            "\t\tReported entries: 1\n"
                            "\t\tActual entries: 1\n"
                            "\tLIST/MxSt\n"
                            "\t\tAddress: 48\n"
                            "\t\tLength: 216\n"
                            "\t\tEntries: 1\n"
                            "\t\tMxSt 0\n"
                            "\t\t\tAddress: 60\n"
                            "\t\t\tLength: 208\n"
                            "\t\t\tMxOb\n"
                            "\t\t\t\tAddress: 68\n"
                            "\t\t\t\tLength: 140\n"
                            "\t\t\t\tType ID: 4\n"
                            "\t\t\t\tType: Wave\n"
                            "\t\t\t\tunk1: 7\n"
                            "\t\t\t\tName: snd\n"
                            "\t\t\t\tObj ID: 5\n"
                            "\t\t\t\tunk5: 0\n"
                            "\t\t\t\tunk6: 0\n"
                            "\t\t\t\tunk7: 0\n"
                            "\t\t\t\tunk8: -2\n"
                            "\t\t\t\tobjinf_runlen: 0\n"
                            "\t\t\t\tobjinf: \n"
                            "\t\t\t\tfilename: a.wav\n"
                            "\t\t\tLISTMxDa\n"
                            "\t\t\t\tAddress: 216\n"
                            "\t\t\t\tLength: 48\n"
                            "\t\t\t\tEntries: 2\n"
                            "\t\t\t\tMxCh 0\n"
                            "\t\t\t\t\tAddress: 228\n"
                            "\t\t\t\t\tLength: 18\n"
                            "\t\t\t\t\tunk1: 2\n"
                            "\t\t\t\t\tObj ID: 5\n"
                            "\t\t\t\tMxCh 1\n"
                            "\t\t\t\t\tAddress: 254\n"
                            "\t\t\t\t\tLength: 14\n"
                            "\t\t\t\t\tunk1: 0\n"
                            "\t\t\t\t\tObj ID: 5\n");
}

TEST(WriteObjectReport, ChildrenBetweenStartAndEndLinesAtTheirParentsIndentation)
{
    const ObjectShape shape{.name = "P",
                          .objectId = 1,
                          .children = {{.name = "A", .objectId = 2, .filename = "a"},
                                       {.name = "B",
                                        .objectId = 3,
                                        .children = {{.name = "C", .objectId = 4, .filename = "c"}}}}};
    const auto bytes = ScriptBuilder().mxOb(shape).take();
    const auto parsed = ParseSupport::parseAt<MxObChunk>(
        bytes, 0, [](MxObChunk& record, RipUtil::RipInput& input, RipUtil::RipLog& log) { parseMxOb(record, input, log); });
    ASSERT_EQ(parsed.log, "");
    std::string text = "before\n";
    writeObjectReport(parsed.record, text);
    EXPECT_EQ(text, "before\n" + objectPart(0, 524, "P", 1, "") +
                        "\t\t\t\tLISTMxCh\n"
                        "\t\t\t\t\tAddress: 111\n"
                        "\t\t\t\t\tLength: 408\n"
                        "\t\t\t\t\tEntries: 2\n"
                        "!!!=== START ENTRY LIST (2 ENTRIES) ===!!!\n" +
                        objectPart(127, 130, "A", 2, "a") + objectPart(265, 258, "B", 3, "") +
                        "\t\t\t\tLISTMxCh\n"
                        "\t\t\t\t\tAddress: 376\n"
                        "\t\t\t\t\tLength: 142\n"
                        "\t\t\t\t\tEntries: 1\n"
                        "!!!=== START ENTRY LIST (1 ENTRIES) ===!!!\n" +
                        objectPart(392, 130, "C", 4, "c") +
                        "!!!=== END ENTRY LIST (1 ENTRIES) ===!!!\n"
                        "!!!=== END ENTRY LIST (2 ENTRIES) ===!!!\n");
}

TEST(WriteReport, AbsentPartsAreLeftOutOrShownFresh)
{
    // No MxOf is written, so the stream list follows the header directly at 32 and the entry table
    // keeps its defaults.
    ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.list("MxSt", [&] {
            // No object.
            b.mxSt([&] { b.list("MxDa", [&] { b.mxCh({.objectId = 9}); }); });
            // No data list.
            b.mxSt([&] { b.mxOb({.objectId = 8, .filename = "f"}); });
            // A child list that starts with "RAND" shows one byte less.
            b.mxSt([&] {
                b.mxOb({.objectId = 5, .children = {{.objectId = 6, .filename = "c"}}, .rand = true});
            });
            // A child list of another type is not shown.
            b.mxSt([&] { b.mxOb({.objectId = 7, .composite = true, .childListType = "MxDa"}); });
        });
    });
    const auto parsed = parseFile(b.bytes());
    ASSERT_EQ(parsed.log, "");
    const Written written = reportOf(parsed.file);
    EXPECT_EQ(written.log, "");
    // The two kinds of absence look different. The missing MxOf is printed with the values of a
    // fresh record, while a missing object or data list leaves no lines in its stream. In the list
    // with "RAND" the child is at 379, 31 bytes after the list's start at 348, where a plain child
    // list has its first child 16 bytes on.
    EXPECT_EQ(written.text, "RIFF/OMNI: length 642\n"
                            "\tMxHd\n"
                            "\t\tAddress: 12\n"
                            "\t\tLength: 12\n"
                            "\t\tunk1: 0\n"
                            "\t\tunk2: 0\n"
                            "\t\tunk3: 0\n"
                            "\t\tunk4: 0\n"
                            "\t\tunk5: 0\n"
                            "\tMxOf\n"
                            "\t\tAddress: 4294967295\n"
                            "\t\tLength: 4294967287\n"
                            "\t\tReported entries: 0\n"
                            "\t\tActual entries: 0\n"
                            "\tLIST/MxSt\n"
                            "\t\tAddress: 32\n"
                            "\t\tLength: 606\n"
                            "\t\tEntries: 4\n"
                            "\t\tMxSt 0\n"
                            "\t\t\tAddress: 44\n"
                            "\t\t\tLength: 34\n"
                            "\t\t\tLISTMxDa\n"
                            "\t\t\t\tAddress: 52\n"
                            "\t\t\t\tLength: 22\n"
                            "\t\t\t\tEntries: 1\n"
                            "\t\t\t\tMxCh 0\n"
                            "\t\t\t\t\tAddress: 64\n"
                            "\t\t\t\t\tLength: 14\n"
                            "\t\t\t\t\tunk1: 0\n"
                            "\t\t\t\t\tObj ID: 9\n"
                            "\t\tMxSt 1\n"
                            "\t\t\tAddress: 86\n"
                            "\t\t\tLength: 136\n" +
                                objectPart(94, 128, "", 8, "f") +
                                "\t\tMxSt 2\n"
                                "\t\t\tAddress: 230\n"
                                "\t\t\tLength: 278\n" +
                                objectPart(238, 270, "", 5, "") +
                                "\t\t\t\tLISTMxCh\n"
                                "\t\t\t\t\tAddress: 348\n"
                                "\t\t\t\t\tLength: 155\n"
                                "\t\t\t\t\tEntries: 1\n"
                                "!!!=== START ENTRY LIST (1 ENTRIES) ===!!!\n" +
                                objectPart(379, 128, "", 6, "c") +
                                "!!!=== END ENTRY LIST (1 ENTRIES) ===!!!\n"
                                "\t\tMxSt 3\n"
                                "\t\t\tAddress: 516\n"
                                "\t\t\tLength: 126\n" +
                                objectPart(524, 118, "", 7, ""));
}

TEST(WriteReport, FreshFileShowsItsDefaults)
{
    const Written written = reportOf(RIFFOMNIChunk{});
    EXPECT_EQ(written.log, "");
    // A fresh record has offset -1 and total size -1, and both kinds of number are printed as
    // unsigned 32-bit values. The length takes off the head: -1 - 8 = -9 gives 4294967287, and for
    // the LIST with its 12 bytes -13 gives 4294967283.
    EXPECT_EQ(written.text, "RIFF/OMNI: length 4294967287\n"
                            "\tMxHd\n"
                            "\t\tAddress: 4294967295\n"
                            "\t\tLength: 4294967287\n"
                            "\t\tunk1: 0\n"
                            "\t\tunk2: 0\n"
                            "\t\tunk3: 0\n"
                            "\t\tunk4: 0\n"
                            "\t\tunk5: 0\n"
                            "\tMxOf\n"
                            "\t\tAddress: 4294967295\n"
                            "\t\tLength: 4294967287\n"
                            "\t\tReported entries: 0\n"
                            "\t\tActual entries: 0\n"
                            "\tLIST/MxSt\n"
                            "\t\tAddress: 4294967295\n"
                            "\t\tLength: 4294967283\n"
                            "\t\tEntries: 0\n");
}

TEST(WriteReport, ReportLargerThanOneWriteIsComplete)
{
    // Enough empty streams for the text to be handed to the file in several pieces.
    constexpr int streams = 3000;
    ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.list("MxSt", [&] {
            for (int i = 0; i < streams; ++i) {
                // An empty stream is 8 bytes of head and nothing else. With the list at 32 and its
                // 12 bytes of head, stream i is at 44 + 8 * i, the last one at 44 + 8 * 2999 =
                // 24036.
                b.mxSt([] {});
            }
        });
    });
    const auto parsed = parseFile(b.bytes());
    std::string expected;
    for (int i = 0; i < streams; ++i) {
        expected += "\t\tMxSt " + std::to_string(i) + "\n\t\t\tAddress: " + std::to_string(44 + 8 * i) +
                    "\n\t\t\tLength: 0\n";
    }
    const Written written = reportOf(parsed.file);
    // Guards the subtraction below: the sizes are unsigned, so a report shorter than the expected
    // tail would wrap round to a huge start position.
    ASSERT_GT(written.text.size(), expected.size());
    EXPECT_EQ(written.text.substr(written.text.size() - expected.size()), expected);
    // 16 is the length of the line "\t\tEntries: 3000\n". Its first match must lie directly before
    // the tail, so the stream parts begin just once and nothing stands between them and their
    // count.
    EXPECT_EQ(written.text.find("\t\tEntries: 3000\n\t\tMxSt 0\n"), written.text.size() - expected.size() - 16);
}

TEST(WriteReport, FailureToWriteIsReportedAndTheInputIsNeverReplaced)
{
    TempDir dir;
    // Four bytes are enough, because this file is not parsed; they serve to show at the end
    // whether it was touched.
    const std::string input = dir.write("game.si", {'R', 'I', 'F', 'F'});
    const std::string link = dir.file("link.si");
    // A second name for the same file, which a comparison of the names alone would not recognise
    // as the input.
    TestSupport::addName(input, link);
    // Here Outputs is told which file is the input, unlike in reportOf, where there is none to
    // protect.
    RipUtil::Outputs outputs(input);
    struct Case {
        const char* name;
        std::string reportName;
    };
    const Case cases[] = {
        {"MissingFolder", dir.file("no/such/x-report.txt")},
        {"TheInputItself", input},
        {"TheInputThroughALink", link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so the false expected below has to come from writeReport.
        bool written = true;
        const std::string log = consoleOf([&] { written = writeReport(RIFFOMNIChunk{}, outputs.create(c.reportName)); });
        EXPECT_FALSE(written);
        // The failure is told by the return value alone; nothing is printed.
        EXPECT_EQ(log, "");
    }
    // Checked after the last case, so it covers them together. The refusal has to come before the
    // file is opened for writing, since opening it that way could already have emptied it.
    EXPECT_EQ(TestSupport::readText(input), "RIFF");
}

TEST(WriteReport, IncompleteWriteIsReported)
{
    // /dev/full is a Linux device that can be opened but fails each write as if the disk were
    // full. The failure therefore comes after the file was created, later than in the test above.
    // Systems without the device skip the test.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no device that is always full";
    }
    RipUtil::Outputs outputs;
    bool written = true;
    const std::string log = consoleOf([&] { written = writeReport(
        RIFFOMNIChunk{}, outputs.create("/dev/full", RipUtil::OutputFile::Counting::counted, RipUtil::OutputFile::Naming::whole)); });
    // Output that opened normally but could not be stored must still count as failed, so
    // writeReport has to look at the result of the writing and not just at that of the opening.
    EXPECT_FALSE(written);
    EXPECT_EQ(log, "");
}
