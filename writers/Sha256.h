#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Writers {

// The SHA-256 digest of `bytes`.
std::array<uint8_t, 32> sha256(std::string_view bytes);

// `bytes` in standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64(std::string_view bytes);

} // namespace Writers
