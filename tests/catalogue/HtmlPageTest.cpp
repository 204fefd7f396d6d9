#include "files/Outputs.h"
#include "files/Version.h"
#include "catalogue/HtmlPage.h"
#include "script/Parser.h"
#include "builder/FlcEncoding.h"
#include "tests/RipSupport.h"
#include "media/Sha256.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace RipSupport;

namespace {

using Json = nlohmann::json;

ObjectShape leaf(ObjectType type, uint32_t id, const std::string& name)
{
    return leafObject(type, id, name, name + ".x");
}

// What lies between `open` and the next `close` after it in `page`; empty when `open` is not there.
std::string between(const std::string& page, const std::string& open, const std::string& close)
{
    const size_t start = page.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = page.find(close, start + open.size());
    return page.substr(start + open.size(), end - start - open.size());
}

std::string pageData(const std::string& page)
{
    return between(page, "<script type=\"application/json\" id=\"data\">", "</script>");
}

std::string hashSource(const std::string& text)
{
    const auto digest = Writers::sha256(text);
    return "'sha256-" + Writers::base64({reinterpret_cast<const char*>(digest.data()), digest.size()}) + "'";
}

// A Smacker video's first bytes: the signature and a frame size of 320 x 200.
Bytes smackerHead()
{
    Bytes head = smackerPayload(16);
    const Bytes size{0x40, 0x01, 0, 0, 200, 0, 0, 0};
    std::copy(size.begin(), size.end(), head.begin() + 4);
    return head;
}

// A sound with a name that is markup, a composite with a child, two videos (one
// too short to state its frame size), an animation of three frames, an
// object of a type nothing handles, chunks without an object and a still
// image (whose planes field may be damaged).
Bytes everyRowFile(uint16_t planes = 1)
{
    ObjectShape named = leaf(ObjectType::sound, 1, "");
    named.name = "<img src=x onerror=alert(1)>\"\\\x01\xe9";
    named.objinf = "</script><!--";
    named.filename = "C:\\<b>.wav";
    ObjectShape scene{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 10};
    scene.children.push_back(leaf(ObjectType::sound, 11, "child"));
    const ScriptBuild::Picture card{.width = 2, .height = 2, .cells = {1, 2, 3, 4}};
    ScriptBuild::Picture moved = card;
    moved.cells[0] = 9;
    return fileOf({streamOf(named, {ScriptBuild::waveFormatPayload({}), {1, 2, 3}, {}}),
                   StreamShape{scene, dataChunks(11, {ScriptBuild::waveFormatPayload({}), {7}, {}})},
                   streamOf(leaf(ObjectType::movingPicture, 3, "intro"), {smackerHead(), {1, 2}}),
                   streamOf(leaf(ObjectType::movingPicture, 4, "short"), {smackerPayload(8)}),
                   streamOf(leaf(ObjectType::movingPicture, 7, "bounce"),
                            ScriptBuild::animationMedia(true, {{10, 20, 30}}, {card, moved, card})),
                   streamOf(leaf(ObjectType::warned5, 6, "odd"), {{1, 2}}),
                   StreamShape{leaf(ObjectType::quiet6, 99, "carrier"), dataChunks(42, {{3, 4, 5}})},
                   streamOf(leaf(ObjectType::stillImage, 2, "card"),
                            {ScriptBuild::bitmapHeaderPayload({.width = 4, .height = 1, .planes = planes, .imageSize = 4},
                                                              ScriptBuild::distinctColours()),
                             countingBytes(5), {}})});
}

} // namespace

