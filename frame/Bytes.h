#pragma once

#include <cstdint>

namespace RipUtil {

// Byte order of a multi-byte number. Values are the codes used throughout the
// program (settings, sounds); any other value is read as little-endian.
enum class ByteOrder : int32_t { little = 1, big = 2 };

// Signedness of a number. Any value other than `signedValue` is read as unsigned.
enum class Signedness : int32_t { signedValue = 1, unsignedValue = 2 };

// Assembles `length` (1 to 4) bytes into a number. Shorter signed values are
// sign-extended; four bytes always come back as their 32-bit two's complement
// pattern, so an unsigned value of 2^31 or more is negative and callers use its bits.
int32_t bytesToInt(int length, const uint8_t* bytes, ByteOrder order, Signedness signedness);

// True when the four bytes of both tags are equal; no terminator is looked at.
bool tagEquals(const char* a, const char* b);

} // namespace RipUtil
