// What damage cost: the events the parse records, the verdict of every object,
// the lines that tell them, and what a salvaged run does with them.
#include "builder/ScriptBuilder.h"
#include "files/RipInput.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "catalogue/MediaChunks.h"
#include "script/ChunkHeads.h"
#include "script/Parser.h"
#include "tests/TestSupport.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace RipSupport;
using LegoIsland::InputCheck;
using LegoIsland::Verdict;
using ScriptBuild::ScriptBuilder;

namespace {

const ObjectShape soundX = leafObject(ObjectType::sound, 5, "x");

// The offset of the `index`-th (from 0) child list, a "LIST" of type "MxCh", in `file`.
int32_t childListAt(const Bytes& file, size_t index)
{
    for (size_t at = 0; at + 12 <= file.size(); ++at) {
        if (std::equal(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                       "LIST") &&
            std::equal(file.begin() + static_cast<std::ptrdiff_t>(at) + 8,
                       file.begin() + static_cast<std::ptrdiff_t>(at) + 12, "MxCh") &&
            index-- == 0) {
            return static_cast<int32_t>(at);
        }
    }
    return -1;
}

Bytes cutTo(const Bytes& file, size_t length)
{
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
}

std::string checkText(const Bytes& file)
{
    RipUtil::RipInput input("in.si", file);
    const InputCheck check(input);
    // Told from the events alone, before any object is looked at: it must agree with the verdicts.
    EXPECT_EQ(check.whole(), check.damage().whole());
    return check.text("in.si");
}

struct KindCase {
    const char* name;
    Bytes file;
    std::string text;
};

// One file for each way damage shows, each with the check's text byte for byte.
std::vector<KindCase> kindCases()
{
    std::vector<KindCase> cases;
    const auto streamFile = [](const ObjectShape& object, auto data, auto afterStream) {
        ScriptBuilder b;
        b.riff([&] {
            b.mxHd();
            b.list("MxSt", [&] {
                b.mxSt([&] {
                    b.mxOb(object);
                    b.list("MxDa", [&] { data(b); });
                });
                afterStream(b);
            });
        });
        return b.take();
    };
    const auto nothing = [](ScriptBuilder&) {};
    const DataShape chunk{.objectId = 5, .payload = countingBytes(20)};
    int32_t at = 0;

    {
        // Four unknown bytes with a sensible size: no known tag 2, 4 or 6 bytes on, skipped by their size.
        const Bytes file = streamFile(
            soundX,
            [&](ScriptBuilder& b) { b.mxCh(chunk).mark(at).chunk("XxCh", Bytes(20, 'z')).mxCh(chunk); }, nothing);
        cases.push_back({"UnknownTagInDataList", file,
                         "in.si: object 5 \"x\": damaged, 1 chunk skipped at " + std::to_string(at) + "\n"});
    }
    {
        const Bytes file = streamFile(
            soundX, [&](ScriptBuilder& b) { b.mxCh(chunk).mark(at).raw({0xAB, 0xCD}).mxCh(chunk); }, nothing);
        cases.push_back({"StrayBytesInDataList", file,
                         "in.si: object 5 \"x\": damaged, 1 run of stray bytes skipped at " + std::to_string(at) +
                             "\n"});
    }
    {
        // An object record between the streams belongs to none of them.
        const Bytes file = streamFile(soundX, [&](ScriptBuilder& b) { b.mxCh(chunk); },
                                      [&](ScriptBuilder& b) { b.mark(at).chunk("MxOb", Bytes(6, 0)); });
        cases.push_back({"MisplacedChunkInStreamList", file, "in.si: file: 1 chunk skipped at " + std::to_string(at) + "\n"});
    }
    {
        // The last data chunk states 100 bytes where its list holds 14; the file goes on after the stream.
        const Bytes file = streamFile(
            soundX,
            [&](ScriptBuilder& b) {
                b.mxCh(chunk).mark(at).head("MxCh", 100).u16(0).u32(5).u32(0).u32(0);
            },
            [](ScriptBuilder& b) { b.pad(200); });
        cases.push_back({"ChunkPastItsContainer", file,
                         "in.si: object 5 \"x\": damaged, 1 chunk runs past its container at " + std::to_string(at) +
                             "\n"});
    }
    {
        // 2^32 - 8: with its head the chunk ends where it starts.
        const Bytes file = streamFile(
            soundX,
            [&](ScriptBuilder& b) {
                b.mxCh(chunk).mark(at).head("MxCh", 0xFFFFFFF8).u16(0).u32(5).u32(0).u32(0);
            },
            nothing);
        cases.push_back({"SizeWraps", file, "in.si: object 5 \"x\": damaged, 1 size wraps at " + std::to_string(at) + "\n"});
    }
    {
        ObjectShape group{.typeId = typeCode(ObjectType::composite), .name = "group", .objectId = 10,
                          .children = {leafObject(ObjectType::sound, 11, "voice")}};
        Bytes file = streamFile(group, [&](ScriptBuilder& b) { b.mxCh({.objectId = 11, .payload = {1}}); }, nothing);
        // The child list states 64 bytes more than its object holds. The
        // object's pad byte after the list's true end is then read as the
        // start of one more child, and skipped.
        const int32_t list = childListAt(file, 0);
        const uint32_t stated = file[list + 4] | file[list + 5] << 8 | file[list + 6] << 16;
        ScriptBuilder patched;
        patched.raw(file).patchU32(list + 4, stated + 64);
        cases.push_back({"ChildListCutShort", patched.take(),
                         "in.si: object 10 \"group\": damaged, 1 chunk skipped at " +
                             std::to_string(list + 8 + static_cast<int32_t>(stated)) + "; 1 child list cut short at " +
                             std::to_string(list) + "\n"});
    }
    {
        // One level more than the parser descends.
        ObjectShape deepest = leafObject(ObjectType::sound, 300, "leaf");
        for (uint32_t level = 256; level-- > 0;) {
            deepest = ObjectShape{.typeId = typeCode(ObjectType::composite), .objectId = level, .children = {deepest}};
        }
        const Bytes file = streamFile(deepest, nothing, nothing);
        cases.push_back({"ObjectsNestedTooDeeply", file,
                         "in.si: object 0: damaged, 1 child list nested too deeply at " +
                             std::to_string(childListAt(file, 255)) + "\n"});
    }
    {
        // Many events of one kind: the first three offsets, then a count.
        std::vector<int32_t> strays;
        const Bytes file = streamFile(
            soundX,
            [&](ScriptBuilder& b) {
                for (int i = 0; i < 5; ++i) {
                    b.mxCh(chunk).mark(at).raw({0xAB, 0xCD});
                    strays.push_back(at);
                }
                b.mxCh(chunk).mark(at).chunk("XxCh", Bytes(20, 'z'));
            },
            nothing);
        cases.push_back({"ManyEventsOfTwoKinds", file,
                         "in.si: object 5 \"x\": damaged, 1 chunk skipped at " + std::to_string(at) +
                             "; 5 runs of stray bytes skipped at " + std::to_string(strays[0]) + ", " +
                             std::to_string(strays[1]) + ", " + std::to_string(strays[2]) + " and 2 more\n"});
    }
    {
        // Two streams and an offset table; the file ends 10 bytes before the end of the first one's second chunk.
        std::vector<int32_t> streamAt;
        const Bytes whole = ScriptBuilder::scriptFile(
            {streamOf(soundX, {countingBytes(16), countingBytes(100), {}}),
             streamOf(leafObject(ObjectType::stillImage, 6, "y"), {countingBytes(40)})});
        RipUtil::RipInput input("whole.si", whole);
        LegoIsland::RIFFOMNIChunk parsed;
        TestSupport::consoleOf([&](RipUtil::RipLog& log) { LegoIsland::parseRIFFOMNI(parsed, input, log); });
        const auto& first = parsed.listMxSt.streams[0];
        const LegoIsland::MxChChunk& samples = first.listMxDa.chunks[1];
        const size_t cut = static_cast<size_t>(LegoIsland::chunkEnd(samples)) - 10;
        // The chunks that run past the end (the RIFF, the stream list) are the cut itself.
        cases.push_back({"CutInsideADataChunk", cutTo(whole, cut),
                         "in.si: object 5 \"x\": cut short: 106 media bytes present, the rest of its stream lies "
                         "past the end\n"
                         "in.si: file: cut short: " + std::to_string(cut) + " of " + std::to_string(whole.size()) +
                             " bytes present (" + std::to_string(whole.size() - cut) +
                             " missing); objects stored in the missing part are not listed\n"
                             "in.si: 1 offset-table entry points into the missing part\n"});
    }
    return cases;
}

} // namespace

