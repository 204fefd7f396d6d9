// Writes the seed corpora of the fuzz targets: fuzzCorpus <folder> fills
// <folder>/<target>/ with small valid script files of every media kind (the
// script targets) and typical command lines (the option target).
#include "builder/SeedFiles.h"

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

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "Usage: fuzzCorpus <corpus folder>\n";
        return 1;
    }
    const fs::path root = argv[1];
    try {
        for (const char* target : {"ScriptParserFuzz", "WholeRipFuzz"}) {
            fs::create_directories(root / target);
            for (const ScriptBuild::SeedFile& seed : ScriptBuild::seedFiles()) {
                writeFile(root / target / (seed.name + ".si"), seed.bytes);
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
