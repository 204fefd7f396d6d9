/*
 * Assembles one to four raw bytes into a number in either byte order and compares four-byte tags,
 * keeping no state between calls.
 */
#include "frame/Bytes.h"

#include <cstring>

namespace RipUtil {

int32_t bytesToInt(int length, const uint8_t* bytes, ByteOrder order, Signedness signedness)
{
    uint32_t value = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t byte = order == ByteOrder::big ? bytes[length - 1 - i] : bytes[i];
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    if (signedness == Signedness::signedValue && length < 4) {
        const uint32_t signBit = 1u << (8 * length - 1);
        if ((value & signBit) != 0) {
            // One signed byte 0xFF reads as 255 with its sign bit set, so 255 - 256 gives -1.
            return static_cast<int32_t>(static_cast<int64_t>(value) - (int64_t{1} << (8 * length)));
        }
    }
    return static_cast<int32_t>(value);
}

bool tagEquals(const char* a, const char* b)
{
    return std::memcmp(a, b, 4) == 0;
}

} // namespace RipUtil
