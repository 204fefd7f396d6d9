#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace RipUtil {

// How a decimal number may be written where it is read. Every number of the
// command line goes through one reader; each place differs only in these rules.
struct DecimalGrammar {
    // White space before the number is skipped, as a formatted stream read does.
    bool leadingBlanks = false;
    // A "+" may lead the digits.
    bool plusSign = false;
    // A "-" may lead the digits.
    bool minusSign = false;
    // A fraction and an exponent may follow the digits ("2.5", ".5", "5.",
    // "1e3"); an "e" without digits after it is not part of the number.
    bool fraction = false;
    // Nothing may follow the number: a text with more is no number at all.
    bool wholeText = true;
};

// A decimal number as read from a text.
struct DecimalNumber {
    bool negative = false;
    // The digits before any fraction, as a number, and whether they pass 64
    // bits (the magnitude is then the largest 64-bit value).
    uint64_t magnitude = 0;
    bool tooLarge = false;
    // The number as written, from its sign to its last digit, without the
    // blanks before it or the text after it.
    std::string_view text;
};

// The number at the start of `text` by `grammar`, or nothing when there is
// none: no digit (before or, with a fraction, after the point), a sign the
// grammar does not allow, or text after the number where the whole text must
// be the number. Never reads outside `text`.
std::optional<DecimalNumber> readDecimal(std::string_view text, DecimalGrammar grammar);

} // namespace RipUtil
