#include "pack/Layout.h"

#include "catalogue/MediaChunks.h"
#include "script/Format.h"

#include <algorithm>
#include <limits>

namespace Pack {

using namespace LegoIsland;

namespace {

constexpr int64_t sizeFieldAt = 4;
constexpr int64_t offsetEntriesAt = chunkHeadSize + 4;
constexpr int64_t entrySize = 4;

std::vector<uint8_t> littleWord(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

int64_t endOf(const ChunkBase& chunk)
{
    return int64_t{chunk.offset} + chunk.totalSize;
}

} // namespace

Layout::Layout(const ScriptFile& file, Plan& plan) : file_(file), plan_(plan) {}

int64_t Layout::streamAt(int64_t offset) const
{
    const auto& streams = file_.tree().listMxSt.streams;
    const auto after = std::upper_bound(streams.begin(), streams.end(), offset,
                                        [](int64_t at, const MxStChunk& stream) { return at < stream.offset; });
    if (after == streams.begin()) {
        return -1;
    }
    const auto index = static_cast<int64_t>(after - streams.begin()) - 1;
    return offset < endOf(streams[static_cast<size_t>(index)]) ? index : -1;
}

std::string Layout::placeable(ChunkList chunks) const
{
    const RIFFOMNIChunk& tree = file_.tree();
    const LISTMxStChunk& list = tree.listMxSt;
    const bool listInside = list.listKind == ChunkKind::MxSt && list.offset > 0 &&
                            endOf(list) <= file_.input().size();
    for (const MxChChunk* chunk : chunks) {
        if (chunk->dataSize < mxChHeaderSize) {
            return "a data chunk is shorter than its header";
        }
        const int64_t stream = streamAt(chunk->offset);
        bool inside = listInside && stream >= 0;
        if (inside) {
            const MxStChunk& holder = list.streams[static_cast<size_t>(stream)];
            const LISTMxDaChunk& data = holder.listMxDa;
            inside = data.listKind == ChunkKind::MxDa && data.bodyOffset() <= chunk->offset &&
                     endOf(*chunk) <= endOf(data) && data.offset > holder.offset && endOf(data) <= endOf(holder) &&
                     holder.offset >= list.bodyOffset() && endOf(holder) <= endOf(list);
        }
        if (!inside) {
            return "its data chunks lie outside its stream's data list";
        }
    }
    return {};
}

void Layout::addChunk(Edit& edit, const NewChunk& chunk)
{
    std::vector<uint8_t> head(chunkHeadSize + mxChHeaderSize);
    std::copy(Tag::MxCh.begin(), Tag::MxCh.end(), head.begin());
    const auto dataSize = static_cast<uint32_t>(mxChHeaderSize + chunk.mediaLength);
    const std::vector<uint8_t> size = littleWord(dataSize);
    std::copy(size.begin(), size.end(), head.begin() + tagSize);
    RipUtil::RipInput& input = file_.input();
    input.seekTo(static_cast<uint32_t>(chunk.headerOf->bodyOffset()));
    input.read(mxChHeaderSize, head.data() + chunkHeadSize);
    const auto headLength = static_cast<int64_t>(head.size());
    edit.content.push_back(Piece{-1, headLength, plan_.hold(std::move(head))});
    edit.content.insert(edit.content.end(), chunk.media.begin(), chunk.media.end());
    edit.contentLength += headLength + chunk.mediaLength;
    if (dataSize % 2 != 0) {
        edit.content.push_back(Piece{-1, 1, plan_.hold({0})});
        ++edit.contentLength;
    }
}

void Layout::place(ChunkList chunks, const ObjectFill& fill)
{
    for (size_t k = 0; k < chunks.size(); ++k) {
        const MxChChunk& old = *chunks[k];
        streams_.insert(streamAt(old.offset));
        const ObjectFill::Slot& slot = fill.slots[k];
        if (k + 1 == chunks.size() && !fill.added.empty()) {
            // Added chunks go before the last one: an edit of no input bytes at its head.
            Edit added{old.offset, 0, {}, 0};
            for (const NewChunk& chunk : fill.added) {
                addChunk(added, chunk);
            }
            edits_.push_back(std::move(added));
        }
        if (slot.what == ObjectFill::What::kept) {
            continue;
        }
        Edit edit{old.offset, old.totalSize, {}, 0};
        if (slot.what == ObjectFill::What::rewritten) {
            addChunk(edit, slot.chunk);
        } else {
            dropped_.insert(old.offset);
        }
        edits_.push_back(std::move(edit));
    }
}

uint32_t Layout::wordAt(int64_t at) const
{
    std::array<uint8_t, 4> bytes{};
    RipUtil::RipInput& input = file_.input();
    input.seekTo(at);
    input.read(4, bytes.data());
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

void Layout::patchWord(int64_t at, uint32_t value)
{
    edits_.push_back(Edit{at, entrySize, {Piece{-1, entrySize, plan_.hold(littleWord(value))}}, entrySize});
}

int64_t Layout::shiftOf(int64_t offset) const
{
    int64_t shift = 0;
    for (const Edit& edit : edits_) {
        if (edit.start < offset || (edit.start == offset && edit.length == 0)) {
            shift += edit.contentLength - edit.length;
        }
    }
    return shift;
}

int64_t Layout::growthInside(int64_t offset, int64_t end) const
{
    int64_t growth = 0;
    for (const Edit& edit : edits_) {
        if (edit.start > offset && edit.start < end) {
            growth += edit.contentLength - edit.length;
        }
    }
    return growth;
}

std::vector<int64_t> Layout::chunkHeads() const
{
    const RIFFOMNIChunk& tree = file_.tree();
    std::vector<int64_t> heads{tree.mxHd.offset, tree.mxOf.offset, tree.listMxSt.offset, tree.listMxSt.pad.offset};
    std::vector<const MxObChunk*> objects;
    for (const MxStChunk& stream : tree.listMxSt.streams) {
        heads.insert(heads.end(), {stream.offset, stream.listMxDa.offset, stream.listMxDa.pad.offset});
        for (const MxChChunk& chunk : stream.listMxDa.chunks) {
            if (!dropped_.contains(chunk.offset)) {
                heads.push_back(chunk.offset);
            }
        }
        objects.push_back(&stream.mxOb);
        // Each object's children, without a descent per level.
        while (!objects.empty()) {
            const MxObChunk* object = objects.back();
            objects.pop_back();
            heads.push_back(object->offset);
            if (object->listMxCh.listKind != ChunkKind::none) {
                heads.push_back(object->listMxCh.offset);
            }
            for (const MxObChunk& child : object->listMxCh.children) {
                objects.push_back(&child);
            }
        }
    }
    std::sort(heads.begin(), heads.end());
    heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
    return heads;
}

std::string Layout::finish()
{
    const RIFFOMNIChunk& tree = file_.tree();
    const int64_t inputSize = file_.input().size();
    int64_t growth = 0;
    for (const Edit& edit : edits_) {
        growth += edit.contentLength - edit.length;
    }
    if (inputSize + growth > std::numeric_limits<int32_t>::max()) {
        return "the rebuilt file would pass 2147483647 bytes";
    }
    const MxOfChunk& table = tree.mxOf;
    const bool hasTable = table.kind == ChunkKind::MxOf;
    if (hasTable && growth != 0 && static_cast<int64_t>(table.entries.size()) > table.bodySize() / entrySize - 1) {
        // Entries of an earlier table cannot be told where they lie.
        return "the file has more than one offset table";
    }

    // Sizes and entries are worked out from the chunk edits alone; the
    // patches they give change no length.
    std::vector<std::pair<int64_t, uint32_t>> patches;
    const auto resize = [&](const ChunkBase& chunk, int64_t end) {
        if (const int64_t inside = growthInside(chunk.offset, end); inside != 0) {
            const int64_t at = int64_t{chunk.offset} + sizeFieldAt;
            patches.emplace_back(at, static_cast<uint32_t>(wordAt(at) + static_cast<uint32_t>(inside)));
        }
    };
    if (growth != 0) {
        resize(tree, inputSize);
        resize(tree.listMxSt, endOf(tree.listMxSt));
        for (const int64_t index : streams_) {
            const MxStChunk& stream = tree.listMxSt.streams[static_cast<size_t>(index)];
            resize(stream, endOf(stream));
            resize(stream.listMxDa, endOf(stream.listMxDa));
        }
        if (hasTable) {
            const std::vector<int64_t> heads = chunkHeads();
            for (size_t i = 0; i < table.entries.size(); ++i) {
                const int64_t entry = table.entries[i];
                if (!std::binary_search(heads.begin(), heads.end(), entry)) {
                    continue;
                }
                if (const int64_t shift = shiftOf(entry); shift != 0) {
                    patches.emplace_back(int64_t{table.offset} + offsetEntriesAt + static_cast<int64_t>(i) * entrySize,
                                         static_cast<uint32_t>(entry + shift));
                }
            }
        }
    }
    for (const auto& [at, value] : patches) {
        patchWord(at, value);
    }

    std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
        return a.start != b.start ? a.start < b.start : a.length < b.length;
    });
    int64_t cursor = 0;
    for (const Edit& edit : edits_) {
        if (edit.start > cursor) {
            plan_.pieces.push_back(Piece{cursor, edit.start - cursor, {}});
        }
        plan_.pieces.insert(plan_.pieces.end(), edit.content.begin(), edit.content.end());
        cursor = std::max(cursor, edit.start + edit.length);
    }
    if (inputSize > cursor) {
        plan_.pieces.push_back(Piece{cursor, inputSize - cursor, {}});
    }
    plan_.outputSize = inputSize + growth;
    return {};
}

} // namespace Pack
