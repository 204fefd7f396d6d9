// Writes the seed corpora of the fuzz targets: fuzzCorpus <folder> fills
// <folder>/<target>/ with small valid script files of every media kind (the
// script targets; the whole rip's each also with catalogue options chosen)
// and typical command lines (the option target); the commands' target gets
// each file under a command with options and a name chosen.
#include "builder/ByteHelpers.h"
#include "builder/MediaPayloads.h"
#include "builder/ScriptBuilder.h"
#include "builder/SeedFiles.h"
#include "fuzz/CommandFuzzInput.h"
#include "fuzz/PackFuzzInput.h"
#include "fuzz/RipFuzzInput.h"
#include "script/Format.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The option target takes its arguments separated by zero bytes.
std::vector<uint8_t> commandLine(const std::vector<std::string>& args)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) {
            bytes.push_back(0);
        }
        bytes.insert(bytes.end(), args[i].begin(), args[i].end());
    }
    return bytes;
}

// Objects of the kinds only the catalogue options reach: a type no
// extractor handles and a child of an unknown code (--raw), data chunks
// without an object, two objects of one id, and names with bytes outside
// ASCII (--names, the listing, the manifest).
std::vector<uint8_t> catalogueFile()
{
    using LegoIsland::ObjectType;
    using LegoIsland::typeCode;
    using ScriptBuild::DataShape;
    using ScriptBuild::ObjectShape;
    using ScriptBuild::StreamShape;
    ObjectShape parent{.typeId = typeCode(ObjectType::composite), .name = "scene", .objectId = 20};
    parent.children.push_back(ObjectShape{.typeId = 300, .name = "caf\xe9 \\x", .objectId = 21, .filename = "a"});
    const auto chunks = [](uint32_t id, uint8_t first) {
        return std::vector<DataShape>{{.objectId = id, .payload = {first, 2, 3}}, {.objectId = id, .payload = {4}}};
    };
    return ScriptBuild::ScriptBuilder::scriptFile({
        StreamShape{parent, chunks(21, 1)},
        StreamShape{ObjectShape{.typeId = typeCode(ObjectType::warned5), .name = ".hidden", .objectId = 22},
                    chunks(22, 5)},
        StreamShape{ObjectShape{.typeId = typeCode(ObjectType::quiet6), .name = "twin", .objectId = 22}, chunks(23, 9)},
    });
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "Usage: fuzzCorpus <corpus folder>\n";
        return 1;
    }
    const fs::path root = argv[1];
    try {
        const std::vector<ScriptBuild::SeedFile> seeds = ScriptBuild::seedFiles();
        fs::create_directories(root / "ScriptParserFuzz");
        for (const ScriptBuild::SeedFile& seed : seeds) {
            writeFile(root / "ScriptParserFuzz" / (seed.name + ".si"), seed.bytes);
        }
        // The whole rip's inputs choose options first: none, then the
        // options that write more, then a selection (ids, ranges and a
        // pattern that take some objects of the composite seed) listed.
        using namespace FuzzSupport::RipFuzzOption;
        struct Choice {
            const char* suffix;
            uint8_t options;
        };
        const Choice choices[] = {
            {"", 0},
            {"-raw-manifest-names", raw | manifest | names},
            {"-selected-listed", list | manifest | idList | namePattern},
            {"-page-names", html | names | raw},
        };
        fs::create_directories(root / "WholeRipFuzz");
        std::vector<ScriptBuild::SeedFile> ripSeeds = seeds;
        ripSeeds.push_back({"catalogue", catalogueFile(), {}});
        for (const ScriptBuild::SeedFile& seed : ripSeeds) {
            for (const Choice& choice : choices) {
                writeFile(root / "WholeRipFuzz" / (seed.name + choice.suffix + ".si"),
                          FuzzSupport::joinRipFuzzInput(choice.options, "1,12..14,21..22,-3..-1", "v*", seed.bytes));
            }
        }
        // The commands' inputs: each command with most of its options, under
        // names that are a path step, have no extension or are not UTF-8,
        // one of two inputs.
        using namespace FuzzSupport::CommandFuzzChoice;
        struct CommandChoice {
            const char* suffix;
            uint8_t command;
            uint8_t flags;
            uint8_t choice;
        };
        const CommandChoice commandChoices[] = {
            {"-extract", 0, 0x7F, 1 | verbose | twoJobs | twoInputs},
            {"-extract-salvaged", 0, 0x80, 3 | salvage | keepExisting},
            {"-list", 1, 0x7E, 4},
            {"-list-json", 1, 0x81, 5 | twoInputs},
            {"-check-json", 2, 0x03, 2 | twoInputs | salvage},
        };
        fs::create_directories(root / "CommandsFuzz");
        for (const ScriptBuild::SeedFile& seed : ripSeeds) {
            for (const CommandChoice& choice : commandChoices) {
                writeFile(root / "CommandsFuzz" / (seed.name + choice.suffix + ".si"),
                          FuzzSupport::joinCommandFuzzInput(choice.command, choice.flags, choice.choice, seed.bytes));
            }
        }
        // The rebuild's inputs: each seed file with new media of each kind
        // for its first objects.
        const std::vector<std::pair<std::string, std::vector<uint8_t>>> media = {
            {"wav", ScriptBuild::waveFile({.channels = 2, .sampleRate = 8000, .bitsPerSample = 16},
                                          ScriptBuild::countingBytes(400))},
            {"bmp", ScriptBuild::bmpFile(7, 5, ScriptBuild::distinctColours(), ScriptBuild::countingBytes(35))},
            {"smk", [] {
                 std::vector<uint8_t> video = ScriptBuild::countingBytes(300);
                 ScriptBuild::putTag(video, 0, LegoIsland::Tag::SMK2);
                 return video;
             }()},
        };
        fs::create_directories(root / "PackFuzz");
        for (const ScriptBuild::SeedFile& seed : seeds) {
            for (const auto& [kind, bytes] : media) {
                for (uint8_t choice = 0; choice < 3; ++choice) {
                    writeFile(root / "PackFuzz" / (seed.name + "-" + kind + "-" + std::to_string(choice)),
                              FuzzSupport::joinPackFuzzInput(choice, bytes, seed.bytes));
                }
            }
        }
        const std::vector<std::pair<std::string, std::vector<std::string>>> lines = {
            {"plain", {"in.si"}},
            {"output", {"in.si", "-o", "out/x", "--enable_report"}},
            {"only-options", {"in.si", "--nowave", "--waveonly", "--bmaponly", "--enable_partial_flc"}},
            {"loop", {"in.si", "--force_wave_loop", "-loopfadelen", "2.5", "-loopfadesil", "1e-3"}},
            {"numbers", {"in.si", "-b", "12abc", "-e", "-7", "-st", "0x10", "-as", "signed", "-ae", "big"}},
            {"value-chain", {"in.si", "-o", "-e", "5", "-ls", "tail", "-lf"}},
            {"selection", {"in.si", "--id", "12,40..45,-3..-1", "--name", "[!a-c]*\\?x[", "--names", "--list"}},
            {"values-of-their-own", {"in.si", "--name", "-o", "x", "--max-output", "1K", "--max-messages", "-h", "--id"}},
        };
        fs::create_directories(root / "OptionsFuzz");
        for (const auto& [name, args] : lines) {
            writeFile(root / "OptionsFuzz" / name, commandLine(args));
        }
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    }
    return 0;
}
