#pragma once

// How an input of the whole-rip fuzz target chooses the catalogue's options
// besides the script file, shared by the target and the tool that writes its
// seeds:
//
//   byte 0: option bits (RipFuzzOption); an empty input chooses none
//   with --id: the id list, up to a zero byte (or the end)
//   with --name: the name pattern, up to a zero byte (or the end)
//   the rest: the script file
//
// The other bits are free for the fuzzer to flip: they choose nothing.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace FuzzSupport {

namespace RipFuzzOption {
constexpr uint8_t raw = 1;
constexpr uint8_t manifest = 2;
constexpr uint8_t names = 4;
constexpr uint8_t list = 8;
constexpr uint8_t idList = 16;
constexpr uint8_t namePattern = 32;
constexpr uint8_t html = 64;
} // namespace RipFuzzOption

struct RipFuzzInput {
    // The chosen options with their values, as the command line gives them.
    std::vector<std::string> options;
    std::span<const uint8_t> file;
};

inline RipFuzzInput splitRipFuzzInput(std::span<const uint8_t> bytes)
{
    RipFuzzInput input;
    if (bytes.empty()) {
        return input;
    }
    const uint8_t chosen = bytes[0];
    bytes = bytes.subspan(1);
    // The text up to the next zero byte, which is dropped.
    const auto takeText = [&] {
        size_t length = 0;
        while (length < bytes.size() && bytes[length] != 0) {
            ++length;
        }
        std::string text(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        bytes = bytes.subspan(length < bytes.size() ? length + 1 : length);
        return text;
    };
    using namespace RipFuzzOption;
    const std::pair<uint8_t, const char*> flags[] = {
        {raw, "--raw"}, {manifest, "--manifest"}, {names, "--names"}, {list, "--list"}, {html, "--html"}};
    for (const auto& [bit, option] : flags) {
        if ((chosen & bit) != 0) {
            input.options.emplace_back(option);
        }
    }
    if ((chosen & idList) != 0) {
        input.options.insert(input.options.end(), {"--id", takeText()});
    }
    if ((chosen & namePattern) != 0) {
        input.options.insert(input.options.end(), {"--name", takeText()});
    }
    input.file = bytes;
    return input;
}

// The input that splitRipFuzzInput takes apart into these options and `file`.
inline std::vector<uint8_t> joinRipFuzzInput(uint8_t chosen, std::string_view ids, std::string_view pattern,
                                             std::span<const uint8_t> file)
{
    std::vector<uint8_t> bytes{chosen};
    using namespace RipFuzzOption;
    for (const auto& [bit, text] : {std::pair{idList, ids}, std::pair{namePattern, pattern}}) {
        if ((chosen & bit) != 0) {
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0);
        }
    }
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

} // namespace FuzzSupport
