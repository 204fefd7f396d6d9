#include "files/PrintableText.h"

#include "files/System.h"

#include <cstdint>

namespace RipUtil {

namespace {

// The length of the character of valid UTF-8 that starts at `at` (2 to 4
// bytes, no overlong form, no surrogate, nothing past U+10FFFF), or 0 where
// none starts there or it is a C1 control.
size_t utf8Length(std::string_view text, size_t at)
{
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t index = at + 1; index < at + length; ++index) {
        if ((byte(index) & 0xC0u) != 0x80u) {
            return 0;
        }
        point = (point << 6) | (byte(index) & 0x3Fu);
    }
    const uint32_t least = length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u;
    if (point < least || point > 0x10FFFFu || (point >= 0xD800u && point <= 0xDFFFu) || point <= 0x9Fu) {
        return 0;
    }
    return length;
}

std::string printable(std::string_view text, bool keepBackslash, bool keepUtf8)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char character = text[at];
        const auto byte = static_cast<unsigned char>(character);
        if (byte == '\\') {
            shown += keepBackslash ? "\\" : "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            shown += character;
        } else if (const size_t length = keepUtf8 ? utf8Length(text, at) : 0; length > 0) {
            shown += text.substr(at, length);
            at += length - 1;
        } else {
            shown += "\\x";
            shown += hexDigits[byte >> 4];
            shown += hexDigits[byte & 0xF];
        }
    }
    return shown;
}

} // namespace

std::string printableText(std::string_view text)
{
    return printable(text, false, false);
}

std::string printablePath(std::string_view path)
{
    return printable(path, System::dosPaths(), false);
}

std::string shownText(std::string_view text)
{
    return printable(text, false, true);
}

std::string shownPath(std::string_view path)
{
    return printable(path, System::dosPaths(), true);
}

} // namespace RipUtil
