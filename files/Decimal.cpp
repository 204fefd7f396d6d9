#include "files/Decimal.h"

#include <limits>

namespace RipUtil {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

size_t skipDigits(std::string_view text, size_t at)
{
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at;
}

} // namespace

std::optional<DecimalNumber> readDecimal(std::string_view text, DecimalGrammar grammar)
{
    size_t at = 0;
    if (grammar.leadingBlanks) {
        while (at < text.size() && isBlank(text[at])) {
            ++at;
        }
    }
    const size_t start = at;
    DecimalNumber number;
    if (at < text.size() && ((text[at] == '+' && grammar.plusSign) || (text[at] == '-' && grammar.minusSign))) {
        number.negative = text[at] == '-';
        ++at;
    }

    const size_t digitsAt = at;
    at = skipDigits(text, at);
    size_t digitCount = at - digitsAt;
    constexpr uint64_t largest = std::numeric_limits<uint64_t>::max();
    for (size_t digit = digitsAt; digit < at; ++digit) {
        const auto value = static_cast<uint64_t>(text[digit] - '0');
        if (number.magnitude > (largest - value) / 10) {
            number.tooLarge = true;
            number.magnitude = largest;
            break;
        }
        number.magnitude = number.magnitude * 10 + value;
    }

    if (grammar.fraction) {
        if (at < text.size() && text[at] == '.') {
            const size_t fractionEnd = skipDigits(text, at + 1);
            digitCount += fractionEnd - (at + 1);
            at = fractionEnd;
        }
        if (digitCount > 0 && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            size_t exponentAt = at + 1;
            if (exponentAt < text.size() && (text[exponentAt] == '+' || text[exponentAt] == '-')) {
                ++exponentAt;
            }
            const size_t exponentEnd = skipDigits(text, exponentAt);
            if (exponentEnd > exponentAt) {
                at = exponentEnd;
            }
        }
    }

    if (digitCount == 0 || (grammar.wholeText && at != text.size())) {
        return std::nullopt;
    }
    number.text = text.substr(start, at - start);
    return number;
}

} // namespace RipUtil
