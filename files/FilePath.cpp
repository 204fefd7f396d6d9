#include "files/FilePath.h"

#include <utility>

namespace RipUtil {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

void appendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | point >> 6);
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | point >> 12);
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | point >> 18);
        out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t point)
{
    if (point < 0x10000) {
        out += static_cast<char16_t>(point);
    } else {
        point -= 0x10000;
        out += static_cast<char16_t>(0xD800 | point >> 10);
        out += static_cast<char16_t>(0xDC00 | (point & 0x3FF));
    }
}

// The code point of the sequence starting at `text[at]` and how many bytes it
// takes; U+FFFD over one byte when no valid sequence starts there. Overlong
// forms and values past U+10FFFF are refused, so each point has one spelling.
std::pair<char32_t, size_t> decodeAt(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    size_t length = 0;
    char32_t point = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {replacement, 1};
    }
    if (text.size() - at < length) {
        return {replacement, 1};
    }
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return {replacement, 1};
        }
        point = point << 6 | (byte(i) & 0x3F);
    }
    if (point < smallest || point > 0x10FFFF) {
        return {replacement, 1};
    }
    return {point, length};
}

} // namespace

std::u16string utf16FromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto [point, length] = decodeAt(text, at);
        appendUtf16(out, point);
        at += length;
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + (char32_t{unit} - 0xD800) * 0x400 + (char32_t{text[at + 1]} - 0xDC00));
            ++at;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string folderOf(const std::string& name)
{
#if defined(_WIN32)
    // A drive's colon ends the folder part too ("C:x").
    const size_t last = name.find_last_of("/\\:");
#else
    const size_t last = name.rfind('/');
#endif
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

} // namespace RipUtil
