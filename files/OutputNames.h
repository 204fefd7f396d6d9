#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace RipUtil {

// Decimal text of a signed number: "-" for negatives, no plus sign, no padding.
std::string intToText(int32_t value);
// Decimal text of an unsigned number, no padding.
std::string uintToText(uint32_t value);

// Index of the last "/" or "\" in `text`, or -1 when there is none. Both count
// as separators on every platform, since script files travel with DOS paths.
int32_t lastSeparator(const std::string& text);

// The last component of a path, extension kept; a single trailing separator is
// ignored ("dir/sub/" gives "sub"). On Windows a drive's colon ends the folder
// part too ("C:name" gives "name").
std::string outputBaseName(const std::string& path);

} // namespace RipUtil
