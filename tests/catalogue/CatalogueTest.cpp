#include "builder/FlcEncoding.h"
#include "extract/ObjectFiles.h"
#include "catalogue/Selection.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace RipSupport;
using LegoIsland::NamePattern;
using LegoIsland::safeName;
using LegoIsland::Selection;

namespace {

// Media whose first chunk the extraction takes for an FLC animation, without frames worth decoding.
Bytes flcSignature(size_t length)
{
    Bytes bytes = countingBytes(length);
    ScriptBuild::putTag(bytes, LegoIsland::Animation::flcSignatureAt, LegoIsland::Tag::BABL);
    return bytes;
}

StreamShape sound(uint32_t id, const std::string& name)
{
    return streamOf(leafObject(ObjectType::sound, id, name), {ScriptBuild::waveFormatPayload({}), countingBytes(8, 1), {}});
}

StreamShape stillImage(uint32_t id, const std::string& name)
{
    const ScriptBuild::BitmapInfo info{.width = 4, .height = 1, .imageSize = 4};
    return streamOf(leafObject(ObjectType::stillImage, id, name),
                  {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), countingBytes(5), {}});
}

StreamShape smacker(uint32_t id, const std::string& name)
{
    return streamOf(leafObject(ObjectType::movingPicture, id, name), {smackerPayload(30), countingBytes(6)});
}

// An animation of two frames of 2 x 1 cells.
StreamShape animation(uint32_t id, const std::string& name, bool flc)
{
    const ScriptBuild::Picture picture{2, 1, {1, 1}};
    const Bytes later = ScriptBuild::laterFrameMedia(
        ScriptBuild::DeltaPackets().leadingSkip(0).literal(0, {2, 3}).bytes(), 1, 0);
    return streamOf(leafObject(ObjectType::movingPicture, id, name),
                  {ScriptBuild::animationHeaderMedia(2, 1, flc),
                   ScriptBuild::firstFrameMedia({{0, 0, 0}, {9, 9, 9}}, ScriptBuild::encodeByteRun(picture)), later,
                   {}});
}

// Data chunks of id 42, which no object describes, riding in a stream of its own.
StreamShape orphanChunks(const std::vector<Bytes>& payloads)
{
    return StreamShape{leafObject(ObjectType::quiet6, 99, "carrier"), dataChunks(42, payloads)};
}

