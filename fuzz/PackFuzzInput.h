#pragma once

// How the rebuild's fuzz target reads its input: a byte that chooses the
// object to replace, the new media's length (u16, little-endian), the new
// media, then the script file. The seeds are made the same way.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace FuzzSupport {

struct PackFuzzInput {
    uint8_t choice = 0;
    std::span<const uint8_t> media;
    std::span<const uint8_t> file;
};

// A length past the input's end takes what remains.
inline PackFuzzInput splitPackFuzzInput(std::span<const uint8_t> bytes)
{
    PackFuzzInput input;
    if (bytes.size() < 3) {
        return input;
    }
    input.choice = bytes[0];
    const size_t length = std::min<size_t>(size_t{bytes[1]} | size_t{bytes[2]} << 8, bytes.size() - 3);
    input.media = bytes.subspan(3, length);
    input.file = bytes.subspan(3 + length);
    return input;
}

inline std::vector<uint8_t> joinPackFuzzInput(uint8_t choice, std::span<const uint8_t> media,
                                              std::span<const uint8_t> file)
{
    std::vector<uint8_t> bytes{choice, static_cast<uint8_t>(media.size()), static_cast<uint8_t>(media.size() >> 8)};
    bytes.insert(bytes.end(), media.begin(), media.end());
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

} // namespace FuzzSupport
