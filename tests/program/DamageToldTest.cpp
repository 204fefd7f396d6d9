// What the commands tell of a damaged file, and that they tell the same: a
// file cut short at every stream boundary and inside chunks against what the
// whole file holds, check against extract over files damaged in many ways,
// whole files whatever their offset table holds, and the log of a folder.
#include "builder/SeedFiles.h"
#include "files/RipInput.h"
#include "catalogue/Catalogue.h"
#include "files/System.h"
#include "script/ChunkHeads.h"
#include "script/Parser.h"
#include "tests/RipSupport.h"
#include "tools/samples/SampleScripts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace RipSupport;
using TestSupport::RunResult;
using TestSupport::runTarnex;
using TestSupport::TempDir;

namespace {

Bytes cutTo(const Bytes& file, size_t length)
{
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
}

// Each line of `lines` with `prefix` before it.
std::string eachStartingWith(const std::string& prefix, const std::string& lines)
{
    std::string text;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        text += prefix + line + "\n";
    }
    return text;
}

void setU32(Bytes& file, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t u32At(const Bytes& file, size_t at)
{
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 |
           uint32_t{file[at + 3]} << 24;
}

// The parse of a whole file, kept with its input so the catalogue can read it.
struct Parsed {
    explicit Parsed(const Bytes& bytes) : input("whole.si", bytes)
    {
        TestSupport::consoleOf([&](RipUtil::RipLog& log) { LegoIsland::parseRIFFOMNI(file, input, log); });
        catalogue = std::make_unique<LegoIsland::Catalogue>(file.listMxSt, input);
    }
    RipUtil::RipInput input;
    LegoIsland::RIFFOMNIChunk file;
    std::unique_ptr<LegoIsland::Catalogue> catalogue;
};

bool isMedia(LegoIsland::MediaKind kind)
{
    return kind != LegoIsland::MediaKind::unhandled && kind != LegoIsland::MediaKind::noObject;
}

// The file a plain extraction writes first for an object of `kind`, by the kind alone.
std::string firstFileOf(const std::string& base, LegoIsland::MediaKind kind, int32_t id)
{
    switch (kind) {
    case LegoIsland::MediaKind::sound:
        return base + "-wav-" + std::to_string(id) + ".wav";
    case LegoIsland::MediaKind::stillImage:
        return base + "-bmp-" + std::to_string(id) + ".bmp";
    case LegoIsland::MediaKind::smackerVideo:
        return base + "-smk-" + std::to_string(id) + ".smk";
    default:
        return {};
    }
}

} // namespace

