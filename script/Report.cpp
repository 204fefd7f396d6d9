#include "script/Report.h"

#include "files/OutputFile.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace LegoIsland {

namespace {

// The report is built in memory in pieces of about this size and handed on to
// the file, so a file of a million data chunks needs neither one huge text
// nor a write per line.
constexpr size_t flushSize = 1 << 16;

void startLine(std::string& out, int tabs, std::string_view label)
{
    out.append(static_cast<size_t>(tabs), '\t');
    out.append(label);
}

void label(std::string& out, int tabs, std::string_view text)
{
    startLine(out, tabs, text);
    out.push_back('\n');
}

template <typename Number>
void appendNumber(std::string& out, Number value)
{
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

template <typename Number>
void number(std::string& out, int tabs, std::string_view text, Number value)
{
    startLine(out, tabs, text);
    appendNumber(out, value);
    out.push_back('\n');
}

// Addresses, lengths and counts read as unsigned: a fresh record's -1 shows as 4294967295.
void unsignedLine(std::string& out, int tabs, std::string_view text, int32_t value)
{
    number(out, tabs, text, static_cast<uint32_t>(value));
}

void countLine(std::string& out, int tabs, std::string_view text, size_t count)
{
    number(out, tabs, text, static_cast<uint32_t>(count));
}

void signedLine(std::string& out, int tabs, std::string_view text, int32_t value)
{
    number(out, tabs, text, value);
}

void textLine(std::string& out, int tabs, std::string_view text, const std::string& value)
{
    startLine(out, tabs, text);
    out.append(value);
    out.push_back('\n');
}

void placeLines(std::string& out, int tabs, const ChunkBase& chunk)
{
    unsignedLine(out, tabs, "Address: ", chunk.offset);
    unsignedLine(out, tabs, "Length: ", chunk.bodySize());
}

void objectLines(std::string& out, const MxObChunk& object)
{
    label(out, 3, "MxOb");
    placeLines(out, 4, object);
    signedLine(out, 4, "Type ID: ", object.typeId);
    textLine(out, 4, "Type: ", object.typeName);
    signedLine(out, 4, "unk1: ", object.unk1);
    textLine(out, 4, "Name: ", object.name);
    signedLine(out, 4, "Obj ID: ", object.objectId);
    signedLine(out, 4, "unk5: ", object.unk5);
    signedLine(out, 4, "unk6: ", object.unk6);
    signedLine(out, 4, "unk7: ", object.unk7);
    signedLine(out, 4, "unk8: ", object.unk8);
    signedLine(out, 4, "objinf_runlen: ", object.objinfRunlen);
    textLine(out, 4, "objinf: ", object.objinf);
    textLine(out, 4, "filename: ", object.filename);
}

bool hasChildList(const MxObChunk& object)
{
    return object.listMxCh.listKind == ChunkKind::MxCh;
}

void entryListLine(std::string& out, std::string_view which, const LISTMxChChunk& list)
{
    out.append("!!!=== ");
    out.append(which);
    out.append(" ENTRY LIST (");
    appendNumber(out, static_cast<uint32_t>(list.children.size()));
    out.append(" ENTRIES) ===!!!\n");
}

// The list lines and the START line of a composite object.
void childListStart(std::string& out, const LISTMxChChunk& list)
{
    label(out, 4, "LISTMxCh");
    placeLines(out, 5, list);
    countLine(out, 5, "Entries: ", list.children.size());
    entryListLine(out, "START", list);
}

void fileLines(std::string& out, const RIFFOMNIChunk& file)
{
    unsignedLine(out, 0, "RIFF/OMNI: length ", file.bodySize());
    label(out, 1, "MxHd");
    placeLines(out, 2, file.mxHd);
    signedLine(out, 2, "unk1: ", file.mxHd.unk1);
    signedLine(out, 2, "unk2: ", file.mxHd.unk2);
    signedLine(out, 2, "unk3: ", file.mxHd.unk3);
    signedLine(out, 2, "unk4: ", file.mxHd.unk4);
    signedLine(out, 2, "unk5: ", file.mxHd.unk5);
    label(out, 1, "MxOf");
    placeLines(out, 2, file.mxOf);
    unsignedLine(out, 2, "Reported entries: ", file.mxOf.reportedEntries);
    countLine(out, 2, "Actual entries: ", file.mxOf.entries.size());
    label(out, 1, "LIST/MxSt");
    placeLines(out, 2, file.listMxSt);
    countLine(out, 2, "Entries: ", file.listMxSt.streams.size());
}

// The lines of an object tree; `flush` is called after each object's lines.
template <typename Flush>
void objectTreeLines(const MxObChunk& object, std::string& out, Flush flush)
{
    // Walked with an explicit stack: the depth of an object tree is the file's
    // business, the depth of this program's stack is not.
    struct Level {
        const MxObChunk* object;
        size_t nextChild;
    };
    std::vector<Level> open;
    objectLines(out, object);
    if (hasChildList(object)) {
        childListStart(out, object.listMxCh);
        open.push_back({&object, 0});
    }
    while (!open.empty()) {
        const LISTMxChChunk& list = open.back().object->listMxCh;
        if (open.back().nextChild == list.children.size()) {
            entryListLine(out, "END", list);
            open.pop_back();
            continue;
        }
        const MxObChunk& child = list.children[open.back().nextChild++];
        flush();
        objectLines(out, child);
        if (hasChildList(child)) {
            childListStart(out, child.listMxCh);
            open.push_back({&child, 0});
        }
    }
}

// Lines of one stream. `flush` hands full pieces of the text to the file, so
// a stream of a million data chunks never needs its whole text in memory.
template <typename Flush>
void streamLines(std::string& out, const MxStChunk& stream, size_t index, Flush flush)
{
    signedLine(out, 2, "MxSt ", static_cast<int32_t>(index));
    placeLines(out, 3, stream);
    if (stream.mxOb.kind == ChunkKind::MxOb) {
        objectTreeLines(stream.mxOb, out, flush);
    }
    const LISTMxDaChunk& data = stream.listMxDa;
    if (data.listKind != ChunkKind::MxDa) {
        return;
    }
    label(out, 3, "LISTMxDa");
    placeLines(out, 4, data);
    countLine(out, 4, "Entries: ", data.chunks.size());
    for (size_t j = 0; j < data.chunks.size(); ++j) {
        const MxChChunk& chunk = data.chunks[j];
        signedLine(out, 4, "MxCh ", static_cast<int32_t>(j));
        placeLines(out, 5, chunk);
        signedLine(out, 5, "unk1: ", chunk.flags);
        signedLine(out, 5, "Obj ID: ", chunk.objectId);
        flush();
    }
}

} // namespace

void writeObjectReport(const MxObChunk& object, std::string& out)
{
    objectTreeLines(object, out, [] {});
}

bool writeReport(const RIFFOMNIChunk& file, RipUtil::OutputFile output)
{
    if (output.isOpen()) {
        std::string text;
        text.reserve(2 * flushSize);
        auto flush = [&] {
            if (text.size() >= flushSize) {
                output.write(text.data(), text.size());
                text.clear();
            }
        };
        fileLines(text, file);
        const auto& streams = file.listMxSt.streams;
        for (size_t i = 0; i < streams.size(); ++i) {
            streamLines(text, streams[i], i, flush);
            flush();
        }
        output.write(text.data(), text.size());
    }
    return output.close();
}

} // namespace LegoIsland
