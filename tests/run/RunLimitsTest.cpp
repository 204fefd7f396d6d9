// The two limits of a run at small values, on script files made here: the
// bytes of all files written, and the number of ERROR and WARNING lines.
#include "tests/RipSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

using namespace RipSupport;
using ScriptBuild::ScriptBuilder;

namespace {

// A sound of `samples` bytes: a WAV of 44 + samples bytes.
StreamShape sound(uint32_t id, size_t samples)
{
    return objectStream(ObjectType::sound, id,
                        {ScriptBuild::waveFormatPayload({}), countingBytes(samples, static_cast<uint8_t>(id)), {}});
}

// Data chunks of objects 101, 102, ... that the file does not describe: one
// WARNING line each.
StreamShape orphans(uint32_t count)
{
    StreamShape stream{ObjectShape{.typeId = typeCode(ObjectType::composite), .objectId = 100, .filename = "x"}, {}};
    for (uint32_t k = 1; k <= count; ++k) {
        stream.chunks.push_back(DataShape{.objectId = 100 + k, .payload = {1}});
    }
    return stream;
}

std::string missingLines(uint32_t from, uint32_t to, const char* end)
{
    std::string lines;
    for (uint32_t id = from; id <= to; ++id) {
        lines += "WARNING: Missing MxOb for object " + std::to_string(id) + end;
    }
    return lines;
}

} // namespace

// Three sounds of 1044, 1044 and 2044 bytes and the report: the run stops
// before the file that would pass the limit, which is not left behind; the
// files written before it and the log stay.
TEST(RunLimits, OutputStopsBeforeTheFileThatWouldPassTheLimit)
{
    const Bytes file = ScriptBuilder::scriptFile({sound(1, 1000), sound(2, 1000), sound(3, 2000)});
    const std::vector<std::string> allSounds{"-log.txt", "-wav-1.wav", "-wav-2.wav", "-wav-3.wav"};
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string err;
        std::vector<std::string> files; // suffixes, the log among them
    };
    const Case cases[] = {
        {"ThirdSoundPassesIt", {"--max-output", "4000"}, 3,
         "Error: output limit of 4000 reached; raise it with --max-output\n",
         {"-log.txt", "-wav-1.wav", "-wav-2.wav"}},
        {"ExactlyTheLimit", {"--max-output", "4132"}, 0, "", allSounds},
        {"OneByteShort", {"--max-output", "4131"}, 3,
         "Error: output limit of 4131 reached; raise it with --max-output\n",
         {"-log.txt", "-wav-1.wav", "-wav-2.wav"}},
        {"KilobytesAsWritten", {"--max-output", "2K"}, 3,
         "Error: output limit of 2K reached; raise it with --max-output\n", {"-log.txt", "-wav-1.wav"}},
        {"NothingAtAll", {"--max-output", "0"}, 3, "Error: output limit of 0 reached; raise it with --max-output\n",
         {"-log.txt"}},
        {"TheLaterOptionCounts", {"--max-output", "1", "--max-output", "1M"}, 0, "", allSounds},
        {"DefaultIsFarAbove", {}, 0, "", allSounds},
    };
    const auto whole = rip(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(file, c.options);
        EXPECT_EQ(ripped->result.status, c.status);
        EXPECT_EQ(ripped->result.err, c.err);
        std::vector<std::string> files = ripped->outputs();
        files.push_back("-log.txt");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
        for (const std::string& suffix : c.files) {
            if (suffix != "-log.txt" && suffix != "-report.txt") {
                EXPECT_EQ(ripped->read(suffix), whole->read(suffix)) << suffix;
            }
        }
        EXPECT_TRUE(ripped->has("-log.txt"));
    }

    // The report's bytes count as well: with it, the third sound no longer fits.
    const auto reported = rip(file, {"--enable_report"});
    const std::string limit = std::to_string(reported->read("-report.txt").size() + 4131);
    const auto ripped = rip(file, {"--enable_report", "--max-output", limit});
    EXPECT_EQ(ripped->result.status, 3);
    EXPECT_EQ(ripped->result.err, "Error: output limit of " + limit + " reached; raise it with --max-output\n");
    EXPECT_EQ(ripped->outputs(), (std::vector<std::string>{"-report.txt", "-wav-1.wav", "-wav-2.wav"}));
}

