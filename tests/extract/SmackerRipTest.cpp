#include "tests/RipSupport.h"

#include <gtest/gtest.h>

using namespace RipSupport;

namespace {

Bytes videoFile(uint32_t id, const std::vector<Bytes>& payloads)
{
    return ScriptBuild::ScriptBuilder::scriptFile({objectStream(ObjectType::movingPicture, id, payloads)});
}

} // namespace

TEST(SmackerRip, JoinsTheMediaOfEveryChunk)
{
    struct Case {
        const char* name;
        std::vector<Bytes> payloads;
    };
    const Case cases[] = {
        {"ThreeChunksLastEmpty", {smackerPayload(1000), countingBytes(500, 7), {}}},
        {"SingleChunk", {smackerPayload(9)}},
        {"LastChunkCounts", {smackerPayload(4), {1}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(videoFile(7, c.payloads));
        EXPECT_EQ(ripped->result.status, 0);
        Bytes expected;
        for (const Bytes& payload : c.payloads) {
            expected.insert(expected.end(), payload.begin(), payload.end());
        }
        EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-smk-7.smk"});
        EXPECT_EQ(ripped->read("-smk-7.smk"), expected);
    }
}

TEST(SmackerRip, ReplacesAnEarlierFile)
{
    TestSupport::TempDir dir;
    const std::string input = dir.write("in.si", videoFile(1, {smackerPayload(6)}));
    dir.write("out-smk-1.smk", Bytes(100, 1));
    const auto result = TestSupport::runTarnex({input, "-o", dir.file("out")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(TestSupport::readFile(dir.file("out-smk-1.smk")), smackerPayload(6));
}

TEST(SmackerRip, UnwritableFileIsAnErrorLineAndTheRunGoesOn)
{
    const Bytes file = ScriptBuild::ScriptBuilder::scriptFile(
        {objectStream(ObjectType::movingPicture, 1, {smackerPayload(6)}),
         objectStream(ObjectType::sound, 2, {ScriptBuild::waveFormatPayload({}), {1}, {}})});
    TestSupport::TempDir dir;
    const std::string input = dir.write("in.si", file);
    // The video's name is taken by a folder, so it cannot be created; the
    // sound after it is still written.
    std::filesystem::create_directory(dir.file("out-smk-1.smk"));
    const auto result = TestSupport::runTarnex({input, "-o", dir.file("out")});
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(result.err, "Error: output files not written: 1\n");
    EXPECT_NE(result.out.find("ERROR: Could not write file " + dir.file("out-smk-1.smk") + "\n"), std::string::npos);
    EXPECT_EQ(TestSupport::readText(dir.file("out-log.txt")),
              "ERROR: Could not write file " + dir.file("out-smk-1.smk") + "\r\n");
    EXPECT_TRUE(TestSupport::fileExists(dir.file("out-wav-2.wav")));
}
