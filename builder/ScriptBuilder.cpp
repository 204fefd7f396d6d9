/*
 * Appends RIFF-style chunks to one growing byte vector and nests them by remembering offsets. A
 * chunk with a body starts in open, which writes a head with size 0, and ends in close, which
 * measures what was appended since, patches the size in and evens the length. The vector and a
 * count of open chunks are the shared state: inner chunks must be closed before outer ones, and
 * bytes and take assert that none is left open. scriptFile runs the whole sequence and patches
 * each stream's offset into a table written earlier.
 */
#include "builder/ScriptBuilder.h"

#include "script/Format.h"

#include <cassert>
#include <limits>

namespace ScriptBuild {

namespace Tag = LegoIsland::Tag;

namespace {

constexpr auto headSize = static_cast<size_t>(LegoIsland::chunkHeadSize);

} // namespace

// The span must not point into this builder's own bytes, because a vector cannot insert a range of
// itself.
ScriptBuilder& ScriptBuilder::raw(std::span<const uint8_t> bytes)
{
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ScriptBuilder& ScriptBuilder::raw(std::initializer_list<uint8_t> bytes)
{
    return raw(std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

ScriptBuilder& ScriptBuilder::chars(std::string_view text)
{
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

ScriptBuilder& ScriptBuilder::text(std::string_view text)
{
    return chars(text).u8(0);
}

ScriptBuilder& ScriptBuilder::u8(uint8_t value)
{
    bytes_.push_back(value);
    return *this;
}

// Low byte first: 0x1234 goes out as 34 12.
ScriptBuilder& ScriptBuilder::u16(uint16_t value)
{
    bytes_.push_back(static_cast<uint8_t>(value));
    bytes_.push_back(static_cast<uint8_t>(value >> 8));
    return *this;
}

ScriptBuilder& ScriptBuilder::u32(uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_.push_back(static_cast<uint8_t>(value >> shift));
    }
    return *this;
}

ScriptBuilder& ScriptBuilder::fill(size_t count, uint8_t value)
{
    bytes_.insert(bytes_.end(), count, value);
    return *this;
}

// Nothing is counted as open here, so no close() belongs to it and the stated size stays as given,
// right or wrong.
ScriptBuilder& ScriptBuilder::head(std::string_view tag, uint32_t statedSize)
{
    assert(tag.size() == Tag::RIFF.size());
    return chars(tag).u32(statedSize);
}

ScriptBuilder& ScriptBuilder::listHead(std::string_view type, uint32_t statedSize)
{
    assert(type.size() == Tag::RIFF.size());
    return head(Tag::LIST, statedSize).chars(type);
}

ScriptBuilder& ScriptBuilder::chunk(std::string_view tag, std::span<const uint8_t> data)
{
    const OpenChunk opened = open(tag);
    raw(data);
    return close(opened);
}

ScriptBuilder& ScriptBuilder::chunk(std::string_view tag, std::initializer_list<uint8_t> data)
{
    return chunk(tag, std::span<const uint8_t>(data.begin(), data.size()));
}

ScriptBuilder::OpenChunk ScriptBuilder::open(std::string_view tag)
{
    // An offset rather than a pointer, since appending may move the vector's storage.
    const OpenChunk opened{bytes_.size()};
    head(tag, 0);
    ++openChunks_;
    return opened;
}

ScriptBuilder::OpenChunk ScriptBuilder::openList(std::string_view type, std::string_view tag)
{
    assert(type.size() == Tag::RIFF.size());
    const OpenChunk opened = open(tag);
    // The type is written after the head, so close() counts its four characters as data.
    chars(type);
    return opened;
}

// The size runs from the end of the chunk's head to the current end of the bytes. A chunk opened
// at 12 with 3 data bytes ends at 23, so 23 - 12 - 8 = 3 is written at offset 16 and one zero byte
// moves the end to 24.
ScriptBuilder& ScriptBuilder::close(OpenChunk chunk)
{
    assert(openChunks_ > 0 && chunk.start + headSize <= bytes_.size());
    --openChunks_;
    const size_t dataSize = bytes_.size() - chunk.start - headSize;
    patchU32(static_cast<int32_t>(chunk.start + 4), static_cast<uint32_t>(dataSize));
    // The pad byte comes after the size was taken, so this chunk does not count it, but a chunk
    // around it does.
    if (dataSize % 2 != 0) {
        u8(0);
    }
    return *this;
}

ScriptBuilder& ScriptBuilder::mxHd(const HeaderShape& header)
{
    return chunk(Tag::MxHd, [&] { u16(header.unk1).u16(header.unk2).u16(header.unk3).u16(header.unk4).u32(header.unk5); });
}

ScriptBuilder& ScriptBuilder::mxOf(const std::vector<uint32_t>& entries)
{
    return mxOf(static_cast<uint32_t>(entries.size()), entries);
}

ScriptBuilder& ScriptBuilder::mxOf(uint32_t reportedEntries, const std::vector<uint32_t>& entries)
{
    // The stated count fills only the first word. The entries decide how many words follow, so the
    // two may disagree on purpose.
    return chunk(Tag::MxOf, [&] {
        u32(reportedEntries);
        for (const uint32_t entry : entries) {
            u32(entry);
        }
    });
}

ScriptBuilder& ScriptBuilder::mxOb(const ObjectShape& object)
{
    const OpenChunk opened = open(Tag::MxOb);
    // The widths written below are the layout's.
    using namespace LegoIsland::ObjectRecord;
    static_assert(typeIdSize == sizeof(object.typeId) && unk1Size == sizeof(object.unk1) &&
                  wordSize == sizeof(object.objectId) && objinfRunlenSize == sizeof(uint16_t));
    u16(object.typeId).text(object.typeName).u32(object.unk1).text(object.name);
    u32(object.objectId).u32(object.unk5).u32(object.unk6).u32(object.unk7).u32(object.unk8);
    raw(object.unkBlock);
    const auto defaultRunlen = static_cast<uint16_t>(object.objinf.empty() ? 0 : object.objinf.size() + 1);
    // A given run length wins over the text's own: with "abc" the default is 4, a given 9 states 9
    // but still writes 4 bytes, and a given 0 leaves the text out.
    const uint16_t runlen = object.objinfRunlen.value_or(defaultRunlen);
    u16(runlen);
    if (runlen != 0) {
        text(object.objinf);
    }
    if (object.composite || !object.children.empty() || object.childContent) {
        const OpenChunk childList = openList(object.childListType);
        if (object.rand) {
            chars(Tag::RAND).raw(object.randBytes);
        } else {
            u32(object.leadWord);
        }
        for (const ObjectShape& child : object.children) {
            // Each child is a complete chunk, closed and padded before the next one starts, which
            // keeps the sizes right at any depth.
            mxOb(child);
        }
        if (object.childContent) {
            object.childContent(*this);
        }
        // The list has to end before the object does, as the object's size covers it.
        close(childList);
    } else {
        text(object.filename);
        for (const uint32_t word : object.unkTail) {
            u32(word);
        }
    }
    return close(opened);
}

ScriptBuilder& ScriptBuilder::mxCh(const DataShape& data)
{
    return chunk(Tag::MxCh, [&] {
        // The header's fields follow each other with nothing between them.
        using namespace LegoIsland::MxChHeader;
        static_assert(objectIdAt == flagsAt + 2 && word6At == objectIdAt + 4 && word10At == word6At + 4);
        u16(data.flags).u32(data.objectId).u32(data.word6).u32(data.word10);
        // The 14 header bytes are even, so the payload alone decides the padding: 13 bytes give a
        // stated size of 27 and 28 bytes after the head.
        raw(data.payload);
    });
}

ScriptBuilder& ScriptBuilder::pad(uint32_t dataSize)
{
    return chunk(Tag::pad, [&] { fill(dataSize); });
}

// The data chunks keep the object ids they were given; none is taken from the stream's object.
ScriptBuilder& ScriptBuilder::stream(const StreamShape& stream)
{
    return mxSt([&] {
        mxOb(stream.object);
        list(Tag::MxDa, [&] {
            for (const DataShape& data : stream.chunks) {
                mxCh(data);
            }
        });
    });
}

ScriptBuilder& ScriptBuilder::streamList(const std::vector<StreamShape>& streams)
{
    return list(Tag::MxSt, [&] {
        for (const StreamShape& one : streams) {
            stream(one);
        }
    });
}

int32_t ScriptBuilder::position() const
{
    // Offsets are signed 32-bit here and in patchU32, so the bytes must not outgrow that range.
    assert(bytes_.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(bytes_.size());
}

ScriptBuilder& ScriptBuilder::mark(int32_t& where)
{
    where = position();
    return *this;
}

// Works in place and never lengthens the bytes, so all four must have been written before.
ScriptBuilder& ScriptBuilder::patchU32(int32_t offset, uint32_t value)
{
    assert(offset >= 0 && static_cast<size_t>(offset) + 4 <= bytes_.size());
    for (int i = 0; i < 4; ++i) {
        bytes_[static_cast<size_t>(offset) + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
    return *this;
}

ScriptBuilder& ScriptBuilder::reserve(size_t totalBytes)
{
    bytes_.reserve(totalBytes);
    return *this;
}

const ScriptBuilder::Bytes& ScriptBuilder::bytes() const
{
    assert(openChunks_ == 0);
    return bytes_;
}

ScriptBuilder::Bytes ScriptBuilder::take()
{
    assert(openChunks_ == 0);
    return std::move(bytes_);
}

ScriptBuilder::Bytes ScriptBuilder::scriptFile(const std::vector<StreamShape>& streams, const HeaderShape& header)
{
    ScriptBuilder b;
    b.riff([&] {
        b.mxHd(header);
        // The table's entries are the streams' offsets, known only once they are written.
        const int32_t table = b.position() + static_cast<int32_t>(headSize) + 4;
        // Zeros hold the table's room, because adding entries later would shift every offset after
        // them. With one stream the "MxOf" starts at 32, its table at 32 + 8 + 4 = 44, and the
        // stream at 60.
        b.mxOf(std::vector<uint32_t>(streams.size(), 0));
        b.list(Tag::MxSt, [&] {
            for (size_t i = 0; i < streams.size(); ++i) {
                // Taken before the stream is written, so the entry points at the head of its
                // "MxSt".
                b.patchU32(table + 4 * static_cast<int32_t>(i), static_cast<uint32_t>(b.position()));
                b.stream(streams[i]);
            }
        });
    });
    return b.take();
}

} // namespace ScriptBuild