// The demo file cut at the start and the end of every stream and in the
// middle of the media of every data chunk: check names exactly the media
// objects of the stream the cut falls in, each with the media bytes the whole
// file holds before the cut, says how many bytes are present and missing and
// how many offset-table entries point past the cut, and list lists exactly
// the objects whose records lie before it.
TEST(DamageTold, CutsAgreeWithWhatTheWholeFileHolds)
{
    const Bytes demo = Samples::demoScript();
    const Parsed whole(demo);
    const auto& streams = whole.file.listMxSt.streams;
    const auto& objects = whole.catalogue->objects();
    const auto& groups = whole.catalogue->groups();

    std::set<size_t> cuts;
    for (const LegoIsland::MxStChunk& stream : streams) {
        cuts.insert(static_cast<size_t>(stream.offset));
        cuts.insert(LegoIsland::chunkEnd(stream));
        for (const LegoIsland::MxChChunk& chunk : stream.listMxDa.chunks) {
            const auto mediaAt = static_cast<size_t>(chunk.bodyOffset()) + LegoIsland::mxChHeaderSize;
            if (LegoIsland::mediaLength(chunk) > 1) {
                cuts.insert(mediaAt + static_cast<size_t>(LegoIsland::mediaLength(chunk)) / 2);
            }
        }
    }
    // A cut at the file's end leaves it whole.
    cuts.erase(demo.size());
    ASSERT_GT(cuts.size(), 3 * streams.size());

    TempDir dir;
    for (const size_t cut : cuts) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        const std::string path = dir.write("cut.si", cutTo(demo, cut));

        std::string expected;
        for (size_t index = 0; index < objects.size(); ++index) {
            const LegoIsland::MxStChunk& stream = streams[objects[index].stream];
            const bool streamCut =
                LegoIsland::chunkEnd(*objects[index].record) <= cut && LegoIsland::chunkEnd(stream) > cut;
            if (!streamCut || !isMedia(objects[index].kind)) {
                continue;
            }
            const LegoIsland::MxObChunk& record = *objects[index].record;
            int64_t present = 0;
            bool anyChunk = false;
            if (objects[index].group != LegoIsland::Catalogue::none) {
                for (const LegoIsland::MxChChunk* chunk : groups[objects[index].group].chunks) {
                    const auto mediaAt = static_cast<int64_t>(chunk->bodyOffset()) + LegoIsland::mxChHeaderSize;
                    if (mediaAt <= static_cast<int64_t>(cut)) {
                        anyChunk = true;
                        present += std::clamp<int64_t>(static_cast<int64_t>(cut) - mediaAt, 0,
                                                       LegoIsland::mediaLength(*chunk));
                    }
                }
            }
            const std::string file = anyChunk ? firstFileOf("cut", objects[index].kind, record.objectId) : "";
            expected += "WARNING: object " + std::to_string(record.objectId) + " \"" + record.name + "\"" +
                        (file.empty() ? "" : " (" + file + ")") + ": cut short: " + std::to_string(present) +
                        " media bytes present, the rest of its stream lies past the end\n";
        }
        expected += "WARNING: file: cut short: " + std::to_string(cut) + " of " + std::to_string(demo.size()) +
                    " bytes present (" + std::to_string(demo.size() - cut) +
                    " missing); objects stored in the missing part are not listed\n";
        const auto entries = static_cast<size_t>(
            std::count_if(whole.file.mxOf.entries.begin(), whole.file.mxOf.entries.end(),
                          [&](uint32_t entry) { return entry >= cut; }));
        if (entries > 0) {
            expected += "WARNING: " + std::to_string(entries) +
                        (entries == 1 ? " offset-table entry points" : " offset-table entries point") +
                        " into the missing part\n";
        }

        const RunResult checked = runTarnex({"check", path});
        // A still image whose header lies past the cut cannot be read: that
        // ends the run, after what the file lost.
        EXPECT_TRUE(checked.status == 7 ||
                    (checked.status == 3 && checked.err == path + ": Error: unexpected image compression\n"))
            << checked.status << " " << checked.err;
        EXPECT_EQ(checked.out, eachStartingWith(path + ": ", expected));

        // Listed: every object whose record lies whole before the cut, and no other.
        const RunResult listed = runTarnex({"list", "--json", path});
        EXPECT_EQ(listed.status, 7);
        EXPECT_EQ(listed.err, expected);
        std::vector<int32_t> listedIds;
        const nlohmann::json listing = nlohmann::json::parse(listed.out);
        for (const nlohmann::json& object : listing.at(0).at("objects")) {
            listedIds.push_back(object.at("id"));
        }
        std::vector<int32_t> before;
        for (const auto& object : objects) {
            if (LegoIsland::chunkEnd(*object.record) <= cut) {
                before.push_back(object.record->objectId);
            }
        }
        EXPECT_EQ(listedIds, before);
    }
}

