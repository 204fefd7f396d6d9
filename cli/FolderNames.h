#pragma once

#include <string>
#include <string_view>

namespace RipUtil {

// `name`, a component of a folder (or the base of file names) that the
// commands make from an input's path, mended so that it is a name and never
// a path step: each control byte (0x00-0x1F, 0x7F) becomes "_", as in names
// made from objects' names, so that no terminal is driven by a listing of
// the folder; a name of dots alone (".", "..", "...") gets "_" for its first
// dot, as names made from objects' names do, so the folder stays inside the
// one it is made in; an empty name becomes "_". Any other name comes back
// as it is.
std::string folderNameFrom(std::string_view name);

} // namespace RipUtil
