#include "files/OutputNames.h"

#include "files/System.h"

#include <charconv>

namespace RipUtil {

std::string intToText(int32_t value)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string uintToText(uint32_t value)
{
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string outputName(std::string_view base, const ObjectPart& object, std::string_view suffix)
{
    std::string name(base);
    if (!object.kind.empty()) {
        name += '-';
        name += object.kind;
        name += '-';
        name += intToText(object.id);
        if (!object.label.empty()) {
            name += '-';
            name += object.label;
        }
    }
    name += suffix;
    return name;
}

int32_t lastSeparator(const std::string& text)
{
    const size_t found = text.find_last_of("/\\");
    return found == std::string::npos ? -1 : static_cast<int32_t>(found);
}

std::string outputBaseName(const std::string& path)
{
    std::string trimmed = path;
    if (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) {
        trimmed.pop_back();
    }
    int32_t separator = lastSeparator(trimmed);
    // "C:name" is a name in drive C's current folder, wherever the run is:
    // the drive's colon ends the folder part as a separator does.
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (System::dosPaths() && separator < 0 && trimmed.size() > 2 && isLetter(trimmed[0]) && trimmed[1] == ':') {
        separator = 1;
    }
    return separator < 0 ? trimmed : trimmed.substr(static_cast<size_t>(separator) + 1);
}

} // namespace RipUtil
