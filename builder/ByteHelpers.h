#pragma once

// Byte strings as the builder and its users put files together.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace ScriptBuild {

using Bytes = std::vector<uint8_t>;

// Appends the low `width` bytes of `value`, least significant first.
void appendLittle(Bytes& bytes, uint32_t value, int width);

// Overwrites the `width` bytes at `at` with the low bytes of `value`, least
// significant first; they must lie inside `bytes`.
void putLittle(Bytes& bytes, size_t at, uint32_t value, int width);

// Overwrites the bytes at `at` with the characters of `tag`.
void putTag(Bytes& bytes, size_t at, std::string_view tag);

// `count` bytes counting up from `first`, wrapping after 255.
Bytes countingBytes(size_t count, uint8_t first = 0);

// The parts one after the other.
Bytes joinBytes(std::initializer_list<Bytes> parts);

} // namespace ScriptBuild
