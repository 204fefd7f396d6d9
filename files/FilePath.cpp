/*
 * Converts names between UTF-8 and UTF-16 and rewrites Windows names into their full "\\?\" form.
 * The conversions walk the text one code point at a time: decodeAt or the surrogate pairing reads
 * a point, and an append helper writes it in the other encoding. extendedPath works in stages that
 * depend on their order: it unifies separators, makes the name absolute, copies the root, then
 * adds the components while resolving dots. The functions share no state; current folders come in
 * through a callback.
 */
#include "files/FilePath.h"

#include <algorithm>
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
    // The shift binds tighter than the bitwise or, so U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the
    // bytes C3 A9. Surrogate values are not refused here and take the three-byte branch.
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
        // The remaining 20 bits are split into halves of ten: U+1F600 leaves 0xF600, which gives
        // D83D and DE00.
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
    // C0 and C1 could only begin overlong forms, and leads from F5 up only values past U+10FFFF,
    // so neither is accepted as a lead.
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
    // Callers keep `at` below the size, so the subtraction cannot wrap, and the loop below never
    // reads past the end.
    if (text.size() - at < length) {
        return {replacement, 1};
    }
    for (size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            // Only the lead is consumed, so the byte that broke the sequence is decoded afresh: E2
            // 41 gives U+FFFD and then "A".
            return {replacement, 1};
        }
        point = point << 6 | (byte(i) & 0x3F);
    }
    // E0 80 80 decodes to 0, below 0x800, and F4 90 80 80 to 0x110000; both are refused.
    // Surrogates pass on purpose: ED A0 80 gives D800, which keeps the round trip with
    // utf8FromUtf16.
    if (point < smallest || point > 0x10FFFF) {
        return {replacement, 1};
    }
    return {point, length};
}

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool isDriveLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// A whole name that the console's devices answer to.
bool isConsoleDevice(std::u16string_view name)
{
    for (const std::u16string_view device : {u"NUL", u"CON", u"CONIN$", u"CONOUT$"}) {
        // The sizes must match first, since std::equal reads as many units of the device as the
        // name has. Only the name is folded, so the list must stay in upper case.
        if (name.size() == device.size() &&
            std::equal(name.begin(), name.end(), device.begin(), [](char16_t a, char16_t b) { return upper(a) == b; })) {
            return true;
        }
    }
    return false;
}

// The length of the root of the absolute name `name` (separators already
// "\\"): "C:" or "\\server\share"; 0 when it has none.
size_t rootLength(std::u16string_view name)
{
    if (name.size() >= 2 && isDriveLetter(name[0]) && name[1] == u':') {
        return 2;
    }
    if (name.starts_with(u"\\\\")) {
        // Server and share: a share that is missing ends the root where the name ends.
        size_t end = name.find(u'\\', 2);
        if (end != std::u16string_view::npos) {
            end = name.find(u'\\', end + 1);
        }
        return end == std::u16string_view::npos ? name.size() : end;
    }
    return 0;
}

} // namespace

std::u16string extendedPath(std::u16string_view name,
                            const std::function<std::u16string(char16_t drive)>& currentFolder)
{
    std::u16string text(name);
    std::replace_if(text.begin(), text.end(), isSeparator, u'\\');
    if (text.starts_with(u"\\\\?\\") || text.starts_with(u"\\\\.\\") || isConsoleDevice(text)) {
        return text;
    }
    // Made absolute against the current folder it is relative to.
    std::u16string absolute;
    if (rootLength(text) == 2 && (text.size() == 2 || text[2] != u'\\')) {
        // A folder such as "C:\" leaves a doubled separator here, which the component loop drops.
        absolute = currentFolder(upper(text[0])) + u'\\' + text.substr(2);
    } else if (rootLength(text) > 0) {
        absolute = text;
    } else {
        std::u16string folder = currentFolder(0);
        std::replace_if(folder.begin(), folder.end(), isSeparator, u'\\');
        // This longer prefix must be tested first, or the general case would leave "UNC\server"
        // without its leading separators.
        if (folder.starts_with(u"\\\\?\\UNC\\")) {
            // "\\?\UNC\server" is "\\server".
            folder.erase(1, 6);
        } else if (folder.starts_with(u"\\\\?\\")) {
            folder.erase(0, 4);
        }
        // With the folder "D:\a", "\x" becomes "D:\x" and "x" becomes "D:\a\x".
        absolute = text.starts_with(u'\\') ? folder.substr(0, rootLength(folder)) + text : folder + u'\\' + text;
    }
    // The folder of a drive was joined as the callback gave it, so its separators are converted
    // only here.
    std::replace_if(absolute.begin(), absolute.end(), isSeparator, u'\\');
    const size_t root = rootLength(absolute);
    if (root == 0) {
        // No current folder to read it against: the system reads it as it can.
        return text;
    }
    std::u16string out(u"\\\\?\\");
    if (root == 2) {
        out.append(absolute, 0, 2);
    } else {
        out.append(u"UNC");
        // One of the two leading separators is left out: "\\server\share" has a root of 14, and
        // the 13 units from index 1 give "\\?\UNC\server\share".
        out.append(absolute, 1, root - 1);
    }
    const size_t rootEnd = out.size();
    size_t at = root;
    while (at < absolute.size()) {
        size_t end = absolute.find(u'\\', at);
        if (end == std::u16string::npos) {
            end = absolute.size();
        }
        const std::u16string_view component = std::u16string_view(absolute).substr(at, end - at);
        if (component == u"..") {
            // Never above the root, as the system reads it.
            const size_t last = out.rfind(u'\\');
            // For "C:\a\..\..\b", rootEnd is 6: the first ".." removes "\a", the second finds only
            // the separator at 3 and changes nothing, and the result is "\\?\C:\b".
            if (last >= rootEnd) {
                out.erase(last);
            }
        } else if (!component.empty() && component != u".") {
            out += u'\\';
            out += component;
        }
        at = end + 1;
    }
    // A bare root needs its separator, because "\\?\C:" names the volume and "\\?\C:\" its top
    // folder.
    if (out.size() == rootEnd) {
        out += u'\\';
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view text)
{
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four give two.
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
            // Reverses the split in appendUtf16: D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200,
            // which is U+1F600.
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
    // Elsewhere a backslash is an ordinary character of a name, so it does not end the folder.
    const size_t last = name.rfind('/');
#endif
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

} // namespace RipUtil
