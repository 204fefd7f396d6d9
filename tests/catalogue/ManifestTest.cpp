#include "builder/FlcEncoding.h"
#include "files/Version.h"
#include "tests/ChildProcess.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

using namespace RipSupport;

namespace {

using Json = nlohmann::ordered_json;

ObjectShape leaf(ObjectType type, uint32_t id, const std::string& name)
{
    return leafObject(type, id, name, name + ".x");
}

StreamShape sound(uint32_t id)
{
    return streamOf(leaf(ObjectType::sound, id, "voice"), {ScriptBuild::waveFormatPayload({}), {1, 2}, {}});
}

StreamShape stillImage(uint32_t id, uint16_t planes = 1)
{
    const ScriptBuild::BitmapInfo info{.width = 4, .height = 1, .planes = planes, .imageSize = 4};
    return streamOf(leaf(ObjectType::stillImage, id, "card"),
                  {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()), countingBytes(5), {}});
}

// One line per object and chunk group of a manifest: its id and its files,
// or why it has none.
std::string outcomesOf(const Json& manifest)
{
    std::string text;
    for (const char* list : {"objects", "orphans"}) {
        for (const Json& entry : manifest.at(list)) {
            text += std::to_string(entry.at("id").get<int32_t>()) + ":";
            if (entry.contains("outputs")) {
                for (const Json& output : entry.at("outputs")) {
                    text += " ";
                    text += output.get<std::string>();
                }
            } else {
                text += " (";
                text += entry.at("skipped").get<std::string>();
                text += ")";
            }
            text += "\n";
        }
    }
    return text;
}

Json manifestOf(const Ripped& ripped)
{
    std::ifstream in(ripped.path("-objects.json"));
    return Json::parse(in);
}

// A sound, a still image (whose planes field may be damaged), a Smacker
// video, a one-chunk animation, an object of a type nothing handles, a
// composite object without chunks and its child sound, and chunks of an
// object that the file does not describe.
Bytes everyOutcomeFile(uint16_t planes = 1)
{
    ObjectShape scene{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    scene.children.push_back(leaf(ObjectType::sound, 11, "child"));
    return fileOf({sound(1), stillImage(2, planes), streamOf(leaf(ObjectType::movingPicture, 3, "intro"), {smackerPayload(8)}),
                   streamOf(leaf(ObjectType::movingPicture, 4, "bounce"), {countingBytes(40)}),
                   streamOf(leaf(ObjectType::warned5, 6, "odd"), {{1, 2}}),
                   StreamShape{scene, dataChunks(11, {ScriptBuild::waveFormatPayload({}), {7}, {}})},
                   StreamShape{leaf(ObjectType::quiet6, 99, "carrier"), dataChunks(42, {{3, 4, 5}})}});
}

} // namespace

TEST(Manifest, DescribesEveryObjectByteForByte)
{
    ObjectShape object{.typeId = typeCode(ObjectType::sound),
                       .typeName = "Sound",
                       .unk1 = 7,
                       .name = "chord",
                       .objectId = 0xFFFFFFFE,
                       .unk5 = 0xFFFFFFFF,
                       .unk6 = 6,
                       .unk7 = 0x80000000,
                       .unk8 = 8,
                       .objinf = "loop=1",
                       .filename = "C:\\snd\\chord.wav",
                       .unkTail = {1, 2, 3, 4, 5, 0xFFFFFFFF}};
    object.unkBlock[0] = 0xAB;
    object.unkBlock[71] = 0x0F;
    std::vector<int32_t> at;
    const Bytes file = fileOf({streamOf(object, {ScriptBuild::waveFormatPayload({}), {1, 2, 3}, {}}),
                               StreamShape{leaf(ObjectType::quiet6, 5, "carrier"), dataChunks(42, {{3, 4}})}},
                              &at);
    const auto ripped = rip(file, {"--manifest"});
    ASSERT_EQ(ripped->result.status, 0);
    const std::string block = std::string("ab").append(140, '0').append("0f");
    EXPECT_EQ(TestSupport::readText(ripped->path("-objects.json")),
              "{\n"
              "  \"input\": \"in.si\",\n"
              "  \"inputSize\": " + std::to_string(file.size()) + ",\n"
              "  \"version\": \"" + std::string(RipUtil::programVersion()) + "\",\n"
              "  \"objects\": [\n"
              "    {\"id\":-2,\"typeId\":4,\"kind\":\"sound\",\"typeName\":\"Sound\",\"name\":\"chord\","
              "\"fileName\":\"C:\\\\snd\\\\chord.wav\",\"extra\":\"loop=1\",\"offset\":" + std::to_string(at[0] + 8) +
              ",\"parent\":null,\"children\":[],\"dataChunks\":3,\"mediaBytes\":19,\"unk1\":7,\"unk5\":4294967295,"
              "\"unk6\":6,\"unk7\":2147483648,\"unk8\":8,\"unkBlock\":\"" + block + "\","
              "\"unkTail\":[1,2,3,4,5,4294967295],\"outputs\":[\"out-wav--2.wav\"]},\n"
              "    {\"id\":5,\"typeId\":6,\"kind\":\"type 6\",\"typeName\":\"\",\"name\":\"carrier\","
              "\"fileName\":\"carrier.x\",\"extra\":\"\",\"offset\":" + std::to_string(at[1] + 8) +
              ",\"parent\":null,\"children\":[],\"dataChunks\":0,\"mediaBytes\":0,\"unk1\":0,\"unk5\":0,"
              "\"unk6\":0,\"unk7\":0,\"unk8\":0,\"unkBlock\":\"" + std::string(144, '0') + "\","
              "\"unkTail\":[0,0,0,0,0,0],\"skipped\":\"no data chunks\"}\n"
              "  ],\n"
              "  \"orphans\": [\n"
              "    {\"id\":42,\"dataChunks\":1,\"mediaBytes\":2,\"skipped\":\"unsupported type\"}\n"
              "  ]\n"
              "}\n");
}

