#pragma once

// Shared steps of the rebuild tests: a script file made with the builder is
// rebuilt with new media through the engine, over a real file, and the result
// is extracted again by the whole program.

#include "files/RipInput.h"
#include "pack/Rebuild.h"
#include "pack/ScriptFile.h"
#include "script/Parser.h"
#include "tests/TestSupport.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace PackSupport {

using namespace RipSupport;

// One rebuild: the planned outcome and, when it was planned, the file written.
struct Rebuilt {
    Pack::PlanStatus status = Pack::PlanStatus::planned;
    std::vector<std::string> refusals;
    std::vector<Pack::PutBack> objects;
    Bytes bytes;
};

inline Pack::Replacement replacement(int32_t id, Bytes media, std::string name = "new")
{
    return Pack::Replacement{id, std::move(name), std::move(media)};
}

// Rebuilds `script` (written as in.si in a fresh folder, read `window` bytes
// at a time) with `replacements` into out.si, and reads out.si back.
inline Rebuilt rebuild(const Bytes& script, std::vector<Pack::Replacement> replacements,
                       int32_t window = RipUtil::RipInput::defaultWindowSize)
{
    const TestSupport::TempDir dir;
    RipUtil::RipInput input(dir.write("in.si", script), window);
    const Pack::ScriptFile file(input);
    Pack::Planned planned = Pack::planReplacements(file, std::move(replacements));
    Rebuilt rebuilt{planned.status, {}, planned.plan.objects, {}};
    for (const Pack::Refusal& refusal : planned.refusals) {
        rebuilt.refusals.push_back(Pack::refusalLine(refusal));
    }
    if (planned.status == Pack::PlanStatus::planned) {
        const Pack::Written written = Pack::writePlan(file, planned.plan, dir.file("out.si"));
        EXPECT_TRUE(written.written) << written.failure;
        rebuilt.bytes = TestSupport::readFile(dir.file("out.si"));
        EXPECT_EQ(static_cast<int64_t>(rebuilt.bytes.size()), planned.plan.outputSize);
    }
    return rebuilt;
}

// The parse of `bytes`, quietly.
inline std::unique_ptr<LegoIsland::RIFFOMNIChunk> parsed(const Bytes& bytes)
{
    auto file = std::make_unique<LegoIsland::RIFFOMNIChunk>();
    RipUtil::RipInput input("parsed.si", bytes);
    TestSupport::consoleOf([&](RipUtil::RipLog& log) { LegoIsland::parseRIFFOMNI(*file, input, log); });
    return file;
}

// `check` of the whole program on `bytes`: its console and status.
inline TestSupport::RunResult checked(const Bytes& bytes)
{
    const TestSupport::TempDir dir;
    return TestSupport::runTarnex({"check", "-q", dir.write("x.si", bytes)});
}

// Extracts `bytes` and expects nothing wrong: no ERROR or WARNING line, and
// `check` calls it OK.
inline std::unique_ptr<Ripped> ripWhole(const Bytes& bytes)
{
    auto ripped = rip(bytes);
    EXPECT_EQ(ripped->result.status, 0);
    EXPECT_EQ(ripped->result.out.find("ERROR"), std::string::npos) << ripped->result.out;
    EXPECT_EQ(ripped->result.out.find("WARNING"), std::string::npos) << ripped->result.out;
    EXPECT_EQ(ripped->result.err, "");
    const TestSupport::RunResult check = checked(bytes);
    EXPECT_EQ(check.status, 0);
    EXPECT_TRUE(check.out.ends_with(": OK\n")) << check.out;
    return ripped;
}

// Expects the outputs of two rips to be the same files with the same bytes,
// except those of `changed`, which the second must have too.
inline void expectSameOutputsBut(const Ripped& before, const Ripped& after, const std::string& changed)
{
    ASSERT_EQ(before.outputs(), after.outputs());
    for (const std::string& suffix : before.outputs()) {
        if (suffix != changed) {
            EXPECT_EQ(before.read(suffix), after.read(suffix)) << suffix;
        }
    }
}

// The data chunks of `bytes` in file order: object id, media length and the
// two header words the program does not interpret.
struct ChunkSeen {
    int32_t objectId = 0;
    int32_t media = 0;
    uint32_t word6 = 0;
    uint32_t word10 = 0;
    friend bool operator==(const ChunkSeen&, const ChunkSeen&) = default;
};

inline uint32_t wordAt(const Bytes& bytes, int64_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

inline std::vector<ChunkSeen> chunksOf(const Bytes& bytes)
{
    std::vector<ChunkSeen> seen;
    const auto file = parsed(bytes);
    for (const LegoIsland::MxStChunk& stream : file->listMxSt.streams) {
        for (const LegoIsland::MxChChunk& chunk : stream.listMxDa.chunks) {
            const int64_t body = chunk.bodyOffset();
            seen.push_back({chunk.objectId, chunk.dataSize - 14, wordAt(bytes, body + 6), wordAt(bytes, body + 10)});
        }
    }
    return seen;
}

} // namespace PackSupport
