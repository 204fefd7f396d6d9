#pragma once

#include "script/Format.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ScriptBuild {

class ScriptBuilder;

// The body of a chunk or list: a callback that writes its content, taking the
// builder or nothing (`[&] { b.mxHd(); }`).
template <typename F>
concept BuilderBody = std::invocable<F&> || std::invocable<F&, ScriptBuilder&>;

// The fields of an "MxHd" chunk (12 bytes of body).
struct HeaderShape {
    uint16_t unk1 = 0;
    uint16_t unk2 = 0;
    uint16_t unk3 = 0;
    uint16_t unk4 = 0;
    uint32_t unk5 = 0;
};

// An "MxOb" chunk. Every field has a default; an object is composite (written
// with a child list instead of a file name and tail) when it has children,
// child content, or `composite` is set.
struct ObjectShape {
    uint16_t typeId = 0;
    std::string typeName;
    uint32_t unk1 = 0;
    std::string name;
    uint32_t objectId = 0;
    uint32_t unk5 = 0;
    uint32_t unk6 = 0;
    uint32_t unk7 = 0;
    uint32_t unk8 = 0;
    std::array<uint8_t, LegoIsland::ObjectRecord::unkBlockSize> unkBlock{};
    // When not given: 0 without an objinf text, else the text's length with its zero byte.
    std::optional<uint16_t> objinfRunlen;
    // Written (with its zero byte) only when the run length is not 0.
    std::string objinf;
    std::string filename;
    std::array<uint32_t, LegoIsland::ObjectRecord::tailWords> unkTail{};

    bool composite = false;
    std::vector<ObjectShape> children;
    // Written into the child list after the children (stray chunks, damage).
    std::function<void(ScriptBuilder&)> childContent;
    std::string childListType{LegoIsland::Tag::MxCh};
    // A child list that starts with "RAND" and these 15 bytes instead of the lead word.
    bool rand = false;
    std::array<uint8_t, LegoIsland::randFieldSize> randBytes{};
    uint32_t leadWord = 0;
};

// An "MxCh" chunk: the 14-byte header (flags, object id, the words at body
// offsets 6 and 10) and the media bytes after it.
struct DataShape {
    uint16_t flags = 0;
    uint32_t objectId = 0;
    uint32_t word6 = 0;
    uint32_t word10 = 0;
    std::vector<uint8_t> payload;
};

// One stream of the usual shape: its object, then a "LIST" "MxDa" of its data chunks.
struct StreamShape {
    ObjectShape object;
    std::vector<DataShape> chunks;
};

// Writes script files (and any other RIFF-style bytes) for the tests, the
// sample tool, the fuzzing corpus and the benchmarks. Chunks are written in
// file order into one growing byte vector; the size of a chunk with a body is
// filled in when its body is done, and an odd-sized body gets its pad byte. Damage goes in as raw bytes, heads with
// any stated size, or patches after the fact.
class ScriptBuilder {
public:
    using Bytes = std::vector<uint8_t>;

    // A chunk whose head is written and whose size is filled in by close().
    struct OpenChunk {
        size_t start;
    };

    // Plain bytes.
    ScriptBuilder& raw(std::span<const uint8_t> bytes);
    ScriptBuilder& raw(std::initializer_list<uint8_t> bytes);
    // The characters of `text`, without a terminator.
    ScriptBuilder& chars(std::string_view text);
    // The characters of `text` and a zero byte.
    ScriptBuilder& text(std::string_view text);
    ScriptBuilder& u8(uint8_t value);
    ScriptBuilder& u16(uint16_t value);
    ScriptBuilder& u32(uint32_t value);
    ScriptBuilder& fill(size_t count, uint8_t value = 0);

    // A head alone: four tag characters and `statedSize`, whatever follows.
    ScriptBuilder& head(std::string_view tag, uint32_t statedSize);
    // A LIST head alone: "LIST", `statedSize` and the list type.
    ScriptBuilder& listHead(std::string_view type, uint32_t statedSize);

    // A chunk with the given data, padded to even.
    ScriptBuilder& chunk(std::string_view tag, std::span<const uint8_t> data);
    ScriptBuilder& chunk(std::string_view tag, std::initializer_list<uint8_t> data);
    // A chunk whose data `body` writes.
    template <BuilderBody Body>
    ScriptBuilder& chunk(std::string_view tag, Body&& body)
    {
        const OpenChunk opened = open(tag);
        run(body);
        return close(opened);
    }
    // A "LIST" of type `type` whose sub-chunks `body` writes.
    template <BuilderBody Body>
    ScriptBuilder& list(std::string_view type, Body&& body)
    {
        const OpenChunk opened = openList(type);
        run(body);
        return close(opened);
    }
    // "RIFF", its size, "OMNI", then what `body` writes.
    template <BuilderBody Body>
    ScriptBuilder& riff(Body&& body)
    {
        const OpenChunk opened = openList(LegoIsland::Tag::OMNI, LegoIsland::Tag::RIFF);
        run(body);
        return close(opened);
    }
    // An "MxSt" chunk whose sub-chunks `body` writes.
    template <BuilderBody Body>
    ScriptBuilder& mxSt(Body&& body)
    {
        return chunk(LegoIsland::Tag::MxSt, body);
    }

    // The same without a callback, for bodies written in a loop.
    OpenChunk open(std::string_view tag);
    OpenChunk openList(std::string_view type, std::string_view tag = LegoIsland::Tag::LIST);
    ScriptBuilder& close(OpenChunk chunk);

    ScriptBuilder& mxHd(const HeaderShape& header = {});
    // An "MxOf" stating `entries.size()` entries (or `reportedEntries`).
    ScriptBuilder& mxOf(const std::vector<uint32_t>& entries);
    ScriptBuilder& mxOf(uint32_t reportedEntries, const std::vector<uint32_t>& entries);
    // An "MxOb" with its whole child tree.
    ScriptBuilder& mxOb(const ObjectShape& object);
    ScriptBuilder& mxCh(const DataShape& data);
    // A "pad " chunk with `dataSize` zero bytes.
    ScriptBuilder& pad(uint32_t dataSize);
    // An "MxSt" with the stream's object and its "LIST" "MxDa".
    ScriptBuilder& stream(const StreamShape& stream);
    // A "LIST" "MxSt" of the given streams.
    ScriptBuilder& streamList(const std::vector<StreamShape>& streams);

    // The file offset the next byte will have.
    int32_t position() const;
    // Stores position() in `where`, for learning where a chunk starts in a chain of calls.
    ScriptBuilder& mark(int32_t& where);
    // Overwrites four bytes at `offset` with `value`, little-endian (a size, a field).
    ScriptBuilder& patchU32(int32_t offset, uint32_t value);
    ScriptBuilder& reserve(size_t totalBytes);

    // The bytes written; every chunk must be closed.
    const Bytes& bytes() const;
    Bytes take();

    // A whole script file: "MxHd", an "MxOf" listing the offset of every stream,
    // and one "LIST" "MxSt" with the streams.
    static Bytes scriptFile(const std::vector<StreamShape>& streams, const HeaderShape& header = {});

private:
    template <typename Body>
    void run(Body& body)
    {
        if constexpr (std::invocable<Body&, ScriptBuilder&>) {
            body(*this);
        } else {
            body();
        }
    }

    Bytes bytes_;
    int openChunks_ = 0;
};

} // namespace ScriptBuild
