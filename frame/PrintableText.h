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

} // namespace RipUtil