// Files damaged in many ways, each checked and extracted: check prints the
// very lines extract prints, each after the path, and ends with the same
// status; list --json gives the digests of extract's manifest.
TEST(DamageTold, CheckSaysWhatExtractMeets)
{
    std::vector<std::pair<std::string, Bytes>> files;
    for (const ScriptBuild::SeedFile& seed : ScriptBuild::seedFiles()) {
        const Bytes& original = seed.bytes;
        files.emplace_back(seed.name, original);
        for (size_t length = 16; length < original.size(); length += std::max<size_t>(1, original.size() / 24)) {
            files.emplace_back(seed.name + " cut to " + std::to_string(length), cutTo(original, length));
        }
        Bytes appended = original;
        appended.insert(appended.end(), 100, 0);
        files.emplace_back(seed.name + " with bytes appended", appended);
        // Every chunk's size a little off, or wrapped; every tag's first letter changed.
        for (size_t at = 12; at + 8 <= original.size(); ++at) {
            const auto isTag = [&](std::string_view tag) {
                return std::equal(tag.begin(), tag.end(), original.begin() + static_cast<std::ptrdiff_t>(at));
            };
            if (!isTag("MxCh") && !isTag("MxSt") && !isTag("MxOb") && !isTag("LIST") && !isTag("pad ")) {
                continue;
            }
            const uint32_t stated = u32At(original, at + 4);
            for (const uint32_t size : {stated + 2, stated - 2, uint32_t{0xFFFFFFF8}}) {
                Bytes file = original;
                setU32(file, at + 4, size);
                files.emplace_back(seed.name + ", size at " + std::to_string(at) + " set to " + std::to_string(size),
                                   file);
            }
            Bytes file = original;
            file[at] = 'Q';
            files.emplace_back(seed.name + ", tag at " + std::to_string(at) + " changed", file);
        }
    }
    // A picture of 4 bits per pixel, which no still image holds.
    ScriptBuild::BitmapInfo fourBits;
    fourBits.width = 2;
    fourBits.height = 2;
    fourBits.bitsPerPixel = 4;
    files.emplace_back("four bits per pixel",
                       fileOf({streamOf(leafObject(ObjectType::stillImage, 4, "card"),
                                        {ScriptBuild::bitmapHeaderPayload(fourBits, ScriptBuild::distinctColours()),
                                         Bytes(4, 1), {}})}));

    TempDir dir;
    std::map<int, size_t> statuses;
    size_t tried = 0;
    size_t hashedAfterFailure = 0;
    for (const auto& [name, bytes] : files) {
        // Every seventh with one message shown and the rest counted.
        const std::string limit = tried++ % 7 == 0 ? "--max-messages=1" : "--max-messages=10000";
        SCOPED_TRACE(name + " " + limit);
        const std::string path = dir.write("in.si", bytes);
        std::filesystem::remove_all(dir.path() / "out");
        const RunResult extracted = runTarnex({"extract", "-q", limit, "-C", dir.file("out"), path});
        const RunResult checked = runTarnex({"check", limit, path});
        ++statuses[extracted.status];
        EXPECT_EQ(checked.status, extracted.status);
        // The lines as the log holds them, ended in CRLF: a tag read from
        // the file may hold a line feed of its own.
        const std::string log = dir.file("out/in/in-log.txt");
        const std::string logged = TestSupport::fileExists(log) ? TestSupport::readText(log) : std::string();
        std::string lines;
        std::string prefixed;
        for (size_t at = 0; at < logged.size();) {
            const size_t end = logged.find("\r\n", at);
            lines += logged.substr(at, end - at) + "\n";
            prefixed += path + ": " + logged.substr(at, end - at) + "\n";
            at = end + 2;
        }
        ASSERT_TRUE(extracted.err.starts_with(lines)) << extracted.err;
        const std::string failure = extracted.err.substr(lines.size());
        EXPECT_EQ(checked.out, prefixed + (extracted.status == 0 ? path + ": OK\n" : ""));
        EXPECT_EQ(checked.err, failure.empty() ? "" : path + ": " + failure);
        // Told why whenever the status says damage.
        if (extracted.status == 7) {
            EXPECT_NE(lines, "");
        }

        // list --json gives every object the digests extract's manifest
        // gives it, none for the files a failure leaves unwritten.
        std::filesystem::remove_all(dir.path() / "out");
        const RunResult manifested = runTarnex({"extract", "-q", "--manifest", "-C", dir.file("out"), path});
        const std::string manifestPath = dir.file("out/in/in-objects.json");
        if (TestSupport::fileExists(manifestPath)) {
            const nlohmann::json manifest = nlohmann::json::parse(TestSupport::readText(manifestPath));
            const nlohmann::json listed = nlohmann::json::parse(runTarnex({"list", "--json", path}).out).at(0);
            EXPECT_EQ(listed.at("sha256"), manifest.at("sha256"));
            for (const char* member : {"objects", "orphans"}) {
                ASSERT_EQ(listed.at(member).size(), manifest.at(member).size()) << member;
                for (size_t i = 0; i < manifest.at(member).size(); ++i) {
                    const nlohmann::json none = nlohmann::json::object();
                    EXPECT_EQ(listed.at(member).at(i).value("sha256", none), manifest.at(member).at(i).value("sha256", none))
                        << member << " " << i;
                }
            }
            hashedAfterFailure += manifested.status == 3 ? 1 : 0;
        }
    }
    std::cout << "Files checked and extracted: " << files.size() << " (status 0: " << statuses[0]
              << ", 3: " << statuses[3] << ", 7: " << statuses[7] << ")\n";
    // The sweep meets every outcome a damaged file can have.
    EXPECT_GT(statuses[0], 0u);
    EXPECT_GT(statuses[3], 0u);
    EXPECT_GT(statuses[7], 0u);
    EXPECT_GT(hashedAfterFailure, 0u);
}

