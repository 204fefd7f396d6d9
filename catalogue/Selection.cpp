#include "catalogue/Selection.h"

#include "files/Decimal.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace LegoIsland {

namespace {

unsigned char lowerCase(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

unsigned char upperCase(unsigned char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

// A decimal id: an optional "-" and at least one digit, within the signed
// 32-bit range; nothing else, not even blanks.
std::optional<int32_t> readId(std::string_view text)
{
    const std::optional<RipUtil::DecimalNumber> number = RipUtil::readDecimal(text, {.minusSign = true});
    constexpr uint64_t largest = std::numeric_limits<int32_t>::max();
    if (!number || number->magnitude > largest + (number->negative ? 1 : 0)) {
        return std::nullopt;
    }
    return static_cast<int32_t>(number->negative ? -static_cast<int64_t>(number->magnitude)
                                                 : static_cast<int64_t>(number->magnitude));
}

std::optional<std::pair<int32_t, int32_t>> readIdRange(std::string_view item)
{
    const size_t dots = item.find("..");
    if (dots == std::string_view::npos) {
        const auto id = readId(item);
        return id ? std::optional(std::pair(*id, *id)) : std::nullopt;
    }
    const auto first = readId(item.substr(0, dots));
    const auto last = readId(item.substr(dots + 2));
    if (!first || !last || *first > *last) {
        return std::nullopt;
    }
    return std::pair(*first, *last);
}

} // namespace

NamePattern::NamePattern(std::string_view pattern)
{
    using Kind = Element::Kind;
    const auto element = [](Kind kind, unsigned char byte = 0) {
        Element made;
        made.kind = kind;
        made.byte = byte;
        return made;
    };
    size_t at = 0;
    // The character at `at` as itself, a "\" taking the one after it.
    const auto literal = [&]() {
        if (pattern[at] == '\\' && at + 1 < pattern.size()) {
            ++at;
        }
        return static_cast<unsigned char>(pattern[at++]);
    };
    while (at < pattern.size()) {
        const char next = pattern[at];
        if (next == '*') {
            ++at;
            // A run of stars matches what one does.
            if (elements_.empty() || elements_.back().kind != Kind::anyRun) {
                elements_.push_back(element(Kind::anyRun));
            }
        } else if (next == '?') {
            ++at;
            elements_.push_back(element(Kind::anyByte));
        } else if (next == '[') {
            // Read as a set; a set that never closes leaves the "[" an ordinary character.
            const size_t start = at;
            Element set = element(Kind::set);
            ++at;
            if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
                set.negated = true;
                ++at;
            }
            bool closed = false;
            for (bool first = true; at < pattern.size(); first = false) {
                if (pattern[at] == ']' && !first) {
                    ++at;
                    closed = true;
                    break;
                }
                const unsigned char low = literal();
                unsigned char high = low;
                if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
                    ++at;
                    high = literal();
                }
                set.ranges.emplace_back(low, high);
            }
            if (closed) {
                elements_.push_back(std::move(set));
            } else {
                at = start + 1;
                elements_.push_back(element(Kind::byte, '['));
            }
        } else {
            elements_.push_back(element(Kind::byte, literal()));
        }
    }
}

bool NamePattern::elementMatches(const Element& element, unsigned char byte)
{
    switch (element.kind) {
    case Element::Kind::byte:
        return lowerCase(element.byte) == lowerCase(byte);
    case Element::Kind::anyByte:
        return true;
    case Element::Kind::set: {
        const auto inRanges = [&](unsigned char value) {
            return std::any_of(element.ranges.begin(), element.ranges.end(),
                               [&](const auto& range) { return range.first <= value && value <= range.second; });
        };
        const bool inSet = inRanges(byte) || inRanges(lowerCase(byte)) || inRanges(upperCase(byte));
        return inSet != element.negated;
    }
    case Element::Kind::anyRun:
        break;
    }
    return false;
}

bool NamePattern::matches(std::string_view name) const
{
    // Every element but a star takes exactly one byte, so only the latest
    // star needs to be retried with one byte more: no recursion, no backtracking
    // beyond it.
    constexpr size_t noStar = std::numeric_limits<size_t>::max();
    size_t element = 0;
    size_t at = 0;
    size_t starElement = noStar;
    size_t starResumesAt = 0;
    while (at < name.size()) {
        if (element < elements_.size() && elements_[element].kind == Element::Kind::anyRun) {
            starElement = element++;
            starResumesAt = at;
        } else if (element < elements_.size() &&
                   elementMatches(elements_[element], static_cast<unsigned char>(name[at]))) {
            ++element;
            ++at;
        } else if (starElement != noStar) {
            element = starElement + 1;
            at = ++starResumesAt;
        } else {
            return false;
        }
    }
    while (element < elements_.size() && elements_[element].kind == Element::Kind::anyRun) {
        ++element;
    }
    return element == elements_.size();
}

bool Selection::addIdList(std::string_view list)
{
    std::vector<std::pair<int32_t, int32_t>> read;
    size_t start = 0;
    while (true) {
        const size_t comma = std::min(list.find(',', start), list.size());
        const auto range = readIdRange(list.substr(start, comma - start));
        if (!range) {
            return false;
        }
        read.push_back(*range);
        if (comma == list.size()) {
            break;
        }
        start = comma + 1;
    }
    restricted_ = true;
    ranges_.insert(ranges_.end(), read.begin(), read.end());
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<int32_t, int32_t>> merged;
    for (const auto& range : ranges_) {
        if (!merged.empty() && int64_t{range.first} <= int64_t{merged.back().second} + 1) {
            merged.back().second = std::max(merged.back().second, range.second);
        } else {
            merged.push_back(range);
        }
    }
    ranges_ = std::move(merged);
    return true;
}

void Selection::addNamePattern(std::string_view pattern)
{
    restricted_ = true;
    patterns_.emplace_back(pattern);
}

void Selection::clear()
{
    restricted_ = false;
    ranges_.clear();
    patterns_.clear();
}

bool Selection::namesId(int32_t id) const
{
    // The last range that starts at or before `id` is the only one that can hold it.
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), id,
                                        [](int32_t key, const auto& range) { return key < range.first; });
    return after != ranges_.begin() && id <= std::prev(after)->second;
}

bool Selection::matchesName(std::string_view name) const
{
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&](const NamePattern& pattern) { return pattern.matches(name); });
}

} // namespace LegoIsland
