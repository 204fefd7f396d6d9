#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace LegoIsland {

// A name pattern as the shell reads one: "*" any run of bytes, "?" any one
// byte, "[...]" one byte of a set (ranges "a-z", negated by a leading "!" or
// "^", a "]" first in the set taken as itself), "\" takes the next character
// as itself, and a "[" without its "]" is an ordinary character. ASCII letters
// match without regard to case; every other byte only itself.
class NamePattern {
public:
    explicit NamePattern(std::string_view pattern);

    // True when the whole of `name` matches. Takes time proportional to the
    // product of the two lengths at worst, never more.
    bool matches(std::string_view name) const;

private:
    struct Element {
        enum class Kind { byte, anyByte, anyRun, set } kind = Kind::byte;
        unsigned char byte = 0;
        bool negated = false;
        std::vector<std::pair<unsigned char, unsigned char>> ranges;
    };

    static bool elementMatches(const Element& element, unsigned char byte);

    std::vector<Element> elements_;
};

// Which objects a run takes: the ids of --id lists and the objects whose names
// match a --name pattern, all added up. With neither given, everything.
class Selection {
public:
    // Adds the ids of `list`: signed 32-bit decimal ids (an optional "-",
    // digits) and inclusive ranges "a..b" with a <= b, separated by commas.
    // False, with nothing added, when the list does not read that way (empty,
    // an empty item, a range with a missing end, a number out of range).
    bool addIdList(std::string_view list);
    void addNamePattern(std::string_view pattern);
    // Forgets every list and pattern.
    void clear();

    // True when no list and no pattern was given.
    bool takesEverything() const { return !restricted_; }
    // True when an id list names `id`.
    bool namesId(int32_t id) const;
    // True when a pattern matches `name`.
    bool matchesName(std::string_view name) const;

private:
    bool restricted_ = false;
    // Inclusive ranges, sorted and merged so that a lookup is a binary search.
    std::vector<std::pair<int32_t, int32_t>> ranges_;
    std::vector<NamePattern> patterns_;
};

} // namespace LegoIsland
