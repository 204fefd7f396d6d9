#include "files/Folders.h"

#include "files/FilePath.h"
#include "files/System.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace RipUtil {

namespace {

bool isSeparator(char c)
{
    return c == '/' || (c == '\\' && System::dosPaths());
}

// Past the parts of `path` from `at` on up to and with the `parts`-th separator.
size_t afterParts(std::string_view path, size_t at, int parts)
{
    for (int part = 0; part < parts && at < path.size(); ++part) {
        while (at < path.size() && !isSeparator(path[at])) {
            ++at;
        }
        at += at < path.size() ? 1 : 0;
    }
    return at;
}

} // namespace

size_t pathRootLength(std::string_view path)
{
    size_t at = 0;
    if (System::dosPaths()) {
        if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
            isSeparator(path[3])) {
            at = 4;
            if (path.substr(at, 3) == "UNC" && at + 3 < path.size() && isSeparator(path[at + 3])) {
                return afterParts(path, at + 4, 2);
            }
        } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
            return afterParts(path, 2, 2);
        }
        if (path.size() >= at + 2 && path[at + 1] == ':' &&
            ((path[at] >= 'A' && path[at] <= 'Z') || (path[at] >= 'a' && path[at] <= 'z'))) {
            at += 2;
        }
    }
    while (at < path.size() && isSeparator(path[at])) {
        ++at;
    }
    return at;
}

std::optional<std::string> makeFolders(const std::string& folder)
{
    std::vector<std::string> made;
    size_t at = pathRootLength(folder);
    while (at < folder.size()) {
        size_t end = at;
        while (end < folder.size() && !isSeparator(folder[end])) {
            ++end;
        }
        const std::string upTo = folder.substr(0, end);
        if (const System::FolderMade outcome = System::makeFolder(upTo); outcome == System::FolderMade::made) {
            made.push_back(upTo);
        } else if (outcome == System::FolderMade::failed) {
            std::string reason = System::errorText();
            for (auto undone = made.rbegin(); undone != made.rend(); ++undone) {
                System::removeFolder(*undone);
            }
            return reason;
        }
        at = end;
        while (at < folder.size() && isSeparator(folder[at])) {
            ++at;
        }
    }
    return std::nullopt;
}

bool nameExists(const std::string& name)
{
    std::error_code ignored;
    return std::filesystem::exists(filePath(name), ignored);
}

std::vector<FolderEntry> folderEntries(const std::string& folder)
{
    std::vector<FolderEntry> found;
    std::error_code failed;
    std::filesystem::directory_iterator entries(filePath(folder.empty() ? "." : folder), failed);
    for (const std::filesystem::directory_iterator end; !failed && entries != end; entries.increment(failed)) {
        found.push_back({pathText(entries->path().filename()), pathText(entries->path())});
    }
    return found;
}

std::vector<std::string> foldersInside(const std::string& path)
{
    const std::filesystem::path normal = filePath(path).lexically_normal();
    const bool inside = !normal.has_root_name() && !normal.has_root_directory() && normal.has_filename() &&
                        *normal.begin() != std::filesystem::path("..");
    std::vector<std::string> folders;
    if (inside && normal.has_parent_path()) {
        for (const std::filesystem::path& part : normal.parent_path()) {
            folders.push_back(pathText(part));
        }
    }
    return folders;
}

std::string lexicallyNormal(const std::string& name)
{
    return pathText(filePath(name).lexically_normal());
}

std::string openFailureReason(const std::string& path, int error)
{
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(filePath(path), code);
    if (status.type() == std::filesystem::file_type::not_found) {
        error = ENOENT;
    } else if (status.type() == std::filesystem::file_type::directory) {
        error = EISDIR;
    }
    return error != 0 ? std::strerror(error) : "cannot be read";
}

} // namespace RipUtil
