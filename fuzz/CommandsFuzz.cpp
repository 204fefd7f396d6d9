// Any bytes as a script file, run through the commands as a user runs them:
// extract, list or check, with a choice of their options, on an input whose
// name may be hostile (see CommandFuzzInput.h), in a scratch folder, with -C
// a folder inside it. The run must end with a status the commands name for
// an input (never a refused command line or an unhandled failure), write
// nothing outside -C and never touch the inputs, leave no temporary name
// behind, and print JSON that reads whenever JSON was asked for.
#include "files/FilePath.h"
#include "cli/CommandRun.h"
#include "fuzz/CommandFuzzInput.h"
#include "fuzz/FuzzSupport.h"
#include "run/ModuleList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#if TARNEX_MANIFEST
#include <nlohmann/json.hpp>
#endif

namespace {

namespace fs = std::filesystem;

[[noreturn]] void finding(const std::string& what)
{
    std::cerr << "Finding: " << what << '\n';
    std::abort();
}

void writeInput(const fs::path& path, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
        finding("cannot write the input " + path.string());
    }
}

bool holdsBytes(const fs::path& path, std::span<const uint8_t> bytes)
{
    std::ifstream in(path, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return held.size() == bytes.size() &&
           std::equal(held.begin(), held.end(), bytes.begin(),
                      [](char byte, uint8_t expected) { return static_cast<uint8_t>(byte) == expected; });
}

// Swaps a standard stream's buffer for another while it lives; giving the
// old one back clears any failure met meanwhile.
class StreamTo {
public:
    StreamTo(std::ostream& stream, std::streambuf* buffer) : stream_(stream), kept_(stream.rdbuf(buffer)) {}
    ~StreamTo() { stream_.rdbuf(kept_); }
    StreamTo(const StreamTo&) = delete;
    StreamTo& operator=(const StreamTo&) = delete;

private:
    std::ostream& stream_;
    std::streambuf* kept_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzSupport::CommandFuzzInput chosen = FuzzSupport::splitCommandFuzzInput({data, size});
    const fs::path scratch = FuzzSupport::scratchFolder();
    const fs::path inputs = scratch / "in";
    const fs::path directory = scratch / "out";
    fs::create_directory(inputs);

    std::vector<std::string> args{"tarnex", FuzzSupport::commandWords[chosen.command]};
    args.insert(args.end(), chosen.options.begin(), chosen.options.end());
    if (chosen.command == 0) {
        args.insert(args.end(), {"-C", RipUtil::pathText(directory), "--max-output", "4M"});
    }
    std::vector<fs::path> inputPaths{inputs / chosen.name};
    if (chosen.twoInputs) {
        inputPaths.push_back(inputs / FuzzSupport::secondInputName);
    }
    args.emplace_back("--");
    for (const fs::path& path : inputPaths) {
        writeInput(path, chosen.file);
        args.push_back(RipUtil::pathText(path));
    }
    const std::vector<std::string_view> arguments(args.begin(), args.end());

    std::ostringstream printed;
    int status = 0;
    {
        const StreamTo out(std::cout, printed.rdbuf());
        const StreamTo err(std::cerr, FuzzSupport::nowhere().rdbuf());
        status = RipUtil::exitCode(RipUtil::runCommandWords(arguments, LegoIsland::buildModuleList));
    }
    if (status != 0 && status != 3 && status != 4 && status != 6 && status != 7) {
        finding("status " + std::to_string(status));
    }
    for (const auto& entry : fs::directory_iterator(scratch)) {
        if (entry.path() != inputs && entry.path() != directory) {
            finding("written outside -C: " + entry.path().string());
        }
    }
    if (chosen.command != 0 && fs::exists(directory)) {
        finding("a command that writes nothing made " + directory.string());
    }
    size_t inputCount = 0;
    for (const auto& entry : fs::directory_iterator(inputs)) {
        (void)entry;
        ++inputCount;
    }
    if (inputCount != inputPaths.size()) {
        finding("a file beside the inputs");
    }
    for (const fs::path& path : inputPaths) {
        if (!holdsBytes(path, chosen.file)) {
            finding("an input changed: " + path.string());
        }
    }
    if (fs::exists(directory)) {
        for (const auto& entry : fs::recursive_directory_iterator(directory)) {
            if (entry.path().filename().string().starts_with(".tarnex-")) {
                finding("a temporary name left: " + entry.path().string());
            }
        }
    }
#if TARNEX_MANIFEST
    const bool json = std::find(chosen.options.begin(), chosen.options.end(), "--json") != chosen.options.end();
    if (json && !nlohmann::json::accept(printed.str())) {
        finding("not JSON: " + printed.str());
    }
#endif
    FuzzSupport::emptyScratchFolder();
    return 0;
}
