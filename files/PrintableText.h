#pragma once

#include <string>
#include <string_view>

namespace RipUtil {

// `text` with every byte outside 0x20-0x7E written "\xNN" (lowercase hex)
// and a backslash written "\\": what a console line may quote of a name or
// an argument, so that nothing in them can drive the terminal or break the
// line.
std::string printableText(std::string_view text);

// The same for a path the system gives or takes, except that a backslash
// that separates folders (on Windows) stays as it is.
std::string printablePath(std::string_view path);

// The same for the lines of the commands, which show a name as it was typed:
// a character of valid UTF-8 stays as it is, unless it is one of the C1
// controls (U+0080 to U+009F), which some terminals obey like ESC; a byte
// that is not part of valid UTF-8 is written "\xNN" as above.
std::string shownText(std::string_view text);

// The same for a path, a backslash that separates folders (on Windows) kept.
std::string shownPath(std::string_view path);

} // namespace RipUtil
