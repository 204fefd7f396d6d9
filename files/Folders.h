#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// True when `name` leads to something (a link is followed); false also
// when the system cannot look there.
bool nameExists(const std::string& name);

// One entry of a folder: its name, and the path that reaches it from where
// the folder was named.
struct FolderEntry {
    std::string name;
    std::string path;
};

// The entries of `folder` (the current folder when empty) in the order the
// system gives them, as many as can be read; none when it cannot be read.
std::vector<FolderEntry> folderEntries(const std::string& folder);

// The folders on the way to the file `path`, read lexically ("." and ".."
// resolved, no link followed): {"Scripts", "Act1"} for
// "Scripts/./Act1/INTRO.SI". None for a name alone, and none for a path that
// would lead out of the folder it is read from (an absolute one, or one that
// starts with "..").
std::vector<std::string> foldersInside(const std::string& path);

// `name` read lexically, "." and ".." resolved and no link followed, with
// the separators the system writes ("Scripts/./INTRO" is "Scripts/INTRO").
std::string lexicallyNormal(const std::string& name);

// The system's reason why the input `path` could not be opened, `error` the
// errno of the failure: a name that holds nothing or a folder is said so
// whatever `error` holds; "cannot be read" when there is no reason.
std::string openFailureReason(const std::string& path, int error);

} // namespace RipUtil