// Whatever the offset table of a whole file holds, the file is whole: status
// 0 and nothing on standard error for every command, and entries past its end
// a note in the JSON.
TEST(DamageTold, WholeFilesAreWholeWhateverTheirOffsetTableHolds)
{
    const std::vector<StreamShape> streams{streamOf(leafObject(ObjectType::sound, 1, "a"),
                                                    {ScriptBuild::waveFormatPayload({}), {1, 2, 3}, {}}),
                                           streamOf(leafObject(ObjectType::warned5, 2, "odd"), {{4, 5}})};
    const auto withTable = [&](uint32_t reported, const std::vector<uint32_t>& entries) {
        ScriptBuild::ScriptBuilder b;
        b.riff([&] {
            b.mxHd();
            b.mxOf(reported, entries);
            b.streamList(streams);
        });
        return b.take();
    };
    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint32_t> past;
    };
    const Bytes none = withTable(0, {});
    const auto size = static_cast<uint32_t>(none.size()) + 12;
    const Case cases[] = {
        {"Empty", none, {}},
        {"AsTheStreamsLie", ScriptBuild::ScriptBuilder::scriptFile(streams), {}},
        {"PastTheEnd", withTable(3, {size, size + 1000, 0x7FFFFFFF}), {size, size + 1000, 0x7FFFFFFF}},
        {"AllOnes", withTable(2, {0xFFFFFFFF, 0}), {0xFFFFFFFF}},
        {"CountThatLies", withTable(1000, {40, 80}), {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("in.si", c.file);
        const RunResult checked = runTarnex({"check", path});
        EXPECT_EQ(checked.status, 0);
        // The object of a type that is not extracted is told, and is no damage.
        EXPECT_TRUE(checked.out.starts_with(path + ": WARNING: Unrecognized MxOb ID 5 for object 2 \"odd\""))
            << checked.out;
        EXPECT_TRUE(checked.out.ends_with(path + ": OK\n")) << checked.out;
        const RunResult listed = runTarnex({"list", path});
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "");
        const RunResult extracted = runTarnex({"extract", "-q", "-C", dir.file("out"), path});
        EXPECT_EQ(extracted.status, 0);

        const nlohmann::json check = nlohmann::json::parse(runTarnex({"check", "--json", path}).out).at(0);
        EXPECT_EQ(check.at("ok"), true);
        EXPECT_EQ(check.at("damage"), nlohmann::json::array());
        const nlohmann::json list = nlohmann::json::parse(runTarnex({"list", "--json", path}).out).at(0);
        EXPECT_FALSE(list.contains("damage"));
        for (const nlohmann::json* document : {&check, &list}) {
            if (c.past.empty()) {
                EXPECT_FALSE(document->contains("notes"));
            } else {
                EXPECT_EQ(document->at("notes"), nlohmann::json::parse(R"([{"kind": "offset-table", "unreached": )" +
                                                                       nlohmann::json(c.past).dump() + "}]"));
            }
        }
    }
}

// The log in an input's folder is the last run's: a run without a message
// takes away the log of an earlier damaged one (and says so with -v), unless
// told to leave logs or existing files alone.
TEST(DamageTold, TheLogOfAFolderIsTheLastRunsLog)
{
    const Bytes demo = Samples::demoScript();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool logStays;
        std::string err;
    };
    TempDir dir;
    const std::string log = dir.file("out/in/in-log.txt");
    // Printed with the system's separator between folders.
    std::string printedLog = log;
    std::replace(printedLog.begin(), printedLog.end(), '/', RipUtil::System::folderSeparator());
    const Case cases[] = {
        {"Plain", {"-q"}, false, ""},
        {"Verbose", {"-q", "-v"}, false, "removed " + printedLog + " (the log of an earlier run)\n"},
        {"NoLog", {"-q", "--nolog"}, true, ""},
        {"KeepExisting", {"-q", "-k"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path() / "out");
        const std::string path = dir.write("in.si", cutTo(demo, 100000));
        EXPECT_EQ(runTarnex({"extract", "-q", "-C", dir.file("out"), path}).status, 7);
        ASSERT_TRUE(TestSupport::fileExists(log));

        dir.write("in.si", demo);
        std::vector<std::string> args{"extract", "-C", dir.file("out"), path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runTarnex(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(TestSupport::fileExists(log), c.logStays);
        if (c.name != std::string("KeepExisting")) {
            // Said where the run's other words go: -v's standard output is a list of files.
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(run.out.find("removed "), std::string::npos);
        }
    }
}

// list --json gives each object the files extract with the same options
// writes, as extract's manifest has them, with the same digests: of a whole
// input and of one cut short, whose lost media come as zeros.
TEST(DamageTold, ListNamesTheFilesExtractWrites)
{
    const Bytes demo = Samples::demoScript();
    struct Input {
        const char* name;
        Bytes bytes;
        int status;
    };
    const Input inputs[] = {{"Whole", demo, 0}, {"CutShort", cutTo(demo, 100000), 7}};
    TempDir dir;
    const std::vector<std::vector<std::string>> optionSets{
        {}, {"--flc", "--phoneme"}, {"--names", "--raw"}, {"--nowave", "--flc"}, {"--id", "7..11", "--phoneme"},
        {"--flc", "--phoneme", "--raw", "--names"}};
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.name);
        const std::string path = dir.write("demo.si", in.bytes);
        for (const std::vector<std::string>& options : optionSets) {
            SCOPED_TRACE(::testing::PrintToString(options));
            std::vector<std::string> listArgs{"list", "--json", path};
            listArgs.insert(listArgs.end(), options.begin(), options.end());
            const RunResult list = runTarnex(listArgs);
            EXPECT_EQ(list.status, in.status);
            // The rip behind the digests says nothing: the damage is told once, as without --json.
            listArgs.erase(listArgs.begin() + 1);
            const RunResult lines = runTarnex(listArgs);
            EXPECT_EQ(list.err, lines.err);
            EXPECT_EQ(lines.status, in.status);
            const nlohmann::json listed = nlohmann::json::parse(list.out).at(0);

            std::filesystem::remove_all(dir.path() / "out");
            std::vector<std::string> extractArgs{"extract", "-q", "--manifest", "-C", dir.file("out"), path};
            extractArgs.insert(extractArgs.end(), options.begin(), options.end());
            ASSERT_EQ(runTarnex(extractArgs).status, in.status);
            const nlohmann::json manifest =
                nlohmann::json::parse(TestSupport::readText(dir.file("out/demo/demo-objects.json")));
            EXPECT_EQ(listed.at("sha256"), manifest.at("sha256"));
            EXPECT_EQ(listed.at("input"), path);
            EXPECT_EQ(manifest.at("input"), path);
            EXPECT_EQ(listed.at("objects"), manifest.at("objects"));
            EXPECT_EQ(listed.at("orphans"), manifest.at("orphans"));
            // Nothing stops the rip: every file named has its digest.
            for (const char* member : {"objects", "orphans"}) {
                for (const nlohmann::json& object : listed.at(member)) {
                    if (object.contains("outputs")) {
                        std::vector<std::string> hashed;
                        for (const auto& [name, digest] : object.at("sha256").items()) {
                            hashed.push_back(name);
                        }
                        EXPECT_EQ(hashed, object.at("outputs").get<std::vector<std::string>>()) << object.dump();
                    }
                }
            }
        }
    }
}