TEST(Manifest, TellsWhatBecameOfEveryObject)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string outcomes;
    };
    const Case cases[] = {
        {"Defaults", {},
         "1: out-wav-1.wav\n2: out-bmp-2.bmp\n3: out-smk-3.smk\n4: (switched off)\n6: (unsupported type)\n"
         "10: (no data chunks)\n11: out-wav-11.wav\n99: (no data chunks)\n42: (unsupported type)\n"},
        {"SwitchesAndAnAnimationWithoutFrames", {"--nowave", "--enable_partial_phoneme", "--nobmap"},
         "1: (switched off)\n2: (switched off)\n3: out-smk-3.smk\n4: (no frames)\n6: (unsupported type)\n"
         "10: (no data chunks)\n11: (switched off)\n99: (no data chunks)\n42: (unsupported type)\n"},
        {"Selection", {"--id", "2,42", "--name", "scene"},
         "1: (not selected)\n2: out-bmp-2.bmp\n3: (not selected)\n4: (not selected)\n6: (not selected)\n"
         "10: (no data chunks)\n11: out-wav-11.wav\n99: (not selected)\n42: (unsupported type)\n"},
        {"RawWithNames", {"--raw", "--names", "--waveonly"},
         "1: out-wav-1-voice.wav\n2: (switched off)\n3: (switched off)\n4: (switched off)\n6: out-raw-6-odd.bin\n"
         "10: (no data chunks)\n11: out-wav-11-child.wav\n99: (no data chunks)\n42: out-raw-42.bin\n"},
        {"Listed", {"--list", "--id", "1..10", "--raw"},
         "1: (listed only)\n2: (listed only)\n3: (listed only)\n4: (listed only)\n6: (listed only)\n"
         "10: (listed only)\n11: (listed only)\n99: (not selected)\n42: (not selected)\n"},
    };
    const Bytes file = everyOutcomeFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> options{"--manifest"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const auto ripped = rip(file, options);
        EXPECT_EQ(ripped->result.status, 0);
        EXPECT_EQ(outcomesOf(manifestOf(*ripped)), c.outcomes);
    }
    // With --list the manifest is the only file.
    const auto listed = rip(file, {"--list", "--manifest", "--enable_report"});
    EXPECT_EQ(listed->outputs(), std::vector<std::string>{"-objects.json"});
    EXPECT_FALSE(listed->has("-log.txt"));
}

TEST(Manifest, NamesTheFailuresOfTheRun)
{
    // The still image's name is taken by a folder: that file alone is lost.
    TestSupport::TempDir dir;
    const std::string input = dir.write("in.si", everyOutcomeFile());
    std::filesystem::create_directory(dir.file("out-bmp-2.bmp"));
    const auto unwritable = TestSupport::runTarnex({input, "-o", dir.file("out"), "--manifest"});
    EXPECT_EQ(unwritable.status, 6);
    EXPECT_EQ(unwritable.err, "Error: output files not written: 1\n");
    std::ifstream in(dir.file("out-objects.json"));
    EXPECT_EQ(outcomesOf(Json::parse(in)),
              "1: out-wav-1.wav\n2: (Could not write file " + dir.file("out-bmp-2.bmp") +
                  ")\n3: out-smk-3.smk\n4: (switched off)\n6: (unsupported type)\n"
                  "10: (no data chunks)\n11: out-wav-11.wav\n99: (no data chunks)\n42: (unsupported type)\n");

    // A still image with two planes ends the run; the manifest is still written.
    const auto fatal = rip(everyOutcomeFile(2), {"--manifest"});
    EXPECT_EQ(fatal->result.status, 3);
    EXPECT_EQ(fatal->result.err, "Error: unexpected image compression\n");
    EXPECT_EQ(outcomesOf(manifestOf(*fatal)),
              "1: out-wav-1.wav\n2: (unexpected image compression)\n3: (not reached)\n4: (not reached)\n"
              "6: (not reached)\n10: (no data chunks)\n11: (not reached)\n99: (no data chunks)\n42: (not reached)\n");
}

