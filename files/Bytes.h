#pragma once

#include <cstdint>
#include <cstring>

namespace RipUtil {

// Byte order of a multi-byte number. Values are the codes used throughout the
// program (settings, sounds); any other value is read as little-endian.
enum class ByteOrder : int32_t { little = 1, big = 2 };

// Signedness of a number. Any value other than `signedValue` is read as unsigned.
enum class Signedness : int32_t { signedValue = 1, unsignedValue = 2 };

// Assembles `length` (1 to 4) bytes into a number. Shorter signed values are
// sign-extended; four bytes always come back as their 32-bit two's complement
// pattern, so an unsigned value of 2^31 or more is negative and callers use its bits.
inline int32_t bytesToInt(int length, const uint8_t* bytes, ByteOrder order, Signedness signedness)
{
    uint32_t value = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t byte = order == ByteOrder::big ? bytes[length - 1 - i] : bytes[i];
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    if (signedness == Signedness::signedValue && length < 4) {
        const uint32_t signBit = 1u << (8 * length - 1);
        if ((value & signBit) != 0) {
            return static_cast<int32_t>(static_cast<int64_t>(value) - (int64_t{1} << (8 * length)));
        }
    }
    return static_cast<int32_t>(value);
}


// True when the four bytes of both tags are equal; no terminator is looked at.
inline bool tagEquals(const char* a, const char* b)
{
    return std::memcmp(a, b, 4) == 0;
}

} // namespace RipUtil
