#include "catalogue/Manifest.h"

#include "files/OutputFile.h"
#include "files/OutputNames.h"
#include "files/Version.h"
#include "media/Sha256.h"

#include <ostream>

// The manifest is the one part written with a library; a build without it
// refuses --manifest before anything is read (the option table).
#if TARNEX_MANIFEST

#include <nlohmann/json.hpp>

namespace LegoIsland {

namespace {

using Json = nlohmann::ordered_json;

// A value as JSON text. Names the system gives (the input's, and the output
// names made from it) are UTF-8 (on Windows made so from UTF-16) and go in as
// they are. A POSIX name may hold any bytes: each stretch that starts no valid
// sequence or breaks one off becomes one U+FFFD, as decoders that replace do
// (Python's "replace" among them), so the document stays valid whatever the names.
std::string jsonText(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string systemNameText(const std::string& name)
{
    return jsonText(Json(name));
}

// Adds "outputs" or "skipped": what the run did with a group of chunks, or
// why it did not look at them; with an output folder or the outputs'
// digests, "sha256" of each output.
void addOutcome(Json& entry, const Outcome* outcome, bool selected, bool listOnly, const ManifestHashes& hashes)
{
    const std::string_view reason = skippedReason(outcome, selected, listOnly);
    if (reason.empty()) {
        entry["outputs"] = outcome->outputs;
        if (hashes.outputFolder || hashes.outputDigests != nullptr) {
            Json digests = Json::object();
            for (const std::string& name : outcome->outputs) {
                if (hashes.outputDigests != nullptr) {
                    if (const auto found = hashes.outputDigests->find(name); found != hashes.outputDigests->end()) {
                        digests[name] = found->second;
                    }
                } else if (const std::optional<std::string> digest = Writers::fileSha256(*hashes.outputFolder + name)) {
                    digests[name] = *digest;
                }
            }
            entry["sha256"] = std::move(digests);
        }
    } else {
        entry["skipped"] = std::string(reason);
    }
}

Json eventsJson(const std::vector<DamageEvent>& events)
{
    Json list = Json::array();
    for (const DamageEvent& event : events) {
        Json entry;
        entry["offset"] = static_cast<uint32_t>(event.offset);
        entry["kind"] = damageWord(event.kind);
        if (!event.tag.empty()) {
            entry["tag"] = latin1ToUtf8(event.tag.view());
        }
        list.push_back(std::move(entry));
    }
    return list;
}

// The file's own events, then an entry for a RIFF size that is not the
// file's and one for the offset-table entries into the missing part.
Json fileDamageJson(const DamageAccount& damage)
{
    Json list = eventsJson(damage.allFileEvents());
    if (damage.statedBytes() != damage.inputBytes()) {
        Json entry;
        entry["kind"] = damage.cutShort() ? "cut-short" : "bytes-after-riff";
        entry["presentBytes"] = damage.inputBytes();
        entry["statedBytes"] = damage.statedBytes();
        list.push_back(std::move(entry));
    }
    if (!damage.entriesIntoMissingPart().empty()) {
        Json entry;
        entry["kind"] = "offset-table";
        entry["intoMissingPart"] = damage.entriesIntoMissingPart();
        list.push_back(std::move(entry));
    }
    if (damage.unreachedTold()) {
        Json entry;
        entry["kind"] = "offset-table";
        entry["unreached"] = damage.unreachedEntries();
        list.push_back(std::move(entry));
    }
    return list;
}

// What is odd without being damage: offset-table entries past the end of a
// file, whose meaning nothing here relies on.
Json fileNotesJson(const DamageAccount& damage)
{
    Json list = Json::array();
    if (!damage.unreachedEntries().empty() && !damage.unreachedTold()) {
        Json entry;
        entry["kind"] = "offset-table";
        entry["unreached"] = damage.unreachedEntries();
        list.push_back(std::move(entry));
    }
    return list;
}

// "verdict" and "damage" of an object that is not complete, "declaredBytes" where it differs.
void addDamage(Json& entry, const ObjectDamage& damage)
{
    if (damage.declaredBytes != damage.presentBytes) {
        entry["declaredBytes"] = damage.declaredBytes;
    }
    if (damage.verdict != Verdict::complete) {
        entry["verdict"] = verdictText(damage.verdict);
        entry["damage"] = eventsJson(damage.events);
    }
}

Json objectEntry(RipUtil::RipInput& input, const Catalogue& catalogue, size_t index, const Outcome* outcome,
                 bool listOnly, const DamageAccount* damage, const ManifestHashes& hashes)
{
    const Catalogue::Object& object = catalogue.objects()[index];
    const MxObChunk& record = *object.record;
    const ChunkList chunks =
        object.group != Catalogue::none ? catalogue.groups()[object.group].chunks : ChunkList();
    Json entry;
    entry["id"] = record.objectId;
    entry["typeId"] = record.typeId;
    entry["kind"] = kindName(object.kind, record.typeId, catalogue.words());
    entry["typeName"] = latin1ToUtf8(record.typeName);
    entry["name"] = latin1ToUtf8(record.name);
    entry["fileName"] = latin1ToUtf8(record.filename);
    entry["extra"] = latin1ToUtf8(record.objinf);
    entry["offset"] = static_cast<uint32_t>(record.offset);
    entry["parent"] = object.parent != Catalogue::none
                          ? Json(catalogue.objects()[object.parent].record->objectId)
                          : Json(nullptr);
    Json children = Json::array();
    for (const MxObChunk& child : record.listMxCh.children) {
        children.push_back(child.objectId);
    }
    entry["children"] = std::move(children);
    entry["dataChunks"] = chunks.size();
    entry["mediaBytes"] = mediaBytesPresent(input, chunks);
    if (damage != nullptr) {
        addDamage(entry, damage->object(index));
    }
    entry["unk1"] = static_cast<uint32_t>(record.unk1);
    entry["unk5"] = static_cast<uint32_t>(record.unk5);
    entry["unk6"] = static_cast<uint32_t>(record.unk6);
    entry["unk7"] = static_cast<uint32_t>(record.unk7);
    entry["unk8"] = static_cast<uint32_t>(record.unk8);
    entry["unkBlock"] = hexText(record.unkBlock);
    entry["unkTail"] = record.unkTail;
    addOutcome(entry, outcome, object.selected, listOnly, hashes);
    return entry;
}

// Writes `entries` as the members of an array, one to a line.
template <typename Sink, typename Entries>
void writeArray(Sink& file, const char* key, const Entries& entries)
{
    std::string text = "  \"" + std::string(key) + "\": [";
    bool first = true;
    entries([&](const Json& entry) {
        text += first ? "\n    " : ",\n    ";
        first = false;
        text += jsonText(entry);
        // Written in pieces, so a file of a hundred thousand objects never holds its whole text.
        if (text.size() >= (1u << 16)) {
            file.write(text.data(), text.size());
            text.clear();
        }
    });
    text += first ? "]" : "\n  ]";
    file.write(text.data(), text.size());
}

// Where the text goes: anything with write(bytes, count).
template <typename Sink>
void writeManifestText(Sink& file, RipUtil::RipInput& input, const Catalogue& catalogue,
                       const std::vector<Outcome>& outcomes, bool listOnly, const DamageAccount* damage,
                       const std::string& inputName, const ManifestHashes& hashes)
{
    // The top level is laid out by hand, one member to a line, so that the
    // objects can be written one at a time; every value is the library's.
    const std::string head = "{\n  \"input\": " + systemNameText(inputName.empty() ? RipUtil::outputBaseName(input.path()) : inputName) +
                             ",\n  \"inputSize\": " + Json(input.size()).dump() +
                             (hashes.input ? ",\n  \"sha256\": " + Json(Writers::hexText(Writers::sha256Of(input))).dump()
                                           : std::string()) +
                             ",\n  \"version\": " + Json(RipUtil::programVersion()).dump() + ",\n";
    file.write(head.data(), head.size());

    const auto& groups = catalogue.groups();
    writeArray(file, "objects", [&](auto emit) {
        const auto& objects = catalogue.objects();
        for (size_t index = 0; index < objects.size(); ++index) {
            const Outcome* outcome = objects[index].group != Catalogue::none ? &outcomes[objects[index].group] : nullptr;
            emit(objectEntry(input, catalogue, index, outcome, listOnly, damage, hashes));
        }
    });
    file.write(",\n", 2);
    writeArray(file, "orphans", [&](auto emit) {
        for (size_t g = 0; g < groups.size(); ++g) {
            if (groups[g].object != Catalogue::none) {
                continue;
            }
            Json entry;
            entry["id"] = groups[g].id;
            entry["dataChunks"] = groups[g].chunks.size();
            entry["mediaBytes"] = mediaBytesPresent(input, groups[g].chunks);
            if (damage != nullptr && damage->groupDeclaredBytes(g) != damage->groupPresentBytes(g)) {
                entry["declaredBytes"] = damage->groupDeclaredBytes(g);
            }
            addOutcome(entry, &outcomes[g], groups[g].selected, listOnly, hashes);
            emit(entry);
        }
    });
    if (damage != nullptr) {
        if (const Json list = fileDamageJson(*damage); !list.empty()) {
            const std::string text = ",\n  \"damage\": " + jsonText(list);
            file.write(text.data(), text.size());
        }
        if (const Json notes = fileNotesJson(*damage); !notes.empty()) {
            const std::string text = ",\n  \"notes\": " + jsonText(notes);
            file.write(text.data(), text.size());
        }
    }
    file.write("\n}\n", 3);
}

struct StreamSink {
    std::ostream& out;
    void write(const char* bytes, size_t count) { out.write(bytes, static_cast<std::streamsize>(count)); }
};

} // namespace

bool writeManifest(RipUtil::OutputFile file, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const std::vector<Outcome>& outcomes, bool listOnly, const DamageAccount* damage,
                   const std::string& inputName, const ManifestHashes& hashes)
{
    if (!file.isOpen()) {
        return false;
    }
    writeManifestText(file, input, catalogue, outcomes, listOnly, damage, inputName, hashes);
    return file.close();
}

bool printManifest(std::ostream& out, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const DamageAccount* damage)
{
    StreamSink sink{out};
    writeManifestText(sink, input, catalogue, std::vector<Outcome>(catalogue.groups().size()), true, damage, {}, {});
    return true;
}

bool printManifest(std::ostream& out, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const std::vector<Outcome>& outcomes, const DamageAccount* damage, const std::string& inputName,
                   const ManifestHashes& hashes)
{
    StreamSink sink{out};
    writeManifestText(sink, input, catalogue, outcomes, false, damage, inputName, hashes);
    return true;
}

namespace {

Json damagedObjectsJson(const Catalogue& catalogue, const DamageAccount& damage)
{
    Json objects = Json::array();
    const auto& records = catalogue.objects();
    for (size_t index = 0; index < records.size(); ++index) {
        const ObjectDamage& verdict = damage.object(index);
        if (verdict.verdict == Verdict::complete) {
            continue;
        }
        const MxObChunk& record = *records[index].record;
        Json entry;
        entry["id"] = record.objectId;
        entry["name"] = latin1ToUtf8(record.name);
        entry["kind"] = kindName(records[index].kind, record.typeId, catalogue.words());
        entry["verdict"] = verdictText(verdict.verdict);
        entry["mediaBytes"] = verdict.presentBytes;
        entry["declaredBytes"] = verdict.declaredBytes;
        entry["damage"] = eventsJson(verdict.events);
        objects.push_back(std::move(entry));
    }
    return objects;
}

} // namespace

std::string checkJson(const std::string& inputName, const Catalogue* catalogue, const DamageAccount* account)
{
    if (catalogue == nullptr || account == nullptr) {
        return "{\"input\":" + systemNameText(inputName) + ",\"ok\":true,\"objects\":[],\"damage\":[]}\n";
    }
    return "{\"input\":" + systemNameText(inputName) + ",\"ok\":" + (account->whole() ? "true" : "false") +
           ",\"objects\":" + jsonText(damagedObjectsJson(*catalogue, *account)) +
           ",\"damage\":" + jsonText(fileDamageJson(*account)) + "}\n";
}

std::string checkJson(const std::string& inputName, const RipUtil::RipInput& input, const Catalogue& catalogue,
                      const DamageAccount* damage,
                      const CheckFindings& findings)
{
    Json objects = damage != nullptr ? damagedObjectsJson(catalogue, *damage) : Json::array();
    for (const Catalogue::Group& group : catalogue.groups()) {
        if (group.object != Catalogue::none) {
            continue;
        }
        Json entry;
        entry["id"] = group.id;
        entry["name"] = "";
        entry["kind"] = kindName(MediaKind::noObject, 0, catalogue.words());
        entry["verdict"] = noRecordText;
        entry["mediaBytes"] = mediaBytesPresent(input, group.chunks);
        int64_t declared = 0;
        for (const MxChChunk* chunk : group.chunks) {
            declared += mediaLength(*chunk);
        }
        entry["declaredBytes"] = declared;
        entry["damage"] = Json::array();
        objects.push_back(std::move(entry));
    }
    std::string text = "{\"input\":" + systemNameText(inputName) + ",\"ok\":" + (findings.ok ? "true" : "false") +
                       ",\"objects\":" + jsonText(objects) +
                       ",\"damage\":" + jsonText(damage != nullptr ? fileDamageJson(*damage) : Json::array());
    if (damage != nullptr) {
        if (const Json notes = fileNotesJson(*damage); !notes.empty()) {
            text += ",\"notes\":" + jsonText(notes);
        }
    }
    if (!findings.messages.empty()) {
        text += ",\"messages\":" + jsonText(Json(findings.messages));
    }
    if (!findings.failure.empty()) {
        text += ",\"error\":" + jsonText(Json(findings.failure));
    }
    return text + "}\n";
}

std::string failedInputJson(bool checking, const std::string& inputName, const std::string& error)
{
    const std::string head = "{\"input\":" + systemNameText(inputName);
    const std::string why = ",\"error\":" + systemNameText(error);
    return checking ? head + ",\"ok\":false" + why + ",\"objects\":[],\"damage\":[]}\n"
                    : head + why + ",\"objects\":[],\"orphans\":[]}\n";
}

} // namespace LegoIsland

#else

namespace LegoIsland {

bool writeManifest(RipUtil::OutputFile, RipUtil::RipInput&, const Catalogue&, const std::vector<Outcome>&, bool,
                   const DamageAccount*, const std::string&, const ManifestHashes&)
{
    return false;
}

bool printManifest(std::ostream&, RipUtil::RipInput&, const Catalogue&, const std::vector<Outcome>&,
                   const DamageAccount*, const std::string&, const ManifestHashes&)
{
    return false;
}

bool printManifest(std::ostream&, RipUtil::RipInput&, const Catalogue&, const DamageAccount*)
{
    return false;
}

std::string checkJson(const std::string&, const Catalogue*, const DamageAccount*)
{
    return {};
}

std::string failedInputJson(bool, const std::string&, const std::string&)
{
    return {};
}

std::string checkJson(const std::string&, const RipUtil::RipInput&, const Catalogue&, const DamageAccount*,
                      const CheckFindings&)
{
    return {};
}


} // namespace LegoIsland

#endif

namespace LegoIsland {

// The check's JSON is written here with the rest of the JSON, so that the
// account of damage knows nothing of the formats it is told in.
std::string InputCheck::json(const std::string& name) const
{
    // A whole file needs no catalogue: nothing in it can have lost bytes.
    return whole_ ? checkJson(name) : checkJson(name, &catalogue(), &damage());
}

} // namespace LegoIsland
