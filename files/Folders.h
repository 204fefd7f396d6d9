#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace RipUtil {

// Makes the folder `folder` with every folder above it that is missing,
// each through the system's own calls (on Windows the full form of its name,
// in which "con" or a long path is a folder like any other). Nothing when
// it is there; else the system's reason why not, and the folders this call
// made are removed again, so that a refused run leaves none behind.
std::optional<std::string> makeFolders(const std::string& folder);

// The length of the part of `path` before its first folder or file: "/", and
// with DOS paths "\\?\C:\", "\\?\UNC\server\share\", "C:\", "C:",
// "\\server\share\" or "\"; 0 for a relative path.
size_t pathRootLength(std::string_view path);

} // namespace RipUtil