std::string unrecognised(uint32_t type, uint32_t id, int32_t streamAt)
{
    return "WARNING: Unrecognized MxOb ID " + std::to_string(type) + " for object " + std::to_string(id) +
           " (address: " + std::to_string(streamAt + 8) + ")\n";
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ModuleOptions, BadSelectionsAreRefusedBeforeAnythingIsRead)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string err;
    };
    const Case cases[] = {
        {"EmptyItem", {"--id", "12,,x"}, "Bad object id list: 12,,x\n"},
        {"RangeWithoutEnd", {"--id", "5.."}, "Bad object id list: 5..\n"},
        {"RangeWithoutStart", {"--id", "..5"}, "Bad object id list: ..5\n"},
        {"EmptyList", {"--id", ""}, "Bad object id list: \n"},
        {"TrailingComma", {"--id", "1,"}, "Bad object id list: 1,\n"},
        {"DescendingRange", {"--id", "3..1"}, "Bad object id list: 3..1\n"},
        {"ThreeDots", {"--id", "1...3"}, "Bad object id list: 1...3\n"},
        {"PlusSign", {"--id", "+4"}, "Bad object id list: +4\n"},
        {"Blank", {"--id", "4, 5"}, "Bad object id list: 4, 5\n"},
        {"BeyondSigned32Bits", {"--id", "2147483648"}, "Bad object id list: 2147483648\n"},
        {"BelowSigned32Bits", {"--id", "-2147483649"}, "Bad object id list: -2147483649\n"},
        {"Hexadecimal", {"--id", "0x10"}, "Bad object id list: 0x10\n"},
        {"SecondListBad", {"--id", "1", "--id", "2..x"}, "Bad object id list: 2..x\n"},
        {"FirstOfTwoBadOnes", {"--id", "a", "--id", "b"}, "Bad object id list: a\n"},
        {"IdWithoutList", {"--list", "--id"}, "Missing object id list after --id\n"},
        {"NameWithoutPattern", {"--id", "3", "--name"}, "Missing name pattern after --name\n"},
    };
    const Bytes file = fileOf({sound(1, "chord")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string input = dir.write("in.si", file);
        std::vector<std::string> args{input, "-o", dir.file("out")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = TestSupport::runTarnex(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.si"});
    }
    // The input is not even opened.
    TestSupport::TempDir dir;
    const auto missing = TestSupport::runTarnex({dir.file("missing.si"), "--id", "5.."});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Bad object id list: 5..\n");
}

TEST(Selection, IdListsNameIdsAndInclusiveRanges)
{
    Selection selection;
    EXPECT_TRUE(selection.takesEverything());
    ASSERT_TRUE(selection.addIdList("12,40..45,-3..-1"));
    ASSERT_TRUE(selection.addIdList("-2147483648,2147483647,44..50,7..7"));
    EXPECT_FALSE(selection.takesEverything());
    const std::pair<int32_t, bool> probes[] = {
        {12, true},  {11, false}, {13, false}, {39, false}, {40, true},        {45, true},
        {50, true},  {51, false}, {-4, false}, {-3, true},  {-1, true},        {0, false},
        {7, true},   {6, false},  {8, false},  {INT32_MIN, true}, {INT32_MAX, true}, {INT32_MAX - 1, false},
    };
    for (const auto& [id, named] : probes) {
        SCOPED_TRACE(id);
        EXPECT_EQ(selection.namesId(id), named);
    }
    // A list that does not read adds nothing.
    EXPECT_FALSE(selection.addIdList("0,x"));
    EXPECT_FALSE(selection.namesId(0));
}

TEST(NamePattern, MatchesAsTheShellDoesWithoutLetterCase)
{
    struct Case {
        const char* pattern;
        std::string name;
        bool matches;
    };
    const Case cases[] = {
        {"chord", "chord", true},
        {"chord", "CHORD", true},
        {"CH*", "chord", true},
        {"chord", "chords", false},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"?", "\xff", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*.wav", "x.wav.bak", false},
        {"**x", "abx", true},
        {"[a-c]x", "Bx", true},
        {"[A-C]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "dx", true},
        {"[^a-c]x", "Ax", false},
        {"[]]", "]", true},
        {"[!]]", "a", true},
        {"[a-]", "-", true},
        {"[xyz", "[xyz", true},
        {"[xyz", "x", false},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"a\\", "a\\", true},
        {"\xe9t\xe9", "\xc9T\xc9", false},
        {"\xe9*", "\xe9t\xe9", true},
        {"*[0-9]", "level 7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(NamePattern(c.pattern).matches(c.name), c.matches);
    }
}

TEST(SafeName, KeepsOnlyWhatIsSafeInAFileName)
{
    struct Case {
        const char* name;
        std::string objectName;
        std::string safe;
    };
    const Case cases[] = {
        {"Plain", "Chord_2-b.x", "Chord_2-b.x"},
        {"Separators", "a/b\\c:d", "a_b_c_d"},
        {"ParentFolder", "..", "_."},
        {"ParentPath", "../../etc", "_._.._etc"},
        {"LeadingDot", ".hidden", "_hidden"},
        {"InnerDotsKept", "a..b", "a..b"},
        {"ControlAndHighBytes", "x\x01\x1b[31m\x7f\xff", "x___31m__"},
        {"Blanks", " a b ", "_a_b_"},
        {"Empty", "", ""},
        {"CutTo64", std::string(300, 'n'), std::string(64, 'n')},
        {"CutBeforeTheDotTest", std::string(".").append(299, 'n'), std::string("_").append(63, 'n')},
        {"DotAfterTheCut", std::string(64, 'n').append("."), std::string(64, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safeName(c.objectName), c.safe);
    }
}

TEST(ObjectFiles, NamesEveryOutputOfAnObjectAlike)
{
    RipUtil::Outputs outputs;
    std::ostringstream console;
    RipUtil::RipLog log(console);
    const auto style = RipUtil::MessageStyle::compatible;
    const LegoIsland::ObjectFiles labelled(outputs, log, style, "dir/out", -5, "intro");
    EXPECT_EQ(labelled.name("flc", "-3.bmp"), "dir/out-flc--5-intro-3.bmp");
    EXPECT_EQ(labelled.name("raw", ".bin"), "dir/out-raw--5-intro.bin");
    EXPECT_EQ(labelled.frameName("flc", 3), "dir/out-flc--5-intro-3.bmp");
    const LegoIsland::ObjectFiles plain(outputs, log, style, "out", 12, "");
    EXPECT_EQ(plain.name("wav", ".wav"), "out-wav-12.wav");
    EXPECT_EQ(plain.frameName("phoneme", 10), "out-phoneme-12-10.bmp");
}

TEST(Listing, ShowsEveryObjectAndChunkGroupInAlignedColumns)
{
    ObjectShape scene{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    scene.children.push_back(leafObject(ObjectType::movingPicture, 11, "intro", "intro.smk"));
    ObjectShape inner{.typeId = typeCode(ObjectType::quiet9), .name = "inner", .objectId = 12, .composite = true};
    inner.children.push_back(leafObject(ObjectType::movingPicture, 13, "bounce", "bounce.flc"));
    scene.children.push_back(inner);
    StreamShape sceneStream{scene, dataChunks(11, {smackerPayload(30)})};
    for (const DataShape& chunk : dataChunks(13, {flcSignature(30), countingBytes(4)})) {
        sceneStream.chunks.push_back(chunk);
    }
    sceneStream.chunks.push_back(DataShape{.objectId = 12, .payload = {1, 2, 3}});

    // A name and a stored file name that would drive a terminal if printed as they are.
    const std::string hostile = "a\\b\x01\x7f\xff\x1b[2J";
    ScriptBuild::ScriptBuilder b;
    int32_t strayAt = 0;
    b.riff([&] {
        b.mxHd();
        b.list(LegoIsland::Tag::MxSt, [&] {
            b.stream(streamOf(leafObject(ObjectType::sound, 1, "chord", "chord.wav"), {countingBytes(16), countingBytes(8), {}}));
            b.stream(sceneStream);
            b.stream(streamOf(leafObject(ObjectType::movingPicture, 0xFFFFFFFB, hostile, "C:\\x\\y.ani"), {countingBytes(30)}));
            b.stream(streamOf(leafObject(ObjectType::movingPicture, 20, "still", "s"), {}));
            StreamShape odd = streamOf(leafObject(ObjectType(12), 21, "odd", "o"), {countingBytes(5)});
            for (const DataShape& chunk : dataChunks(42, {{1, 2, 3}, {4, 5, 6, 7}})) {
                odd.chunks.push_back(chunk);
            }
            b.stream(odd);
            b.mark(strayAt).chunk("abcd", {1, 2});
        });
    });
    const auto ripped = rip(b.take(), {"--list", "--enable_report", "--raw", "--enable_partial_flc"});
    EXPECT_EQ(ripped->result.status, 0);
    EXPECT_EQ(withoutElapsed(ripped->result.out),
              "Input file: in.si\n"
              "ERROR: Unrecognized LISTMxSt subchunk type abcd at " + std::to_string(strayAt) + "\n"
              "ID      KIND               CHUNKS  BYTES  NAME                     FILE\n"
              "1       sound                   3     24  chord                    chord.wav\n"
              "10      type 7                  0      0  scene\n"
              "  11    Smacker video           1     30  intro                    intro.smk\n"
              "  12    type 9                  1      3  inner\n"
              "    13  FLC animation           2     34  bounce                   bounce.flc\n"
              "-5      phoneme animation       1     30  a\\\\b\\x01\\x7f\\xff\\x1b[2J  C:\\\\x\\\\y.ani\n"
              "20      type 3                  0      0  still                    s\n"
              "21      type 12                 1      5  odd                      o\n"
              "42      no object               2      7\n");
    // No log, no report, no media, not even raw copies.
    EXPECT_EQ(ripped->dir.names(), std::vector<std::string>{"in.si"});
}

TEST(Listing, ShowsOnlyWhatIsSelectedAtItsOwnDepth)
{
    ObjectShape scene{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    scene.children.push_back(leafObject(ObjectType::sound, 11, "Voice", "v"));
    const Bytes file =
        fileOf({sound(1, "chord"), StreamShape{scene, {}}, orphanChunks({{1, 2}}), streamOf(leafObject(ObjectType::sound, 5, "x"), {})});
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string listing;
    };
    const Case cases[] = {
        {"ChildByName",
         {"--name", "v*"},
         "ID    KIND   CHUNKS  BYTES  NAME   FILE\n"
         "  11  sound       0      0  Voice  v\n"},
        {"ParentTakesItsChildren",
         {"--name", "SCENE"},
         "ID    KIND    CHUNKS  BYTES  NAME   FILE\n"
         "10    type 7       0      0  scene\n"
         "  11  sound        0      0  Voice  v\n"},
        {"OrphansOnlyById",
         {"--name", "*", "--id", "42"},
         "ID    KIND       CHUNKS  BYTES  NAME     FILE\n"
         "1     sound           3     24  chord    f\n"
         "10    type 7          0      0  scene\n"
         "  11  sound           0      0  Voice    v\n"
         "99    type 6          0      0  carrier  f\n"
         "5     sound           0      0  x        f\n"
         "42    no object       1      2\n"},
        {"NothingSelected", {"--id", "7"}, "ID  KIND  CHUNKS  BYTES  NAME  FILE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options{"--list"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const auto ripped = rip(file, options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n" + c.listing);
    }
}

TEST(Selection, ChoosesWhatIsExtractedWithTheKindSwitches)
{
    ObjectShape scene{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    scene.children.push_back(leafObject(ObjectType::sound, 11, "voice"));
    std::vector<int32_t> at;
    const Bytes file = fileOf({sound(1, "chord"), stillImage(2, "card"), smacker(3, "intro"),
                               StreamShape{scene, dataChunks(11, {ScriptBuild::waveFormatPayload({}), {5}, {}})},
                               streamOf(leafObject(ObjectType::warned5, 6, "odd"), {{1, 2}}), orphanChunks({{3, 4}})},
                              &at);
    const std::string oddWarning = unrecognised(5, 6, at[4]);
    const std::string orphanWarning = "WARNING: Missing MxOb for object 42\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> outputs;
        std::string console;
    };
    const Case cases[] = {
        {"Everything", {}, {"-bmp-2.bmp", "-smk-3.smk", "-wav-1.wav", "-wav-11.wav"}, oddWarning + orphanWarning},
        {"OneId", {"--id", "1"}, {"-wav-1.wav"}, ""},
        {"Range", {"--id", "2..3"}, {"-bmp-2.bmp", "-smk-3.smk"}, ""},
        {"OrphanById", {"--id", "42"}, {}, orphanWarning},
        {"CompositeTakesItsChildren", {"--name", "scene"}, {"-wav-11.wav"}, ""},
        {"PatternWithoutCase", {"--name", "C*"}, {"-bmp-2.bmp", "-wav-1.wav"}, ""},
        {"ListsAndPatternsAddUp", {"--name", "?ARD", "--id", "3", "--id", "6"}, {"-bmp-2.bmp", "-smk-3.smk"}, oddWarning},
        {"SelectedButSwitchedOff", {"--name", "intro", "--nosmacker"}, {}, ""},
        {"OrphansNotTakenByName", {"--waveonly", "--name", "*"}, {"-wav-1.wav", "-wav-11.wav"}, oddWarning},
        {"Raw", {"--raw"}, {"-bmp-2.bmp", "-raw-42.bin", "-raw-6.bin", "-smk-3.smk", "-wav-1.wav", "-wav-11.wav"},
         oddWarning + orphanWarning},
        {"RawKeepsNoSwitchedOffKind", {"--raw", "--nowave", "--bmaponly"}, {"-bmp-2.bmp", "-raw-42.bin", "-raw-6.bin"},
         oddWarning + orphanWarning},
        {"RawOfTheSelectedAlone", {"--raw", "--id", "6", "--names"}, {"-raw-6-odd.bin"}, oddWarning},
        {"NamesWithSwitches", {"--names", "--smackeronly"}, {"-smk-3-intro.smk"}, oddWarning + orphanWarning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ripped = rip(file, c.options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->outputs(), c.outputs);
        EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n" + c.console);
    }
}

TEST(FileNames, NamesPutTheSafeNameAfterTheIdOfEveryOutput)
{
    const Bytes file = fileOf({sound(1, "../up"), stillImage(2, ""), smacker(3, "a b/c\\d"), animation(4, "intro", true),
                               animation(5, ".face", false), streamOf(leafObject(ObjectType::quiet8, 6, "\x01\x02x"), {{1}}),
                               sound(7, std::string(300, 'n')), orphanChunks({{1}})});
    const auto ripped =
        rip(file, {"--names", "--raw", "--enable_partial_flc", "--enable_partial_phoneme", "--enable_report"});
    EXPECT_EQ(ripped->result.status, 0);
    EXPECT_EQ(ripped->outputs(),
              sorted({"-wav-1-_._up.wav", "-bmp-2.bmp", "-smk-3-a_b_c_d.smk", "-flc-4-intro-1.bmp",
                      "-flc-4-intro-2.bmp", "-phoneme-5-_face-1.bmp", "-phoneme-5-_face-2.bmp", "-raw-6-__x.bin",
                      std::string("-wav-7-").append(64, 'n').append(".wav"), "-raw-42.bin", "-report.txt"}));
    // The names change, the files do not.
    const auto plain = rip(file, {"--raw", "--enable_partial_flc", "--enable_partial_phoneme"});
    EXPECT_EQ(ripped->read("-smk-3-a_b_c_d.smk"), plain->read("-smk-3.smk"));
    EXPECT_EQ(ripped->read("-phoneme-5-_face-2.bmp"), plain->read("-phoneme-5-2.bmp"));
}

TEST(RawObjects, EveryUnhandledTypeKeepsItsMediaBytesInFileOrder)
{
    const std::vector<Bytes> payloads{countingBytes(20, 3), {}, {9}, countingBytes(7, 100)};
    const Bytes joined = joinBytes({payloads[0], payloads[2], payloads[3]});
    for (const uint16_t type : {0, 1, 2, 5, 6, 7, 8, 9, 11, 12, 65535}) {
        SCOPED_TRACE(type);
        std::vector<int32_t> at;
        const auto ripped = rip(fileOf({objectStream(type, 8, payloads)}, &at), {"--raw"});
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-raw-8.bin"});
        EXPECT_EQ(ripped->read("-raw-8.bin"), joined);
        // The warnings stay as they are without --raw.
        const bool warned = type <= 2 || type == 5 || type >= 12;
        EXPECT_EQ(withoutElapsed(ripped->result.out), "Input file: in.si\n" + (warned ? unrecognised(type, 8, at[0]) : ""));
    }
}

TEST(RawObjects, ChunksWithoutAnObjectKeepTheBytesTheInputHolds)
{
    // Chunks of id 42 in two streams, the last cut off by the end of the file.
    const Bytes whole = fileOf({orphanChunks({countingBytes(10)}), orphanChunks({countingBytes(40, 50)})});
    Bytes cut(whole.begin(), whole.end() - 25);
    // The RIFF size must match the file for it to be recognised.
    ScriptBuild::putLittle(cut, 4, static_cast<uint32_t>(cut.size() - 8), 4);
    const auto ripped = rip(cut, {"--raw"});
    EXPECT_EQ(ripped->result.status, 0);
    EXPECT_EQ(ripped->outputs(), std::vector<std::string>{"-raw-42.bin"});
    // The second chunk's last 25 bytes lie past the end: 15 of its 40 remain.
    EXPECT_EQ(ripped->read("-raw-42.bin"), joinBytes({countingBytes(10), countingBytes(15, 50)}));
    EXPECT_NE(ripped->result.out.find("WARNING: Missing MxOb for object 42\n"), std::string::npos);
}
