#include "cli/InputNames.h"

#include "files/FilePath.h"
#include "files/Folders.h"
#include "files/System.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <array>
#include <filesystem>
#include <system_error>

namespace RipUtil {

namespace {

bool isSeparator(char c)
{
    return c == '/' || (c == '\\' && System::dosPaths());
}

// The entries of the folder `folder` (the current one when empty) whose names
// `pattern` matches: folders, or everything else; in the order of their names.
std::vector<std::string> entriesMatching(const std::string& folder, std::string_view pattern, bool folders)
{
    // Each name beside the form the file system compares it in, sorted by that.
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code failed;
    std::filesystem::directory_iterator entries(filePath(folder.empty() ? "." : folder), failed);
    for (const std::filesystem::directory_iterator end; !failed && entries != end; entries.increment(failed)) {
        std::string name = pathText(entries->path().filename());
        if (!nameMatches(pattern, name)) {
            continue;
        }
        // Looked at through the system's own calls: on Windows the plain name
        // of "con.si" would be the console.
        const std::optional<System::FileStatus> status =
            System::statusOf(pathText(entries->path()), System::Links::follow);
        if (status && (status->kind == System::FileKind::folder) == folders) {
            std::string compared = System::comparedName(name);
            found.emplace_back(std::move(compared), std::move(name));
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [compared, name] : found) {
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

bool hasWildcards(std::string_view argument)
{
    return argument.substr(pathRootLength(argument)).find_first_of("*?") != std::string_view::npos;
}

bool nameMatches(std::string_view pattern, std::string_view name)
{
    const std::u16string text = utf16FromUtf8(System::comparedName(std::string(name)));
    const std::u16string wanted = utf16FromUtf8(System::comparedName(std::string(pattern)));
    // The last "*" seen and where the text stood then: on a mismatch it
    // takes one more character, so no step is ever made twice from one place.
    size_t at = 0;
    size_t want = 0;
    size_t star = std::u16string::npos;
    size_t starAt = 0;
    while (at < text.size()) {
        if (want < wanted.size() && (wanted[want] == u'?' || wanted[want] == text[at])) {
            ++at;
            ++want;
        } else if (want < wanted.size() && wanted[want] == u'*') {
            star = want++;
            starAt = at;
        } else if (star != std::u16string::npos) {
            want = star + 1;
            at = ++starAt;
        } else {
            return false;
        }
    }
    while (want < wanted.size() && wanted[want] == u'*') {
        ++want;
    }
    return want == wanted.size();
}

std::vector<std::string> filesMatching(const std::string& pattern)
{
    const size_t root = pathRootLength(pattern);
    std::vector<std::string> found{pattern.substr(0, root)};
    size_t at = root;
    while (at < pattern.size()) {
        size_t end = at;
        while (end < pattern.size() && !isSeparator(pattern[end])) {
            ++end;
        }
        size_t next = end;
        while (next < pattern.size() && isSeparator(pattern[next])) {
            ++next;
        }
        const std::string component = pattern.substr(at, end - at);
        const std::string separators = pattern.substr(end, next - end);
        const bool last = next == pattern.size();
        std::vector<std::string> grown;
        for (const std::string& base : found) {
            if (!hasWildcards(component)) {
                grown.push_back(base + component + separators);
                continue;
            }
            for (const std::string& name : entriesMatching(base, component, !last)) {
                grown.push_back(base + name + separators);
            }
        }
        found = std::move(grown);
        at = next;
    }
    // A name typed whole after a pattern ("*\INTRO.SI") is a match only where it is a file.
    std::erase_if(found, [](const std::string& name) {
        const std::optional<System::FileStatus> status = System::statusOf(name, System::Links::follow);
        return !status || status->kind == System::FileKind::folder;
    });
    return found;
}

std::string windowsFolderName(std::string_view name)
{
    std::string held(name);
    if (held == "." || held == "..") {
        return held;
    }
    for (size_t at = held.size(); at > 0 && (held[at - 1] == '.' || held[at - 1] == ' '); --at) {
        held[at - 1] = '_';
    }
    // A device answers to its name with any extension, and blanks before it.
    size_t deviceEnd = std::min(held.find('.'), held.size());
    while (deviceEnd > 0 && held[deviceEnd - 1] == ' ') {
        --deviceEnd;
    }
    std::string device = System::comparedName(held.substr(0, deviceEnd));
    std::transform(device.begin(), device.end(), device.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    bool isDevice = std::find(plain.begin(), plain.end(), device) != plain.end();
    if (!isDevice && (device.starts_with("COM") || device.starts_with("LPT"))) {
        const std::string_view number = std::string_view(device).substr(3);
        // Windows counts "COM1" to "COM9" and the superscript digits 1, 2 and 3.
        isDevice = (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xc2\xb9" ||
                   number == "\xc2\xb2" || number == "\xc2\xb3";
    }
    return isDevice ? held.substr(0, deviceEnd) + "_" + held.substr(deviceEnd) : held;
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
