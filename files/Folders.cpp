#include "files/Folders.h"

#include "files/System.h"

#include <vector>

namespace RipUtil {

namespace {

bool isSeparator(char c)
{
    return c == '/' || (c == '\\' && System::dosPaths());
}

// Where the first folder of `folder` that may need making starts: after
// "/", and with DOS paths after "\\?\C:\", "C:\", "C:" or "\\server\share\".
size_t firstFolderAt(const std::string& folder)
{
    size_t at = 0;
    if (System::dosPaths()) {
        const auto skipParts = [&](size_t from, int parts) {
            size_t end = from;
            for (int part = 0; part < parts && end < folder.size(); ++part) {
                while (end < folder.size() && !isSeparator(folder[end])) {
                    ++end;
                }
                end += end < folder.size() ? 1 : 0;
            }
            return end;
        };
        if (folder.size() >= 4 && isSeparator(folder[0]) && isSeparator(folder[1]) &&
            (folder[2] == '?' || folder[2] == '.') && isSeparator(folder[3])) {
            at = 4;
            if (folder.compare(at, 3, "UNC") == 0 && at + 3 < folder.size() && isSeparator(folder[at + 3])) {
                return skipParts(at + 4, 2);
            }
        } else if (folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1])) {
            return skipParts(2, 2);
        }
        if (folder.size() >= at + 2 && folder[at + 1] == ':') {
            at += 2;
        }
    }
    while (at < folder.size() && isSeparator(folder[at])) {
        ++at;
    }
    return at;
}

} // namespace

std::optional<std::string> makeFolders(const std::string& folder)
{
    std::vector<std::string> made;
    size_t at = firstFolderAt(folder);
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

} // namespace RipUtil
