#include "pack/Diff.h"

#include "catalogue/MediaChunks.h"
#include "media/Sha256.h"

#include <map>

namespace Pack {

using namespace LegoIsland;

std::string_view changeWord(Change change)
{
    switch (change) {
    case Change::added:
        return "added";
    case Change::removed:
        return "removed";
    case Change::changed:
        break;
    }
    return "changed";
}

namespace {

struct Entry {
    const MxObChunk* record = nullptr;
    ObjectSide side;
};

ObjectSide sideOf(RipUtil::RipInput& input, ChunkList chunks, const MxObChunk* record, MediaKind kind)
{
    ObjectSide side;
    side.kind = kind;
    if (record != nullptr) {
        side.name = record->name;
        side.typeId = record->typeId;
    }
    side.chunks = static_cast<int64_t>(chunks.size());
    Writers::Sha256 hash;
    for (const MxChChunk* chunk : chunks) {
        const std::span<const uint8_t> media = readMedia(input, *chunk);
        side.mediaBytes += static_cast<int64_t>(media.size());
        hash.add(media);
    }
    side.sha256 = hash.digest();
    return side;
}

std::map<int32_t, Entry> entriesOf(const ScriptFile& file)
{
    std::map<int32_t, Entry> entries;
    if (file.state() == InputState::notScript) {
        return entries;
    }
    const Catalogue& catalogue = file.catalogue();
    for (const Catalogue::Object& object : catalogue.objects()) {
        const int32_t id = object.record->objectId;
        if (file.object(id) == &object) {
            entries[id] = {object.record, sideOf(file.input(), file.chunksOf(object), object.record, object.kind)};
        }
    }
    for (const Catalogue::Group& group : catalogue.groups()) {
        if (group.object == Catalogue::none) {
            entries[group.id] = {nullptr, sideOf(file.input(), group.chunks, nullptr, MediaKind::noObject)};
        }
    }
    return entries;
}

std::vector<int32_t> childIds(const MxObChunk& record)
{
    std::vector<int32_t> ids;
    for (const MxObChunk& child : record.listMxCh.children) {
        ids.push_back(child.objectId);
    }
    return ids;
}

std::vector<std::string_view> recordFields(const MxObChunk* a, const MxObChunk* b)
{
    if (a == nullptr || b == nullptr) {
        return a == b ? std::vector<std::string_view>{} : std::vector<std::string_view>{"record"};
    }
    std::vector<std::string_view> fields;
    const auto compare = [&](bool same, std::string_view field) {
        if (!same) {
            fields.push_back(field);
        }
    };
    compare(a->typeId == b->typeId, "type");
    compare(a->typeName == b->typeName, "typeName");
    compare(a->unk1 == b->unk1, "unk1");
    compare(a->name == b->name, "name");
    compare(a->unk5 == b->unk5, "unk5");
    compare(a->unk6 == b->unk6, "unk6");
    compare(a->unk7 == b->unk7, "unk7");
    compare(a->unk8 == b->unk8, "unk8");
    compare(a->unkBlock == b->unkBlock, "unkBlock");
    compare(a->objinfRunlen == b->objinfRunlen, "objinfRunlen");
    compare(a->objinf == b->objinf, "objinf");
    compare(a->filename == b->filename, "filename");
    compare(a->unkTail == b->unkTail, "unkTail");
    compare(childIds(*a) == childIds(*b), "children");
    return fields;
}

} // namespace

std::vector<ObjectDifference> diffScripts(const ScriptFile& before, const ScriptFile& after)
{
    const std::map<int32_t, Entry> was = entriesOf(before);
    const std::map<int32_t, Entry> is = entriesOf(after);
    std::vector<ObjectDifference> differences;
    auto a = was.begin();
    auto b = is.begin();
    while (a != was.end() || b != is.end()) {
        ObjectDifference difference;
        if (b == is.end() || (a != was.end() && a->first < b->first)) {
            difference = {a->first, Change::removed, false, {}, a->second.side, std::nullopt};
            ++a;
        } else if (a == was.end() || b->first < a->first) {
            difference = {b->first, Change::added, false, {}, std::nullopt, b->second.side};
            ++b;
        } else {
            difference = {a->first, Change::changed, a->second.side.sha256 != b->second.side.sha256,
                          recordFields(a->second.record, b->second.record), a->second.side, b->second.side};
            ++a;
            ++b;
            if (!difference.mediaChanged && difference.recordFields.empty()) {
                continue;
            }
        }
        differences.push_back(std::move(difference));
    }
    return differences;
}

} // namespace Pack
