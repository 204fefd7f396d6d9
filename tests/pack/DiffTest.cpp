#include "pack/Diff.h"
#include "tests/pack/PackSupport.h"
#include "media/Sha256.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace PackSupport;
using Pack::Change;

namespace {

std::vector<Bytes> soundPayloads(uint8_t first = 0)
{
    return {ScriptBuild::waveFormatPayload({}), countingBytes(1000, first), countingBytes(500, 7), {1}};
}

std::vector<StreamShape> sampleStreams()
{
    return {
        streamOf(leafObject(ObjectType::sound, 3, "voice"), soundPayloads()),
        streamOf(leafObject(ObjectType::movingPicture, 5, "movie"), {smackerPayload(200), countingBytes(50)}),
        streamOf(leafObject(ObjectType::sound, 6, "later"), soundPayloads(9)),
    };
}

std::vector<Pack::ObjectDifference> diffOf(const Bytes& before, const Bytes& after)
{
    RipUtil::RipInput a("a.si", before);
    RipUtil::RipInput b("b.si", after);
    const Pack::ScriptFile fileA(a);
    const Pack::ScriptFile fileB(b);
    return Pack::diffScripts(fileA, fileB);
}

// Each difference as id, change word, whether the media changed and the fields.
std::vector<std::string> summary(const std::vector<Pack::ObjectDifference>& differences)
{
    std::vector<std::string> lines;
    for (const Pack::ObjectDifference& d : differences) {
        std::ostringstream line;
        line << d.id << ' ' << Pack::changeWord(d.change);
        if (d.mediaChanged) {
            line << " media";
        }
        for (const std::string_view field : d.recordFields) {
            line << ' ' << field;
        }
        lines.push_back(line.str());
    }
    return lines;
}

} // namespace

TEST(Diff, NamesExactlyTheObjectsARebuildPutBack)
{
    const Bytes script = ScriptBuild::ScriptBuilder::scriptFile(sampleStreams());
    EXPECT_EQ(summary(diffOf(script, script)), std::vector<std::string>{});
    const Rebuilt one = rebuild(script, {replacement(6, ScriptBuild::waveFile({}, countingBytes(5000)))});
    EXPECT_EQ(summary(diffOf(script, one.bytes)), std::vector<std::string>{"6 changed media"});
    const Rebuilt two = rebuild(script, {replacement(5, smackerPayload(20)), replacement(3, ScriptBuild::waveFile({}, {}))});
    const auto differences = diffOf(script, two.bytes);
    EXPECT_EQ(summary(differences), (std::vector<std::string>{"3 changed media", "5 changed media"}));
    ASSERT_EQ(differences.size(), 2u);
    ASSERT_TRUE(differences[1].before && differences[1].after);
    EXPECT_EQ(differences[1].before->mediaBytes, 250);
    EXPECT_EQ(differences[1].after->mediaBytes, 20);
    EXPECT_EQ(differences[1].after->sha256, Writers::sha256(TestSupport::textOf(smackerPayload(20))));
    EXPECT_EQ(differences[1].after->name, "movie");
    EXPECT_EQ(differences[1].after->kind, LegoIsland::MediaKind::smackerVideo);
}

TEST(Diff, TellsRecordsAddedRemovedAndChangedButNotLayout)
{
    const std::vector<StreamShape> streams = sampleStreams();
    const Bytes script = ScriptBuild::ScriptBuilder::scriptFile(streams);
    const auto changed = [&](const std::function<void(std::vector<StreamShape>&)>& change) {
        std::vector<StreamShape> copy = streams;
        change(copy);
        return ScriptBuild::ScriptBuilder::scriptFile(copy);
    };
    struct Case {
        const char* name;
        Bytes after;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Renamed", changed([](auto& s) { s[0].object.name = "speech"; }), {"3 changed name"}},
        {"FileNameAndAWord",
         changed([](auto& s) {
             s[2].object.filename = "other";
             s[2].object.unk6 = 1;
         }),
         {"6 changed unk6 filename"}},
        {"TypeAndMedia",
         changed([](auto& s) {
             s[0].object.typeId = typeCode(ObjectType::quiet6);
             s[0].chunks[1].payload[5] ^= 1;
         }),
         {"3 changed media type"}},
        {"Added",
         changed([](auto& s) { s.push_back(streamOf(leafObject(ObjectType::sound, 8, "new"), soundPayloads())); }),
         {"8 added"}},
        {"Removed", changed([](auto& s) { s.erase(s.begin() + 1); }), {"5 removed"}},
        // The same media cut into chunks of other sizes, in another stream order.
        {"OnlyLayout",
         changed([](auto& s) {
             Bytes middle = joinBytes({s[0].chunks[1].payload, s[0].chunks[2].payload});
             s[0].chunks[1].payload.assign(middle.begin(), middle.begin() + 700);
             s[0].chunks[2].payload.assign(middle.begin() + 700, middle.end());
             std::swap(s[1], s[2]);
         }),
         {}},
        {"ChunksWithoutAnObject",
         changed([](auto& s) { s[1].chunks.push_back(DataShape{.objectId = 40, .payload = {1, 2}}); }),
         {"40 added"}},
        {"ChunksLoseTheirObject",
         changed([](auto& s) { s[1].object.objectId = 41; }),
         {"5 changed record", "41 added"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(summary(diffOf(script, c.after)), c.lines);
    }
    // Removed and added are the same difference seen from the other side.
    EXPECT_EQ(summary(diffOf(cases[3].after, script)), std::vector<std::string>{"8 removed"});
}