// A still image that states 16384 x 8192 cells takes 128 MB of cells and
// would give a BMP of 128 MB: the limit stops it while its rows are written,
// and no piece of it stays. Its bytes go with it, so the manifest, written
// last, still fits in what the limit leaves.
TEST(RunLimits, ABigPictureStopsAtTheLimit)
{
    const ScriptBuild::BitmapInfo info{.width = 16384, .height = 8192, .imageSize = 16384 * 8192};
    const Bytes file = ScriptBuilder::scriptFile(
        {sound(1, 10), objectStream(ObjectType::stillImage, 2,
                                    {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()),
                                     countingBytes(5000), {}})});
    for (const bool manifest : {false, true}) {
        SCOPED_TRACE(manifest ? "with the manifest" : "alone");
        std::vector<std::string> options{"--max-output", "1M"};
        std::vector<std::string> outputs{"-wav-1.wav"};
        if (manifest) {
            options.push_back("--manifest");
            outputs.insert(outputs.begin(), "-objects.json");
        }
        const auto ripped = rip(file, options);
        EXPECT_EQ(ripped->result.status, 3);
        EXPECT_EQ(ripped->result.err, "Error: output limit of 1M reached; raise it with --max-output\n");
        EXPECT_EQ(ripped->outputs(), outputs);
        if (manifest) {
            const auto json = nlohmann::json::parse(TestSupport::readText(ripped->path("-objects.json")));
            EXPECT_EQ(json["objects"][0]["outputs"], nlohmann::json::array({"out-wav-1.wav"}));
            EXPECT_EQ(json["objects"][1]["skipped"], "output limit of 1M reached; raise it with --max-output");
        }
    }
}

// Past the message limit lines are counted, and one line says how many were
// held back, on the console and in the log; below it nothing changes.
TEST(RunLimits, MessagesPastTheLimitAreCountedInOneLine)
{
    const Bytes file = ScriptBuilder::scriptFile({orphans(5), sound(1, 10)});
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string lines; // with line feeds; the log holds them with CRLF
    };
    const Case cases[] = {
        {"NoLimitGiven", {}, missingLines(101, 105, "\n")},
        {"AsManyAsThereAre", {"--max-messages", "5"}, missingLines(101, 105, "\n")},
        {"ThreeShown", {"--max-messages", "3"},
         missingLines(101, 103, "\n") + "WARNING: 2 more messages not shown\n"},
        {"NoneShown", {"--max-messages", "0"}, "WARNING: 5 more messages not shown\n"},
        {"TheLaterOptionCounts", {"--max-messages", "0", "--max-messages", "4"},
         missingLines(101, 104, "\n") + "WARNING: 1 more messages not shown\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(file, c.options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n" + c.lines);
        EXPECT_EQ(TestSupport::readText(ripped->path("-log.txt")),
                  std::regex_replace(c.lines, std::regex("\n"), "\r\n"));
        EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-wav-1.wav"});
    }
}

// A run that ends through a failure still counts what it held back before
// the failure leaves the module.
TEST(RunLimits, HeldBackMessagesAreCountedWhenTheRunFails)
{
    const ScriptBuild::BitmapInfo info{.width = 4, .height = 1, .planes = 2, .imageSize = 4};
    const Bytes file = ScriptBuilder::scriptFile(
        {orphans(4), objectStream(ObjectType::stillImage, 200,
                                  {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), {}})});
    const auto ripped = rip(file, {"--max-messages", "1"});
    EXPECT_EQ(ripped->result.status, 3);
    EXPECT_EQ(ripped->result.err, "Error: unexpected image compression\n");
    EXPECT_EQ(ripped->result.out,
              "Input file: in.si\nWARNING: Missing MxOb for object 101\nWARNING: 3 more messages not shown\n");
    EXPECT_EQ(TestSupport::readText(ripped->path("-log.txt")),
              "WARNING: Missing MxOb for object 101\r\nWARNING: 3 more messages not shown\r\n");
}
