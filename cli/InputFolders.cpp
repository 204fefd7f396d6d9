#include "cli/InputFolders.h"

#include "cli/FolderNames.h"
#include "cli/InputNames.h"
#include "files/FilePath.h"
#include "files/Folders.h"
#include "files/OutputNames.h"
#include "files/System.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <unordered_map>

namespace RipUtil {

namespace {

// The input's stem as its path spells it, and whether an extension was taken off.
struct SpeltStem {
    std::string name;
    bool extension = false;
};

SpeltStem speltStem(const std::string& path)
{
    std::string name = outputBaseName(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) {
        name.resize(dot);
        return {name, true};
    }
    return {name, false};
}

} // namespace

std::string asSpelt(std::string_view name)
{
    return std::string(name);
}

std::string relativeFolder(const std::string& path, std::string (*component)(std::string_view))
{
    if (path == "-") {
        return "stdin";
    }
    const SpeltStem stem = speltStem(path);
    // An input without an extension would be its own folder.
    std::string folder = component(stem.name) + (stem.extension ? "" : ".d");
    // "Scripts/./Act1/INTRO.SI" and "Scripts/Act1/INTRO.SI" are one input;
    // "../INTRO.SI" or "/data/INTRO.SI" would lead the folder out of DIR.
    const std::filesystem::path normal = filePath(path).lexically_normal();
    const bool inside = !normal.has_root_name() && !normal.has_root_directory() && normal.has_filename() &&
                        *normal.begin() != std::filesystem::path("..");
    if (inside && normal.has_parent_path()) {
        std::string parents;
        for (const std::filesystem::path& part : normal.parent_path()) {
            parents += component(pathText(part)) + "/";
        }
        folder = parents + folder;
    }
    return folder;
}

std::string windowsFolderNames(const std::string& folder, std::string* changedName)
{
    const size_t root = pathRootLength(folder);
    std::string held = folder.substr(0, root);
    for (size_t at = root; at < folder.size();) {
        const size_t end = std::min(folder.find_first_of("/\\", at), folder.size());
        const std::string component = folder.substr(at, end - at);
        const std::string name = windowsFolderName(component);
        if (name != component && changedName != nullptr && changedName->empty()) {
            *changedName = component;
        }
        held += name + folder.substr(end, 1);
        at = end + 1;
    }
    return held;
}

std::string systemFolder(std::string folder)
{
    std::replace(folder.begin(), folder.end(), '/', System::folderSeparator());
    return folder;
}

namespace {

// What an input's folder is told apart by, as the file system tells names
// apart: "Scripts/./INTRO" is "Scripts/INTRO", and on Windows "out/X" is "OUT\x".
std::string folderKey(const std::string& folder)
{
    return System::comparedName(pathText(filePath(folder).lexically_normal()));
}

} // namespace

std::optional<std::pair<size_t, size_t>> firstSharedFolder(const std::vector<std::string>& folders,
                                                            const std::vector<bool>& writes)
{
    std::unordered_map<std::string, std::pair<size_t, size_t>> seen;
    seen.reserve(folders.size());
    constexpr size_t none = SIZE_MAX;
    std::optional<std::pair<size_t, size_t>> first;
    for (size_t index = 0; index < folders.size(); ++index) {
        if (!writes[index]) {
            continue;
        }
        auto [entry, added] = seen.try_emplace(folderKey(folders[index]), index, none);
        if (!added && entry->second.second == none) {
            entry->second.second = index;
            // The earliest input with a partner comes first, with its first partner.
            if (!first || entry->second.first < first->first) {
                first = entry->second;
            }
        }
    }
    return first;
}

std::vector<std::string> expandedInputs(const std::vector<std::string>& inputs)
{
    std::vector<std::string> expanded;
    for (const std::string& input : inputs) {
        std::vector<std::string> matches = input != "-" && hasWildcards(input) ? filesMatching(input)
                                                                                : std::vector<std::string>();
        if (matches.empty()) {
            expanded.push_back(input);
        } else {
            expanded.insert(expanded.end(), matches.begin(), matches.end());
        }
    }
    return expanded;
}

std::string underDirectory(const std::string& directory, const std::string& name)
{
    if (directory.empty()) {
        return name;
    }
    return directory + (directory.back() == '/' || directory.back() == '\\' ? "" : "/") + name;
}

std::string inputStem(const std::string& path)
{
    if (path == "-") {
        return "stdin";
    }
    return folderNameFrom(speltStem(path).name);
}

std::string inputFolder(const std::string& directory, const std::string& path, std::string* changedName)
{
    std::string folder = relativeFolder(path, folderNameFrom);
    if (System::dosPaths()) {
        folder = windowsFolderNames(folder, changedName);
    }
    return underDirectory(directory, folder);
}

} // namespace RipUtil