TEST(HtmlPage, CarriesEveryRowAsDataByteForByte)
{
    const Bytes file = everyRowFile();
    const auto ripped = rip(file, {"--html", "--gif"});
    ASSERT_EQ(ripped->result.status, 0);
    const std::string page = TestSupport::readText(ripped->path("-index.html"));
    // Every "<" from the file is escaped, the Latin-1 byte 0xE9 is "é", and
    // the control byte, quote and backslash are JSON escapes.
    EXPECT_EQ(pageData(page),
              "{\"input\":\"in.si\",\"inputSize\":" + std::to_string(file.size()) + ",\"version\":\"" +
                  std::string(RipUtil::programVersion()) + "\",\"objects\":9,\"rows\":[\n" +
                  R"([0,1,"sound","\u003cimg src=x onerror=alert(1)>\"\\\u0001é","C:\\\u003cb>.wav","\u003c/script>\u003c!--",3,19,["out-wav-1.wav"],"",0,null,null],
[0,10,"type 7","scene","","",0,0,[],"no data chunks",0,null,null],
[1,11,"sound","child","child.x","",3,17,["out-wav-11.wav"],"",0,null,null],
[0,3,"Smacker video","intro","intro.x","",2,18,["out-smk-3.smk"],"",0,320,200],
[0,4,"Smacker video","short","short.x","",1,8,["out-smk-4.smk"],"",0,null,null],
[0,7,"FLC animation","bounce","bounce.x","",5,1060,["out-flc-7.gif"],"",3,null,null],
[0,6,"type 5","odd","odd.x","",1,2,[],"unsupported type",0,null,null],
[0,99,"type 6","carrier","carrier.x","",0,0,[],"no data chunks",0,null,null],
[0,2,"still image","card","card.x","",3,1069,["out-bmp-2.bmp"],"",0,null,null],
[0,42,"no object","","","",1,3,[],"unsupported type",0,null,null]
]})");
    // Nothing from the file reaches the markup: its only "<img" would be the name's.
    EXPECT_EQ(page.find("<img"), std::string::npos);
}

TEST(HtmlPage, AdmitsItsOwnStyleAndScriptOnly)
{
    const auto ripped = rip(everyRowFile(), {"--html"});
    const std::string page = TestSupport::readText(ripped->path("-index.html"));
    const std::string script = between(page, "</script>\n<script>", "</script>");
    EXPECT_EQ(between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\""),
              "default-src 'none'; img-src 'self'; media-src 'self'; style-src " +
                  hashSource(between(page, "<style>", "</style>")) + "; script-src " + hashSource(script) +
                  "; base-uri 'none'; form-action 'none'");
}

namespace {

// The page's rows as data.
Json pageRows(const Ripped& ripped)
{
    return Json::parse(pageData(TestSupport::readText(ripped.path("-index.html")))).at("rows");
}

// One line per row of the page: its id, then its files or why it has none,
// and its frame count where it has one.
std::string rowOutcomes(const Json& rows)
{
    std::string text;
    for (const Json& row : rows) {
        text += std::to_string(row.at(1).get<int32_t>()) + ":";
        for (const Json& output : row.at(8)) {
            text += " ";
            text += output.get<std::string>();
        }
        if (row.at(8).empty()) {
            text += " (";
            text += row.at(9).get<std::string>();
            text += ")";
        }
        if (row.at(10).get<int32_t>() != 0) {
            text += " [" + std::to_string(row.at(10).get<int32_t>()) + " frames]";
        }
        text += "\n";
    }
    return text;
}

} // namespace

