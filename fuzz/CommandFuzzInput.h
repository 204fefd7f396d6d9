#pragma once

// How an input of the commands' fuzz target chooses a command, its options
// and the input's name besides the script file, shared by the target and the
// tool that writes its seeds:
//
//   byte 0: the command, its value modulo 3 (extract, list, check)
//   byte 1: the command's own option bits (commandFlags)
//   byte 2: bits 0-2 the input's name (inputNames), then the bits of
//           CommandFuzzChoice (-v, -j2, -k, --salvage, a second input)
//   the rest: the script file
//
// An input shorter than three bytes is a file alone, extracted plainly.
// Only options that the chosen command takes are chosen, so no command line
// is refused.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace FuzzSupport {

// Names an input can have, the hostile among them: a stem of dots, no
// extension, control bytes, bytes that are not UTF-8.
constexpr std::array<const char*, 8> inputNames = {"in.si",  "...si",      "..si",    "INTRO",
                                                   "e\x1b[2Jx.si", "n\xff.si", ".hidden", "a.b.c"};

// The second input, when one is chosen: the same file under another name.
constexpr const char* secondInputName = "twin.si";

namespace CommandFuzzChoice {
constexpr uint8_t verbose = 8;
constexpr uint8_t twoJobs = 16;
constexpr uint8_t keepExisting = 32;
constexpr uint8_t salvage = 64;
constexpr uint8_t twoInputs = 128;
} // namespace CommandFuzzChoice

// Each command's options, bit 0 first.
inline std::span<const char* const> commandFlags(size_t command)
{
    static constexpr const char* extract[] = {"--html", "--manifest", "--gif",   "--flc",
                                              "--phoneme", "--raw",   "--names", "--report"};
    static constexpr const char* list[] = {"--json", "--flc", "--phoneme", "--raw", "--names", "--nowave", "--bmaponly", "-q"};
    static constexpr const char* check[] = {"--json", "-q"};
    switch (command) {
    case 0:
        return extract;
    case 1:
        return list;
    default:
        return check;
    }
}

constexpr const char* commandWords[] = {"extract", "list", "check"};

struct CommandFuzzInput {
    size_t command = 0;
    // The options after the command word, the inputs not among them.
    std::vector<std::string> options;
    const char* name = inputNames[0];
    bool twoInputs = false;
    std::span<const uint8_t> file;
};

inline CommandFuzzInput splitCommandFuzzInput(std::span<const uint8_t> bytes)
{
    CommandFuzzInput input;
    if (bytes.size() < 3) {
        input.file = bytes;
        return input;
    }
    input.command = bytes[0] % 3;
    const std::span<const char* const> flags = commandFlags(input.command);
    for (size_t bit = 0; bit < flags.size(); ++bit) {
        if ((bytes[1] & (1u << bit)) != 0) {
            input.options.emplace_back(flags[bit]);
        }
    }
    const uint8_t choice = bytes[2];
    input.name = inputNames[choice & 7u];
    using namespace CommandFuzzChoice;
    if (input.command == 0) {
        for (const auto& [bit, option] : {std::pair{verbose, "-v"}, std::pair{twoJobs, "-j2"},
                                          std::pair{keepExisting, "-k"}}) {
            if ((choice & bit) != 0) {
                input.options.emplace_back(option);
            }
        }
    }
    if ((choice & salvage) != 0) {
        input.options.emplace_back("--salvage");
    }
    input.twoInputs = (choice & twoInputs) != 0;
    input.file = bytes.subspan(3);
    return input;
}

// The input that splitCommandFuzzInput takes apart into these choices and `file`.
inline std::vector<uint8_t> joinCommandFuzzInput(uint8_t command, uint8_t flags, uint8_t choice,
                                                 std::span<const uint8_t> file)
{
    std::vector<uint8_t> bytes{command, flags, choice};
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

} // namespace FuzzSupport