TEST(DamageAccount, EveryKindOfDamageIsToldWhereItLies)
{
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkText(c.file), c.text);
    }
}

TEST(DamageAccount, AWholeFileIsOk)
{
    const Bytes file = ScriptBuilder::scriptFile({streamOf(soundX, {countingBytes(16), countingBytes(100), {}})});
    RipUtil::RipInput input("in.si", file);
    const InputCheck check(input);
    EXPECT_TRUE(check.whole());
    EXPECT_EQ(check.text("in.si"), "in.si: OK\n");
#if TARNEX_MANIFEST
    EXPECT_EQ(check.json("in.si"), "{\"input\":\"in.si\",\"ok\":true,\"objects\":[],\"damage\":[]}\n");
#endif
}

#if TARNEX_MANIFEST
TEST(DamageAccount, JsonGivesVerdictsAndEventsOfWhatIsNotComplete)
{
    const Bytes whole = ScriptBuilder::scriptFile(
        {streamOf(soundX, {countingBytes(16), countingBytes(100), {}}),
         StreamShape{leafObject(ObjectType::stillImage, 6, "\xE9"), {}}});
    // Cut 10 bytes into the samples: the still image's stream is lost, but its entry in the offset table is not.
    RipUtil::RipInput probe("whole.si", whole);
    LegoIsland::RIFFOMNIChunk parsed;
    TestSupport::consoleOf([&](RipUtil::RipLog& log) { LegoIsland::parseRIFFOMNI(parsed, probe, log); });
    const auto& samples = parsed.listMxSt.streams[0].listMxDa.chunks[1];
    const int32_t mediaAt = samples.bodyOffset() + LegoIsland::mxChHeaderSize;
    const Bytes file = cutTo(whole, static_cast<size_t>(mediaAt) + 10);
    RipUtil::RipInput input("in.si", file);
    const InputCheck check(input);
    const auto& stream = parsed.listMxSt.streams[0];
    EXPECT_EQ(check.json("in.si"),
              "{\"input\":\"in.si\",\"ok\":false,\"objects\":[{\"id\":5,\"name\":\"x\",\"kind\":\"sound\","
              "\"verdict\":\"cut short\",\"mediaBytes\":26,\"declaredBytes\":116,\"damage\":["
              "{\"offset\":" + std::to_string(stream.offset) + ",\"kind\":\"past-end\",\"tag\":\"MxSt\"},"
              "{\"offset\":" + std::to_string(stream.listMxDa.offset) + ",\"kind\":\"past-end\",\"tag\":\"LIST\"},"
              "{\"offset\":" + std::to_string(samples.offset) + ",\"kind\":\"past-end\",\"tag\":\"MxCh\"}]}],"
              "\"damage\":[{\"offset\":0,\"kind\":\"past-end\",\"tag\":\"RIFF\"},"
              "{\"offset\":" + std::to_string(parsed.listMxSt.offset) + ",\"kind\":\"past-end\",\"tag\":\"LIST\"},"
              "{\"kind\":\"cut-short\",\"presentBytes\":" + std::to_string(file.size()) +
              ",\"statedBytes\":" + std::to_string(whole.size()) + "},"
              "{\"kind\":\"offset-table\",\"intoMissingPart\":[" + std::to_string(parsed.listMxSt.streams[1].offset) +
              "]}]}\n");
}
#endif

