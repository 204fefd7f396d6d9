#include "files/RipInput.h"
#include "run/LegoIslandRip.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using LegoIsland::LegoIslandRip;
using TestSupport::Bytes;
using TestSupport::TempDir;

namespace {

Bytes header(const char* riff, uint32_t size, const char* form, const char* first, size_t totalLength)
{
    Bytes bytes(riff, riff + 4);
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(size >> (8 * i)));
    }
    bytes.insert(bytes.end(), form, form + 4);
    bytes.insert(bytes.end(), first, first + 4);
    bytes.resize(totalLength, 0);
    return bytes;
}

} // namespace

TEST(Recognise, TestsTheFirstSixteenBytes)
{
    struct Case {
        const char* name;
        Bytes file;
        bool recognised;
        // With --salvage, which skips the size test alone.
        bool salvaged;
    };
    const Case cases[] = {
        {"ScriptFile", header("RIFF", 24, "OMNI", "MxHd", 32), true, true},
        {"SizeOneShort", header("RIFF", 23, "OMNI", "MxHd", 32), false, true},
        {"SizeOneLong", header("RIFF", 25, "OMNI", "MxHd", 32), false, true},
        {"SizeFieldAllOnes", header("RIFF", 0xFFFFFFFFu, "OMNI", "MxHd", 32), false, true},
        {"SizeWrapsToFileSize", header("RIFF", 0xFFFFFFF8u + 32, "OMNI", "MxHd", 32), true, true},
        {"FirstChunkIsList", header("RIFF", 24, "OMNI", "LIST", 32), false, false},
        {"NotRiff", header("RIFX", 24, "OMNI", "MxHd", 32), false, false},
        {"NotOmni", header("RIFF", 24, "WAVE", "MxHd", 32), false, false},
        {"NotOmniSizeWrong", header("RIFF", 4, "WAVE", "MxHd", 32), false, false},
        {"TwelveBytes", header("RIFF", 4, "OMNI", "MxHd", 12), false, false},
        {"FifteenBytes", header("RIFF", 7, "OMNI", "MxHd", 15), false, false},
        {"FifteenBytesSizeWrong", header("RIFF", 24, "OMNI", "MxHd", 15), false, false},
        {"SixteenBytes", header("RIFF", 8, "OMNI", "MxHd", 16), true, true},
        {"Empty", {}, false, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.file);
        for (const bool salvage : {false, true}) {
            SCOPED_TRACE(salvage ? "--salvage" : "plain");
            RipUtil::RipInput input(path);
            LegoIslandRip module;
            RipUtil::RunConfig config;
            config.salvage = salvage;
            RipUtil::RunContext context;
            EXPECT_EQ(module.recognise(input, config, context), salvage ? c.salvaged : c.recognised);
            EXPECT_LE(input.position(), 16);
            // A note only where the size alone failed, and not once salvaged.
            EXPECT_EQ(module.nearMiss().empty(), salvage || c.recognised || !c.salvaged) << module.nearMiss();
        }
    }
}

TEST(Recognise, NearMissIsToldBeforeTheRunEnds)
{
    const Bytes demo = TestSupport::readFile(std::string(TARNEX_SOURCE_DIR) + "/samples/demo.si");
    Bytes extended = demo;
    extended.insert(extended.end(), {'j', 'u', 'n', 'k', '\n'});
    const std::string stated = "The file's RIFF header states a size of " + std::to_string(demo.size()) + " bytes";
    const std::string hint = " bytes: it may be cut short or have bytes appended; --salvage extracts what it can\n";
    struct Case {
        const char* name;
        Bytes file;
        std::string err;
    };
    const Case cases[] = {
        {"CutShort", Bytes(demo.begin(), demo.begin() + 100000), stated + ", but the file has 100000" + hint},
        {"BytesAppended", extended, stated + ", but the file has " + std::to_string(demo.size() + 5) + hint},
        // The stated size is the field plus 8, beyond 32 bits.
        {"SizeFieldAllOnes", header("RIFF", 0xFFFFFFFFu, "OMNI", "MxHd", 32),
         "The file's RIFF header states a size of 4294967303 bytes, but the file has 32" + hint},
        {"NotOmni", header("RIFF", 4, "WAVE", "MxHd", 32), ""},
        {"TwelveBytes", header("RIFF", 4, "OMNI", "MxHd", 12), ""},
        {"FirstChunkIsList", header("RIFF", 4, "OMNI", "LIST", 32), ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = TestSupport::runTarnex({dir.write("in.si", c.file), "-o", dir.file("out")});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, c.err);
        EXPECT_TRUE(std::regex_match(result.out, std::regex("No module could recognize this file: no output\n"
                                                            "Time elapsed: [0-9.e+-]+ secs\n")))
            << result.out;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.si"});
    }
}