// Data chunks that no object record describes are told as that wherever they
// show, and are no damage by themselves.
TEST(DamageTold, OrphansAreDataWithoutAnObjectRecord)
{
    // Beside them a sound without data chunks, marked so in a whole file too.
    const Bytes file = fileOf({streamOf(leafObject(ObjectType::sound, 1, "a"), {ScriptBuild::waveFormatPayload({}), {1}, {}}),
                               StreamShape{leafObject(ObjectType::sound, 7, "silent"), {}},
                               StreamShape{leafObject(ObjectType::quiet6, 99, "carrier"), dataChunks(42, {{3, 4, 5}})}});
    TempDir dir;
    const std::string path = dir.write("in.si", file);
    const std::string told = "WARNING: object 42: data without an object record\n";

    const RunResult extracted = runTarnex({"extract", "-q", "--html", "-C", dir.file("out"), path});
    EXPECT_EQ(extracted.status, 0);
    EXPECT_EQ(extracted.err, told);
    EXPECT_NE(TestSupport::readText(dir.file("out/in/index.html"))
                  .find(R"([0,42,"orphan","","","",1,3,[],"data without an object record",0,null,null,"data without an object record"])"),
              std::string::npos);

    const RunResult checked = runTarnex({"check", path});
    EXPECT_EQ(checked.status, 0);
    EXPECT_EQ(checked.out, path + ": " + told + path + ": OK\n");
    const nlohmann::json check = nlohmann::json::parse(runTarnex({"check", "--json", path}).out).at(0);
    EXPECT_EQ(check.at("ok"), true);
    EXPECT_EQ(check.at("objects"),
              nlohmann::json::parse(R"([{"id": 42, "name": "", "kind": "orphan", "verdict": "data without an object record",
                                        "mediaBytes": 3, "declaredBytes": 3, "damage": []}])"));

    const RunResult listed = runTarnex({"list", path});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_TRUE(listed.out.ends_with("7\tsound\t0\t0\t-\tno-data\tsilent\n"
                                     "99\ttype-6\t0\t0\t-\t-\tcarrier\n"
                                     "42\torphan\t1\t3\t-\tdata without an object record\t\n"))
        << listed.out;
    const nlohmann::json list = nlohmann::json::parse(runTarnex({"list", "--json", path}).out).at(0);
    EXPECT_EQ(list.at("orphans").at(0).at("skipped"), "data without an object record");
}