TEST(HtmlPage, TellsWhatBecameOfEveryObject)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string outcomes;
    };
    const std::string everyObjectListed = "1: (listed only)\n10: (listed only)\n11: (listed only)\n"
                                          "3: (listed only)\n4: (listed only)\n7: (listed only) [3 frames]\n"
                                          "6: (listed only)\n99: (not selected)\n2: (listed only)\n"
                                          "42: (not selected)\n";
    const Case cases[] = {
        {"Defaults", {}, 0,
         "1: out-wav-1.wav\n10: (no data chunks)\n11: out-wav-11.wav\n3: out-smk-3.smk\n4: out-smk-4.smk\n"
         "7: (switched off) [3 frames]\n6: (unsupported type)\n99: (no data chunks)\n2: out-bmp-2.bmp\n"
         "42: (unsupported type)\n"},
        // The frame count is the number of pictures the series gets.
        {"SeriesWithNames", {"--enable_partial_flc", "--names", "--nowave", "--raw"}, 0,
         "1: (switched off)\n10: (no data chunks)\n11: (switched off)\n3: out-smk-3-intro.smk\n"
         "4: out-smk-4-short.smk\n7: out-flc-7-bounce-1.bmp out-flc-7-bounce-2.bmp out-flc-7-bounce-3.bmp [3 frames]\n"
         "6: out-raw-6-odd.bin\n99: (no data chunks)\n2: out-bmp-2-card.bmp\n42: out-raw-42.bin\n"},
        {"Selection", {"--id", "3,42", "--name", "SCENE"}, 0,
         "1: (not selected)\n10: (no data chunks)\n11: out-wav-11.wav\n3: out-smk-3.smk\n4: (not selected)\n"
         "7: (not selected) [3 frames]\n6: (not selected)\n99: (not selected)\n2: (not selected)\n"
         "42: (unsupported type)\n"},
        {"Listed", {"--list", "--id", "1..41"}, 0, everyObjectListed},
        // The damaged still image ends the run: the page is still written and tells it.
        {"Failure", {"--damaged"}, 3,
         "1: out-wav-1.wav\n10: (no data chunks)\n11: (not reached)\n3: (not reached)\n4: (not reached)\n"
         "7: (not reached) [3 frames]\n6: (not reached)\n99: (no data chunks)\n2: (unexpected image compression)\n"
         "42: (not reached)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool damaged = !c.options.empty() && c.options.front() == "--damaged";
        std::vector<std::string> options{"--html"};
        options.insert(options.end(), c.options.begin() + (damaged ? 1 : 0), c.options.end());
        const auto ripped = rip(everyRowFile(damaged ? 2 : 1), options);
        EXPECT_EQ(ripped->result.status, c.status) << ripped->result.err;
        EXPECT_EQ(rowOutcomes(pageRows(*ripped)), c.outcomes);
    }
}

TEST(HtmlPage, IsTheOneFileTheOptionAdds)
{
    const Bytes file = everyRowFile();
    const std::vector<std::string> options{"--manifest", "--gif", "--enable_report", "--raw"};
    const auto without = rip(file, options);
    std::vector<std::string> withPage = options;
    withPage.push_back("--html");
    const auto with = rip(file, withPage);
    ASSERT_EQ(with->result.status, 0);
    EXPECT_EQ(withoutElapsed(with->result.out), withoutElapsed(without->result.out));
    EXPECT_EQ(with->result.err, without->result.err);
    std::vector<std::string> expected = without->outputs();
    expected.push_back("-index.html");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(with->outputs(), expected);
    for (const std::string& suffix : without->outputs()) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(with->read(suffix), without->read(suffix));
    }
    EXPECT_EQ(with->read("-log.txt"), without->read("-log.txt"));
}

TEST(HtmlPage, CountsAgainstTheOutputLimit)
{
    const Bytes file = everyRowFile();
    const auto whole = rip(file, {"--html"});
    uint64_t total = 0;
    for (const std::string& suffix : whole->outputs()) {
        total += whole->read(suffix).size();
    }
    const auto exact = rip(file, {"--html", "--max-output", std::to_string(total)});
    EXPECT_EQ(exact->result.status, 0);
    EXPECT_EQ(exact->read("-index.html"), whole->read("-index.html"));
    // The page is written last: one byte less costs the page alone.
    const std::string limit = std::to_string(total - 1);
    const auto short1 = rip(file, {"--html", "--max-output", limit});
    EXPECT_EQ(short1->result.status, 3);
    EXPECT_EQ(short1->result.err, "Error: output limit of " + limit + " reached; raise it with --max-output\n");
    EXPECT_FALSE(short1->has("-index.html"));
    EXPECT_EQ(short1->outputs().size(), whole->outputs().size() - 1);
}

