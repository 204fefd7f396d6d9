/*
 * Builds byte strings by appending to them or by overwriting bytes already there; the overwriting
 * helpers never grow a string, so the caller sizes it first.
 */
#include "builder/ByteHelpers.h"

#include <algorithm>
#include <cassert>

namespace ScriptBuild {

void appendLittle(Bytes& bytes, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) {
        // Width may be 4 at most, since shifting a 32-bit value by 32 is undefined; 0x1234 with
        // width 2 gives 34 12.
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void putLittle(Bytes& bytes, size_t at, uint32_t value, int width)
{
    assert(at + static_cast<size_t>(width) <= bytes.size());
    for (int i = 0; i < width; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void putTag(Bytes& bytes, size_t at, std::string_view tag)
{
    assert(at + tag.size() <= bytes.size());
    std::copy(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

Bytes countingBytes(size_t count, uint8_t first)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) {
        // The cast keeps the low byte: first 250 at i 10 gives 4.
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

Bytes joinBytes(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

} // namespace ScriptBuild
