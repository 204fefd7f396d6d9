/*
 * Turns arbitrary bytes into printable ASCII through a single escaping loop; the two public
 * functions differ only in whether a backslash may stay single.
 */
#include "frame/PrintableText.h"

#include "files/System.h"

namespace RipUtil {

namespace {

std::string printable(std::string_view text, bool keepBackslash)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char character : text) {
        // Where char is signed, byte 0xE9 would be negative and index outside hexDigits; as
        // unsigned it gives "\xe9".
        const auto byte = static_cast<unsigned char>(character);
        if (byte == '\\') {
            shown += keepBackslash ? "\\" : "\\\\";
        } else if (byte >= 0x20 && byte <= 0x7E) {
            shown += character;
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
    return printable(text, false);
}

std::string printablePath(std::string_view path)
{
    return printable(path, System::dosPaths());
}

} // namespace RipUtil