TEST(TopPage, LinksEachInputsPageWithItsCounts)
{
    TestSupport::TempDir dir;
    const LegoIsland::LinkedPage plain{
        .page = "demo/index.html",
        .input = "demo.si",
        .counts = {.written = true, .objects = 11, .orphans = 0, .withFiles = 10, .files = 24}};
    // A name that is markup and holds bytes that are not UTF-8; a folder whose
    // name needs escaping in a link.
    const LegoIsland::LinkedPage hostile{
        .page = "a #1?%/index.html",
        .input = "<b>x\xff\xe9&\".si",
        .counts = {.written = true, .objects = 3, .orphans = 2, .withFiles = 1, .files = 1}};
    // A page that could not be written gets no link, nor a count in the title.
    const LegoIsland::LinkedPage unwritten{
        .page = "lost/index.html", .input = "lost.si", .counts = {.objects = 5, .withFiles = 5, .files = 5}};
    const std::vector<LegoIsland::LinkedPage> pages{plain, unwritten, hostile};
    const std::string path = dir.file("index.html");
    {
        RipUtil::Outputs outputs;
        ASSERT_TRUE(LegoIsland::writeTopPage(outputs.create(path), pages));
    }
    const std::string page = TestSupport::readText(path);
    EXPECT_EQ(between(page, "<tbody>\n", "</tbody>"),
              "<tr><td><a href=\"demo/index.html\">demo.si</a></td><td class=\"n\">11</td><td class=\"n\">0</td>"
              "<td class=\"n\">10</td><td class=\"n\">24</td></tr>\n"
              "<tr><td><a href=\"a%20%231%3F%25/index.html\">&lt;b&gt;x\xef\xbf\xbd\xef\xbf\xbd&amp;&quot;.si</a></td>"
              "<td class=\"n\">3</td><td class=\"n\">2</td><td class=\"n\">1</td><td class=\"n\">1</td></tr>\n");
    EXPECT_EQ(between(page, "<title>", "</title>"), "tarnex: 2 inputs");
    // Without a script, the policy admits the style alone.
    EXPECT_EQ(between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\""),
              "default-src 'none'; img-src 'self'; media-src 'self'; style-src " +
                  hashSource(between(page, "<style>", "</style>")) + "; base-uri 'none'; form-action 'none'");
}

TEST(TopPage, SummaryCountsTheGroupsThatGotFiles)
{
    const Bytes file = everyRowFile();
    RipUtil::RipInput input("in.si", file);
    LegoIsland::RIFFOMNIChunk parsed;
    RipUtil::RipLog log(std::cout);
    LegoIsland::parseRIFFOMNI(parsed, input, log);
    LegoIsland::Catalogue catalogue(parsed.listMxSt, input);
    // Groups in id order: 1, 2, 3, 4, 6, 7, 11, 42 (the one without an object).
    ASSERT_EQ(catalogue.groups().size(), 8u);
    std::vector<LegoIsland::Outcome> outcomes(8);
    outcomes[0].outputs = {"a.wav"};
    outcomes[1].skipped = "unexpected image compression";
    outcomes[5].outputs = {"f-1.bmp", "f-2.bmp", "f.gif"};
    outcomes[7].outputs = {"raw.bin"};

    const LegoIsland::PageCounts ripped = LegoIsland::countPage(catalogue, outcomes, false);
    EXPECT_EQ(ripped.objects, 9u);
    EXPECT_EQ(ripped.orphans, 1u);
    EXPECT_EQ(ripped.withFiles, 3u);
    EXPECT_EQ(ripped.files, 5u);
    // Whether the page itself was written is the run's to say.
    EXPECT_FALSE(ripped.written);
    // A listing writes no media, whatever the outcomes hold.
    EXPECT_EQ(LegoIsland::countPage(catalogue, outcomes, true).files, 0u);
}