TEST(Manifest, ListsTheGifOfAnAnimationOrWhyThereIsNone)
{
    const ScriptBuild::Picture card{.width = 2, .height = 2, .cells = {1, 2, 3, 4}};
    ScriptBuild::Picture moved = card;
    moved.cells[0] = 9;
    const std::vector<ScriptBuild::Colour> palette{{10, 20, 30}};
    const Bytes file = fileOf(
        {streamOf(leaf(ObjectType::movingPicture, 7, "bounce"), ScriptBuild::animationMedia(true, palette, {card, moved})),
         streamOf(leaf(ObjectType::movingPicture, 8, "blank"),
                  ScriptBuild::animationMedia(false, palette, {ScriptBuild::Picture{}}))});
    const auto gifOnly = rip(file, {"--manifest", "--gif", "--names"});
    EXPECT_EQ(gifOnly->result.status, 0);
    EXPECT_EQ(outcomesOf(manifestOf(*gifOnly)),
              "7: out-flc-7-bounce.gif\n8: (Picture of object 8 has no cells: no GIF written)\n");
    // With the series too, the empty picture still has its frame file.
    const auto both = rip(file, {"--manifest", "--gif", "--enable_partial_flc", "--enable_partial_phoneme"});
    EXPECT_EQ(outcomesOf(manifestOf(*both)),
              "7: out-flc-7-1.bmp out-flc-7-2.bmp out-flc-7.gif\n8: out-phoneme-8-1.bmp\n");
}

// The build machine's Python reads the manifest here; a Windows build's
// tests, running under Wine, cannot start it.
#if !defined(_WIN32)
TEST(Manifest, PythonLoadsItAndItsTextsGiveTheFileBytesBack)
{
    // Every byte a text can hold (all but the zero that ends it), spread over the four texts.
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte) {
        bytes += static_cast<char>(byte);
    }
    ObjectShape parent{.typeId = typeCode(ObjectType::composite), .typeName = bytes.substr(0, 60),
                       .name = bytes.substr(60, 60), .objectId = 1, .objinf = bytes.substr(120, 60)};
    parent.children.push_back(ObjectShape{.typeId = 300, .typeName = "\"quoted\"", .name = bytes.substr(180),
                                          .objectId = 2, .filename = "..\\\xe9\xff.wav"});
    const auto ripped = rip(fileOf({StreamShape{parent, {}}}), {"--manifest"});
    ASSERT_EQ(ripped->result.status, 0);

    const std::string script = ripped->dir.file("read.py");
    std::ofstream(script) << "import json, sys\n"
                             "with open(sys.argv[1], encoding='utf-8', errors='strict') as f:\n"
                             "    manifest = json.load(f)\n"
                             "for o in manifest['objects']:\n"
                             "    texts = [o[k].encode('latin-1').hex() for k in ('typeName', 'name', 'fileName', 'extra')]\n"
                             "    print(o['id'], o['parent'], o['children'], *texts)\n";
    const TestSupport::ProcessRun python =
        TestSupport::runProcess(TARNEX_PYTHON, {script, ripped->path("-objects.json")}, std::chrono::seconds(60));
    EXPECT_EQ(python.status, 0) << python.err;
    const std::string& printed = python.out;

    const auto hex = [](const std::string& text) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (const char c : text) {
            out += digits[static_cast<unsigned char>(c) >> 4];
            out += digits[static_cast<unsigned char>(c) & 0xF];
        }
        return out;
    };
    EXPECT_EQ(printed, "1 None [2] " + hex(bytes.substr(0, 60)) + " " + hex(bytes.substr(60, 60)) + "  " +
                           hex(bytes.substr(120, 60)) + "\n" + "2 1 [] " + hex("\"quoted\"") + " " +
                           hex(bytes.substr(180)) + " " + hex("..\\\xe9\xff.wav") + " \n");
}
#endif
