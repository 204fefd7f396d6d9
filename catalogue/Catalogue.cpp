#include "catalogue/Catalogue.h"

#include "files/Bytes.h"
#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "catalogue/Selection.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>
#include <utility>

namespace LegoIsland {

namespace {

bool mediaHoldsTag(RipUtil::RipInput& input, const MxChChunk& chunk, int32_t mediaOffset, std::string_view tag)
{
    seekIntoMedia(input, chunk, mediaOffset);
    char found[tagSize];
    input.read(tagSize, found);
    return RipUtil::tagEquals(found, tag.data());
}

// The kind of an object of type `typeId` whose data chunks are `chunks`
// (possibly none), by the rows of the kinds in their order.
MediaKind mediaKindOf(RipUtil::RipInput& input, int32_t typeId, const ChunkList& chunks)
{
    for (const MediaKindInfo& info : mediaKinds()) {
        if (static_cast<int32_t>(info.type) != typeId) {
            continue;
        }
        if (info.type == ObjectType::movingPicture && chunks.empty()) {
            return MediaKind::unhandled;
        }
        if (info.signature.empty() || mediaHoldsTag(input, *chunks.front(), info.signatureAt, info.signature)) {
            return info.kind;
        }
    }
    return MediaKind::unhandled;
}

constexpr char hexDigits[] = "0123456789abcdef";

void appendHex(std::string& text, uint8_t byte)
{
    text += hexDigits[byte >> 4];
    text += hexDigits[byte & 0xF];
}

// One line of the listing, cell by cell.
// The last cell, without a heading, marks an object that is not complete.
using ListingRow = std::array<std::string, 7>;
// Numbers stand right-aligned under their heading, texts left-aligned.
constexpr std::array<bool, 7> alignedRight{false, false, true, true, false, false, false};

void appendRow(std::string& text, const ListingRow& row, const std::array<size_t, 7>& widths)
{
    // Trailing empty cells add nothing, not even the blanks before them.
    size_t cells = row.size();
    while (cells > 1 && row[cells - 1].empty()) {
        --cells;
    }
    for (size_t cell = 0; cell < cells; ++cell) {
        if (cell > 0) {
            text += "  ";
        }
        const size_t padding = widths[cell] - row[cell].size();
        if (alignedRight[cell]) {
            text.append(padding, ' ');
        }
        text += row[cell];
        if (!alignedRight[cell] && cell + 1 < cells) {
            text.append(padding, ' ');
        }
    }
    text += '\n';
}

} // namespace

std::string kindText(MediaKind kind, int32_t typeId)
{
    if (const MediaKindInfo* info = mediaKindInfo(kind)) {
        return std::string(info->text);
    }
    return kind == MediaKind::noObject ? "no object" : "type " + RipUtil::intToText(typeId);
}

std::string kindWord(MediaKind kind, int32_t typeId)
{
    if (const MediaKindInfo* info = mediaKindInfo(kind)) {
        return std::string(info->word);
    }
    if (kind == MediaKind::noObject) {
        return "orphan";
    }
    return typeId == static_cast<int32_t>(ObjectType::composite) ? "composite" : "type-" + RipUtil::intToText(typeId);
}

bool holdsMedia(int32_t typeId)
{
    switch (static_cast<ObjectType>(typeId)) {
    case ObjectType::sound:
    case ObjectType::stillImage:
    case ObjectType::movingPicture:
        return true;
    default:
        return false;
    }
}

std::string kindName(MediaKind kind, int32_t typeId, RipUtil::MessageStyle style)
{
    return style == RipUtil::MessageStyle::explained ? kindWord(kind, typeId) : kindText(kind, typeId);
}

int64_t mediaBytesPresent(const RipUtil::RipInput& input, const ChunkList& chunks)
{
    int64_t total = 0;
    for (const MxChChunk* chunk : chunks) {
        total += mediaRun(input, *chunk).length;
    }
    return total;
}

Catalogue::Catalogue(const LISTMxStChunk& streams, RipUtil::RipInput& input, RipUtil::MessageStyle words)
    : words_(words)
{
    // Objects in file order, each before its children, without recursion:
    // child lists nest as deep as the file makes them.
    struct Pending {
        const MxObChunk* record;
        int32_t depth;
        size_t parent;
    };
    std::vector<Pending> pending;
    for (size_t s = 0; s < streams.streams.size(); ++s) {
        const MxStChunk& stream = streams.streams[s];
        if (stream.mxOb.kind != ChunkKind::MxOb) {
            continue;
        }
        pending.push_back({&stream.mxOb, 0, none});
        while (!pending.empty()) {
            const Pending current = pending.back();
            pending.pop_back();
            const size_t index = objects_.size();
            objects_.emplace_back();
            objects_.back().record = current.record;
            objects_.back().depth = current.depth;
            objects_.back().parent = current.parent;
            objects_.back().stream = s;
            const auto& children = current.record->listMxCh.children;
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                pending.push_back({&*child, current.depth + 1, index});
            }
        }
    }