// Cut at the end of every object's data, one byte before it, and inside the
// first chunk of each: what the check says of each object agrees with what
// the whole file holds up to the cut.
TEST(DamageAccount, VerdictsAtEveryCutAgreeWithTheWholeFile)
{
    const Bytes demo = TestSupport::readFile(std::string(TARNEX_SOURCE_DIR) + "/samples/demo.si");
    RipUtil::RipInput wholeInput("demo.si", demo);
    const InputCheck whole(wholeInput);
    ASSERT_TRUE(whole.whole());

    struct Extent {
        std::vector<const LegoIsland::MxChChunk*> chunks;
        uint32_t streamEnd = 0;
        bool media = false;
    };
    std::map<int32_t, Extent> extents;
    std::vector<size_t> cuts;
    const auto& objects = whole.catalogue().objects();
    for (const auto& object : objects) {
        Extent& extent = extents[object.record->objectId];
        if (object.group != LegoIsland::Catalogue::none) {
            const auto chunks = whole.catalogue().groups()[object.group].chunks;
            extent.chunks.assign(chunks.begin(), chunks.end());
            const uint32_t dataEnd = LegoIsland::chunkEnd(*chunks.back());
            cuts.insert(cuts.end(), {dataEnd, dataEnd - 1,
                                     static_cast<uint32_t>(chunks.front()->bodyOffset()) + LegoIsland::mxChHeaderSize + 3});
        }
        const auto typeId = static_cast<ObjectType>(object.record->typeId);
        extent.media = typeId == ObjectType::sound || typeId == ObjectType::stillImage ||
                       typeId == ObjectType::movingPicture;
    }
    // Each object's stream, by the offsets of the streams' object records.
    RipUtil::RipInput probe("demo.si", demo);
    LegoIsland::RIFFOMNIChunk parsed;
    TestSupport::consoleOf([&](RipUtil::RipLog& log) { LegoIsland::parseRIFFOMNI(parsed, probe, log); });
    for (const auto& object : objects) {
        extents[object.record->objectId].streamEnd = LegoIsland::chunkEnd(parsed.listMxSt.streams[object.stream]);
    }

    for (const size_t cut : cuts) {
        // The last object's data ends with the file.
        if (cut >= demo.size()) {
            continue;
        }
        SCOPED_TRACE("cut to " + std::to_string(cut));
        const Bytes file = cutTo(demo, cut);
        RipUtil::RipInput input("cut.si", file);
        const InputCheck check(input);
        EXPECT_FALSE(check.whole());
        EXPECT_FALSE(check.damage().whole());
        size_t intoMissingPart = 0;
        for (const uint32_t entry : parsed.mxOf.entries) {
            intoMissingPart += entry >= cut ? 1 : 0;
        }
        EXPECT_EQ(check.damage().entriesIntoMissingPart().size(), intoMissingPart);
        EXPECT_TRUE(check.damage().unreachedEntries().empty());

        const auto& cutObjects = check.catalogue().objects();
        for (size_t index = 0; index < cutObjects.size(); ++index) {
            const int32_t id = cutObjects[index].record->objectId;
            SCOPED_TRACE("object " + std::to_string(id));
            const Extent& extent = extents.at(id);
            // What the whole file's chunks of the object hold before the cut, and state.
            int64_t before = 0;
            int64_t declared = 0;
            size_t chunksBefore = 0;
            for (const auto* chunk : extent.chunks) {
                const int64_t start = int64_t{chunk->bodyOffset()} + LegoIsland::mxChHeaderSize;
                const int64_t length = LegoIsland::mediaLength(*chunk);
                if (static_cast<size_t>(chunk->offset) + LegoIsland::chunkHeadSize + LegoIsland::mxChHeaderSize <= cut) {
                    ++chunksBefore;
                    declared += length;
                    before += std::clamp<int64_t>(static_cast<int64_t>(cut) - start, 0, length);
                }
            }
            const LegoIsland::ObjectDamage& damage = check.damage().object(index);
            EXPECT_EQ(damage.presentBytes, before);
            EXPECT_EQ(damage.declaredBytes, declared);
            const bool streamCut = extent.streamEnd > cut;
            const Verdict expected = streamCut && extent.media ? Verdict::cutShort : Verdict::complete;
            EXPECT_EQ(damage.verdict, expected);
            if (damage.verdict == Verdict::complete) {
                EXPECT_EQ(chunksBefore, extent.chunks.size());
            }
        }
    }
}

