#pragma once

#include "files/RipInput.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Writers {

// How blocks are compressed: the portable code, or the x86 SHA instructions,
// which give the same digest several times faster.
enum class Sha256Path { portable, shaInstructions };

// A SHA-256 digest of bytes given piece by piece, for media too large to
// join in memory first.
class Sha256 {
public:
    // With the fastest path this processor has.
    Sha256();
    // With `path`; shaInstructions where the processor lacks them is the portable path.
    explicit Sha256(Sha256Path path);
    void add(std::span<const uint8_t> bytes);
    // The digest of everything added; the object is spent afterwards.
    std::array<uint8_t, 32> digest();

    using Compress = void (*)(std::array<uint32_t, 8>& state, const uint8_t* blocks, size_t count);

private:
    explicit Sha256(Compress compress);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t pending_ = 0;
    uint64_t length_ = 0;
    Compress compress_;
};

// The SHA-256 digest of `bytes`.
std::array<uint8_t, 32> sha256(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string hexText(const std::array<uint8_t, 32>& digest);

// The SHA-256 digest of every byte of `input`, read from its start a window
// at a time; the input's position is left at its end.
std::array<uint8_t, 32> sha256Of(RipUtil::RipInput& input);

// The digest of the file `path` as hexText gives it, read a window at a
// time; nothing when it cannot be opened or read.
std::optional<std::string> fileSha256(const std::string& path);

// `bytes` in standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64(std::string_view bytes);

} // namespace Writers
