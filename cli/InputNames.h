#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace RipUtil {

// True when `argument` holds "*" or "?" as a pattern of names; the "?" of a
// full name's "\\?\" start is no pattern.
bool hasWildcards(std::string_view argument);

// Whether the name `name` is matched by `pattern`, one component of a path:
// "*" any run of characters, "?" one character, letter case as the file
// system compares names (System::comparedName).
bool nameMatches(std::string_view pattern, std::string_view name);

// The files `pattern` names, as the shells of POSIX systems expand it: a
// component with wildcards stands for every entry of its folder it matches
// (folders for a component before the last, files for the last), in the
// order of their names; what comes before a match stays as typed. Nothing
// when no file matches.
std::vector<std::string> filesMatching(const std::string& pattern);

// The name Windows can hold for the component `name` of a folder made from
// an input: a device's name (CON, NUL, COM1, LPT1, ..., in any letter case,
// also with an extension) gets "_" after its device part, and a trailing dot
// or space becomes "_" (Windows would drop it when the name is used).
// Every other name comes back as it is.
std::string windowsFolderName(std::string_view name);

// The system's reason why the input `path` could not be opened, `error` the
// errno of the attempt: the one place that turns it into words, until the
// file layer tells it itself.
std::string openFailureReason(const std::string& path, int error);

} // namespace RipUtil
