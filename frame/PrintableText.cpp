#include "frame/PrintableText.h"

namespace RipUtil {

std::string printableText(std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte == '\\') {
            shown += "\\\\";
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

} // namespace RipUtil
