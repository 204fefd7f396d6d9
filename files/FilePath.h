#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace RipUtil {

// Names of files are UTF-8 text everywhere in the program. Every file it
// opens, creates, renames or looks at is named through filePath, so a name
// means the same file on every system whatever the locale or code page.

// The path that the UTF-8 text `name` names: on Windows its UTF-16 form (never
// through the ANSI code page, which cannot hold most names); elsewhere the
// bytes as they are. (Defined with the system's calls, files/System*.cpp.)
std::filesystem::path filePath(const std::string& name);

// The UTF-8 text of `path`, the inverse of filePath: filePath(pathText(p)) is p.
std::string pathText(const std::filesystem::path& path);

// The folder part of `name` with its last separator ("out/" of "out/x"), or
// nothing for a name in the current folder.
std::string folderOf(const std::string& name);

// The full form of the Windows name `name` ("\\?\C:\folder\name",
// "\\?\UNC\server\share\name"), in which the system takes every component
// as it stands: a component such as "nul.out" or "com1.x" is a file like any
// other, not a device, and no length limit of 260 applies. "/" becomes "\",
// and "." and ".." are resolved here, since the system no longer does it in
// that form. A name read relative to a current folder ("name", "\name",
// "C:name") is read against `currentFolder(drive)`, which gives the current
// folder of the drive letter given, or the process's own for 0. A name in a
// full or device form already ("\\?\...", "\\.\...") comes back as it is,
// and so does a whole name that is one of the console's devices, NUL, CON,
// CONIN$ or CONOUT$ (in any letter case), which a user names on purpose.
std::u16string extendedPath(std::u16string_view name,
                            const std::function<std::u16string(char16_t drive)>& currentFolder);

// UTF-16 from UTF-8. A lone surrogate encoded in three bytes (as Windows names
// may hold one) comes back as itself; a byte that starts no valid sequence
// becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);
// UTF-8 from UTF-16; a lone surrogate is encoded in three bytes as if it were
// a character, so that utf16FromUtf8 gives it back unchanged.
std::string utf8FromUtf16(std::u16string_view text);

} // namespace RipUtil
