#include "cli/FolderNames.h"

#include <algorithm>

namespace RipUtil {

std::string folderNameFrom(std::string_view name)
{
    if (name.empty()) {
        return "_";
    }
    std::string mended(name);
    for (char& byte : mended) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            byte = '_';
        }
    }
    if (std::all_of(mended.begin(), mended.end(), [](char byte) { return byte == '.'; })) {
        mended.front() = '_';
    }
    return mended;
}

} // namespace RipUtil