    // The data chunks grouped by id in ascending order, each group in file
    // order: one array of the whole file's chunks, filled group by group after
    // counting them, so a million chunks cost a million pointers and no
    // sorting of them.
    std::vector<int32_t> ids;
    for (const MxStChunk& stream : streams.streams) {
        for (const MxChChunk& chunk : stream.listMxDa.chunks) {
            ids.push_back(chunk.objectId);
        }
    }
    std::sort(ids.begin(), ids.end());
    std::vector<size_t> starts;
    for (size_t at = 0; at < ids.size(); ++at) {
        if (at == 0 || ids[at] != ids[at - 1]) {
            groups_.emplace_back();
            groups_.back().id = ids[at];
            starts.push_back(at);
        }
    }
    std::vector<size_t> filled = starts;
    chunks_.resize(ids.size());
    size_t group = 0;
    for (const MxStChunk& stream : streams.streams) {
        for (const MxChChunk& chunk : stream.listMxDa.chunks) {
            // Chunks of one object usually follow each other.
            if (groups_[group].id != chunk.objectId) {
                group = static_cast<size_t>(
                    std::lower_bound(groups_.begin(), groups_.end(), chunk.objectId,
                                     [](const Group& g, int32_t id) { return g.id < id; }) -
                    groups_.begin());
            }
            chunks_[filled[group]++] = &chunk;
        }
    }
    for (size_t g = 0; g < groups_.size(); ++g) {
        groups_[g].chunks = ChunkList(chunks_.data() + starts[g], filled[g] - starts[g]);
    }

    // Each group goes to the last object of its id in the walk: sorted
    // stably, that object ends its id's run.
    std::vector<std::pair<int32_t, size_t>> byId;
    byId.reserve(objects_.size());
    for (size_t index = 0; index < objects_.size(); ++index) {
        byId.emplace_back(objects_[index].record->objectId, index);
    }
    std::stable_sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t g = 0; g < groups_.size(); ++g) {
        const auto after = std::upper_bound(byId.begin(), byId.end(), groups_[g].id,
                                            [](int32_t id, const auto& entry) { return id < entry.first; });
        if (after != byId.begin() && std::prev(after)->first == groups_[g].id) {
            groups_[g].object = std::prev(after)->second;
            objects_[groups_[g].object].group = g;
        }
    }

    for (Object& object : objects_) {
        object.kind = mediaKindOf(input, object.record->typeId,
                                  object.group != none ? groups_[object.group].chunks : ChunkList());
    }
    for (Group& group : groups_) {
        group.kind = group.object != none ? objects_[group.object].kind : MediaKind::noObject;
    }
}

void Catalogue::select(const Selection& selection)
{
    const bool everything = selection.takesEverything();
    // Parents come before their children, so a parent's mark is known.
    for (Object& object : objects_) {
        object.selected = everything || selection.namesId(object.record->objectId) ||
                          selection.matchesName(object.record->name) ||
                          (object.parent != none && objects_[object.parent].selected);
    }
    for (Group& group : groups_) {
        group.selected =
            group.object != none ? objects_[group.object].selected : everything || selection.namesId(group.id);
    }
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char character : bytes) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x80) {
            text += character;
        } else {
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string hexText(std::span<const uint8_t> bytes)
{
    std::string text;
    text.reserve(2 * bytes.size());
    for (const uint8_t byte : bytes) {
        appendHex(text, byte);
    }
    return text;
}

void printListing(std::ostream& out, const RipUtil::RipInput& input, const Catalogue& catalogue,
                  std::span<const std::string_view> marks)
{
    // Rows are made twice, once for the column widths and once to print
    // them, rather than held: a file of a hundred thousand objects would
    // otherwise hold six texts for each.
    const auto forEachRow = [&](auto visit) {
        visit(ListingRow{"ID", "KIND", "CHUNKS", "BYTES", "NAME", "FILE", {}});
        const auto& groups = catalogue.groups();
        const auto& objects = catalogue.objects();
        for (size_t index = 0; index < objects.size(); ++index) {
            const Catalogue::Object& object = objects[index];
            if (!object.selected) {
                continue;
            }
            const MxObChunk& record = *object.record;
            const ChunkList chunks = object.group != Catalogue::none ? groups[object.group].chunks : ChunkList();
            visit(ListingRow{std::string(2 * static_cast<size_t>(object.depth), ' ') +
                                 RipUtil::intToText(record.objectId),
                             kindText(object.kind, record.typeId),
                             std::to_string(chunks.size()), std::to_string(mediaBytesPresent(input, chunks)),
                             RipUtil::printableText(record.name), RipUtil::printableText(record.filename),
                             index < marks.size() ? std::string(marks[index]) : std::string()});
        }
        for (const Catalogue::Group& group : groups) {
            if (group.object == Catalogue::none && group.selected) {
                visit(ListingRow{RipUtil::intToText(group.id), kindText(group.kind, 0),
                                 std::to_string(group.chunks.size()),
                                 std::to_string(mediaBytesPresent(input, group.chunks)), {}, {}, {}});
            }
        }
    };

    std::array<size_t, 7> widths{};
    forEachRow([&](const ListingRow& row) {
        for (size_t cell = 0; cell < row.size(); ++cell) {
            widths[cell] = std::max(widths[cell], row[cell].size());
        }
    });
    std::string text;
    forEachRow([&](const ListingRow& row) {
        appendRow(text, row, widths);
        if (text.size() >= (1u << 16)) {
            out << text;
            text.clear();
        }
    });
    out << text;
}

} // namespace LegoIsland
