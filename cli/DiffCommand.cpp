#include "cli/RebuildCommands.h"

#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "media/Sha256.h"
#include "pack/Diff.h"

#include <iostream>

#if TARNEX_MANIFEST
#include <nlohmann/json.hpp>
#endif

namespace RipUtil {

namespace {

const Pack::ObjectSide& shownSide(const Pack::ObjectDifference& difference)
{
    return difference.after ? *difference.after : *difference.before;
}

// "changed 5 "chord": media, name", "added 7 "horn"", "removed 42".
std::string differenceLine(const Pack::ObjectDifference& difference)
{
    std::string line = std::string(Pack::changeWord(difference.change)) + " " + intToText(difference.id);
    if (const std::string& name = shownSide(difference).name; !name.empty()) {
        line += " \"" + printableText(name) + "\"";
    }
    if (difference.change != Pack::Change::changed) {
        return line;
    }
    const char* separator = ": ";
    if (difference.mediaChanged) {
        line += separator;
        line += "media";
        separator = ", ";
    }
    for (const std::string_view field : difference.recordFields) {
        line += separator;
        line += field;
        separator = ", ";
    }
    return line;
}

#if TARNEX_MANIFEST

using Json = nlohmann::ordered_json;

Json sideJson(const Pack::ObjectSide& side)
{
    Json entry;
    entry["name"] = LegoIsland::latin1ToUtf8(side.name);
    entry["kind"] = LegoIsland::kindWord(side.kind, side.typeId);
    entry["typeId"] = side.typeId;
    entry["dataChunks"] = side.chunks;
    entry["mediaBytes"] = side.mediaBytes;
    entry["sha256"] = Writers::hexText(side.sha256);
    return entry;
}

// One element a line, as list --json prints its inputs.
std::string differencesJson(const std::vector<Pack::ObjectDifference>& differences)
{
    std::string text = "[";
    const char* separator = "\n";
    for (const Pack::ObjectDifference& difference : differences) {
        Json entry;
        entry["id"] = difference.id;
        entry["change"] = std::string(Pack::changeWord(difference.change));
        if (difference.change == Pack::Change::changed) {
            entry["media"] = difference.mediaChanged;
            Json fields = Json::array();
            for (const std::string_view field : difference.recordFields) {
                fields.push_back(std::string(field));
            }
            entry["record"] = std::move(fields);
        }
        if (difference.before) {
            entry["before"] = sideJson(*difference.before);
        }
        if (difference.after) {
            entry["after"] = sideJson(*difference.after);
        }
        text += separator + entry.dump(-1, ' ', false, Json::error_handler_t::replace);
        separator = ",\n";
    }
    return text + (differences.empty() ? "]\n" : "\n]\n");
}

#endif

std::string differsText(size_t count)
{
    if (count == 0) {
        return "no object differs";
    }
    return std::to_string(count) + (count == 1 ? " object differs" : " objects differ");
}

} // namespace

ExitStatus runDiff(const RebuildLine& line)
{
    OpenScript before;
    OpenScript after;
    const std::optional<ExitStatus> first = openScript(line.operands[0], false, before);
    const std::optional<ExitStatus> second = openScript(line.operands[1], false, after);
    if (first || second) {
        return first.value_or(*second);
    }
    const std::vector<Pack::ObjectDifference> differences = Pack::diffScripts(*before.file, *after.file);
    if (line.json) {
#if TARNEX_MANIFEST
        std::cout << differencesJson(differences);
#endif
    } else {
        for (const Pack::ObjectDifference& difference : differences) {
            std::cout << differenceLine(difference) << '\n';
        }
    }
    std::cout.flush();
    if (!line.quiet) {
        std::cerr << shownPath(line.operands[0]) << " and " << shownPath(line.operands[1]) << ": "
                  << differsText(differences.size()) << '\n';
    }
    return differences.empty() ? ExitStatus::done : ExitStatus::differs;
}

} // namespace RipUtil