// The two runs of a user: a file cut short, and one with a few broken chunks.
TEST(DamageAccount, SalvagedRunNamesWhatEachObjectLost)
{
    const Bytes demo = TestSupport::readFile(std::string(TARNEX_SOURCE_DIR) + "/samples/demo.si");
    const auto cut = rip(cutTo(demo, 100000), {"--salvage", "--manifest"});
    EXPECT_EQ(cut->result.status, 7);
    EXPECT_EQ(cut->result.err, "");
    const std::string fileLines =
        "WARNING: file: cut short: 100000 of 162258 bytes present (62258 missing); objects stored in the missing part "
        "are not listed\n"
        "WARNING: 7 offset-table entries point into the missing part\n";
    const std::string lines = "WARNING: object 2 \"stereo\" (out-wav-2.wav): cut short: 88164 media bytes present, the "
                              "rest of its stream lies past the end\n" +
                              fileLines;
    EXPECT_EQ(withoutElapsed(cut->result.out), "Input file: in.si\n" + lines);
    // The log holds the same lines, ended in CRLF.
    std::string logged;
    for (const char character : lines) {
        if (character == '\n') {
            logged += '\r';
        }
        logged += character;
    }
    EXPECT_EQ(TestSupport::readText(cut->path("-log.txt")), logged);
    // Everything present comes out: the samples up to the cut, after the WAV's header and the 16-byte format.
    EXPECT_EQ(cut->read("-wav-2.wav").size(), 44u + 88164u - 16u);
    const std::string manifest = TestSupport::readText(cut->path("-objects.json"));
    EXPECT_NE(manifest.find("\"mediaBytes\":88164,\"declaredBytes\":88216,\"verdict\":\"cut short\",\"damage\":["
                            "{\"offset\":11396,\"kind\":\"past-end\",\"tag\":\"MxSt\"}"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("\"orphans\": [],\n  \"damage\": [{\"offset\":0,\"kind\":\"past-end\",\"tag\":\"RIFF\"},"),
              std::string::npos)
        << manifest;

    const auto listed = rip(cutTo(demo, 100000), {"--salvage", "--list"});
    EXPECT_EQ(listed->result.status, 7);
    EXPECT_EQ(withoutElapsed(listed->result.out),
              "Input file: in.si\n"
              "ID  KIND   CHUNKS  BYTES  NAME    FILE\n"
              "1   sound       4  11041  chord   chord.wav\n"
              "2   sound      12  88164  stereo  stereo.wav  cut\n"
              "WARNING: object 2 \"stereo\": cut short: 88164 media bytes present, the rest of its stream lies past "
              "the end\n" +
                  fileLines);

    // Unknown tags in a data list and a stray run of bytes, the RIFF size intact.
    int32_t unknown = 0;
    int32_t stray = 0;
    ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.list("MxSt", [&] {
            b.stream(streamOf(leafObject(ObjectType::sound, 1, "fine"), {countingBytes(16), countingBytes(30), {}}));
            b.mxSt([&] {
                b.mxOb(leafObject(ObjectType::sound, 2, "broken"));
                b.list("MxDa", [&] {
                    b.mxCh({.objectId = 2, .payload = countingBytes(16)});
                    b.mark(unknown).chunk("XxCh", Bytes(40, 'z'));
                    b.mxCh({.objectId = 2, .payload = countingBytes(30)});
                    b.mark(stray).raw({1, 2, 3, 4});
                    b.mxCh({.objectId = 2, .payload = {}});
                });
            });
        });
    });
    const Bytes broken = b.take();
    const std::string errors = "ERROR: Unrecognized LISTMxDa subchunk type XxCh at " + std::to_string(unknown + 6) +
                               "\nWARNING: Initially unrecognized LISTMxDa subchunk type MxCh at " +
                               std::to_string(stray + 4) + ", recovered in 4 bytes\n";
    const auto salvaged = rip(broken, {"--salvage"});
    EXPECT_EQ(salvaged->result.status, 7);
    EXPECT_EQ(withoutElapsed(salvaged->result.out),
              "Input file: in.si\n" + errors + "WARNING: object 2 \"broken\" (out-wav-2.wav): damaged, 1 chunk skipped at " +
                  std::to_string(unknown) + "; 1 run of stray bytes skipped at " + std::to_string(stray) + "\n");
    // Without --salvage the run is as it always was.
    const auto plain = rip(broken);
    EXPECT_EQ(plain->result.status, 0);
    EXPECT_EQ(withoutElapsed(plain->result.out), "Input file: in.si\n" + errors);
}

// Salvaging a sound file adds nothing anywhere: every file, the listing and the status are as without.
TEST(DamageAccount, SalvagingAWholeFileChangesNothing)
{
    const Bytes demo = TestSupport::readFile(std::string(TARNEX_SOURCE_DIR) + "/samples/demo.si");
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--manifest", "--enable_report", "--gif"}, std::vector<std::string>{"--list", "--manifest"}}) {
        const auto plain = rip(demo, options);
        std::vector<std::string> salvageOptions = options;
        salvageOptions.push_back("--salvage");
        const auto salvaged = rip(demo, salvageOptions);
        EXPECT_EQ(salvaged->result.status, 0);
        EXPECT_EQ(withoutElapsed(salvaged->result.out), withoutElapsed(plain->result.out));
        ASSERT_EQ(salvaged->dir.names(), plain->dir.names());
        for (const std::string& name : plain->dir.names()) {
            EXPECT_EQ(TestSupport::readFile(salvaged->dir.file(name)), TestSupport::readFile(plain->dir.file(name)))
                << name;
        }
    }
}
