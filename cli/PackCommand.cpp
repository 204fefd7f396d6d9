#include "cli/RebuildCommands.h"

#include "files/Exceptions.h"
#include "files/FilePath.h"
#include "files/PrintableText.h"
#include "files/System.h"
#include "media/Sha256.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#if TARNEX_MANIFEST
#include <nlohmann/json.hpp>
#endif

namespace RipUtil {

namespace {

constexpr std::string_view manifestSuffix = "-objects.json";

std::string inFolder(const std::string& folder, const std::string& name)
{
    const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
    return folder + (separated ? "" : std::string(1, System::folderSeparator())) + name;
}

// The manifests in `folder`, in the order of their names.
std::vector<std::string> manifestsIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(filePath(folder), error)) {
        const std::string name = pathText(entry.path().filename());
        if (name.ends_with(manifestSuffix) && entry.is_regular_file(error)) {
            names.push_back(inFolder(folder, name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

#if TARNEX_MANIFEST

using Json = nlohmann::json;

// The files of `folder` whose bytes are no longer those `manifest` records,
// each as a replacement of its object; a file no longer there is left out
// and said.
std::vector<Pack::Replacement> changedFiles(const Json& manifest, const std::string& folder)
{
    std::vector<Pack::Replacement> changed;
    for (const char* list : {"objects", "orphans"}) {
        const Json* entries = manifest.contains(list) ? &manifest[list] : nullptr;
        if (entries == nullptr || !entries->is_array()) {
            continue;
        }
        for (const Json& entry : *entries) {
            if (!entry.is_object() || !entry.contains("sha256") || !entry["sha256"].is_object() ||
                !entry.contains("id") || !entry["id"].is_number_integer()) {
                continue;
            }
            const auto id = entry["id"].get<int32_t>();
            for (const auto& [name, recorded] : entry["sha256"].items()) {
                const std::string path = inFolder(folder, name);
                // Hashed a window at a time: only a file that changed is held whole.
                const std::optional<std::string> digest = Writers::fileSha256(path);
                if (!digest) {
                    std::cerr << shownPath(path) << ": not there, object " << id << " left as it is\n";
                    continue;
                }
                if (!recorded.is_string() || recorded.get<std::string>() != *digest) {
                    try {
                        changed.push_back({id, shownPath(path), Pack::readMediaFile(path)});
                    } catch (const FileOpenException&) {
                        std::cerr << shownPath(path) << ": not there, object " << id << " left as it is\n";
                    }
                    // An object is put back from one file: the first that changed.
                    break;
                }
            }
        }
    }
    return changed;
}

#endif

} // namespace

ExitStatus runPack(const RebuildLine& line)
{
    const std::string& path = line.operands[0];
    const std::string& folder = line.operands[1];
    OpenScript script;
    if (const std::optional<ExitStatus> failed = openScript(path, true, script)) {
        return *failed;
    }
    const auto refused = [&](const std::string& reason) {
        std::cerr << "cannot pack from " << shownPath(folder) << ": " << reason << '\n';
        return ExitStatus::failed;
    };
    const std::vector<std::string> manifests = manifestsIn(folder);
    if (manifests.empty()) {
        return refused("no manifest in it (tarnex extract --manifest writes one)");
    }
#if TARNEX_MANIFEST
    // FILE's manifest is the one that records FILE's digest, whatever FILE
    // is called now.
    const std::string digest = Writers::hexText(Writers::sha256Of(*script.input));
    bool digestsRecorded = false;
    for (const std::string& manifestPath : manifests) {
        Json manifest;
        try {
            const std::vector<uint8_t> text = Pack::readMediaFile(manifestPath);
            manifest = Json::parse(text.begin(), text.end());
        } catch (const std::exception&) {
            continue;
        }
        if (!manifest.is_object() || !manifest.contains("sha256") || !manifest["sha256"].is_string()) {
            continue;
        }
        digestsRecorded = true;
        if (manifest["sha256"].get<std::string>() == digest) {
            return putBack(line, script, changedFiles(manifest, folder), {}, line.dryRun);
        }
    }
    if (!digestsRecorded) {
        return refused("its manifest records no sha256 (extract " + shownPath(path) + " again with --manifest)");
    }
    return refused("it was extracted from another file than " + shownPath(path));
#else
    return refused("this build reads no manifest");
#endif
}

} // namespace RipUtil
