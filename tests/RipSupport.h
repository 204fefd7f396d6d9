#pragma once

// Shared steps of the extraction tests: a script file made with the builder is
// ripped by the whole program into a fresh folder, whose files are then read.

#include "builder/ByteHelpers.h"
#include "builder/MediaPayloads.h"
#include "builder/ScriptBuilder.h"
#include "script/Format.h"
#include "tests/TestSupport.h"

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace RipSupport {

using LegoIsland::ObjectType;
using LegoIsland::typeCode;

using TestSupport::Bytes;
using ScriptBuild::DataShape;
using ScriptBuild::ObjectShape;
using ScriptBuild::StreamShape;
using ScriptBuild::countingBytes;
using ScriptBuild::joinBytes;

// One run of the program on a script file, with its output folder.
struct Ripped {
    TestSupport::TempDir dir;
    TestSupport::RunResult result;

    // Path of the output with this suffix after the output base.
    std::string path(const std::string& suffix) const { return dir.file("out" + suffix); }
    Bytes read(const std::string& suffix) const { return TestSupport::readFile(path(suffix)); }
    bool has(const std::string& suffix) const { return TestSupport::fileExists(path(suffix)); }
    // Suffixes of every file written, sorted; the log is left out.
    std::vector<std::string> outputs() const
    {
        std::vector<std::string> found;
        for (const std::string& name : dir.names()) {
            if (name != "in.si" && name != "out-log.txt") {
                found.push_back(name.substr(3));
            }
        }
        return found;
    }
};

// Rips `file` as in.si with output base "out" in a fresh folder and `options`
// after the output option.
inline std::unique_ptr<Ripped> rip(const Bytes& file, const std::vector<std::string>& options = {})
{
    auto ripped = std::make_unique<Ripped>();
    const std::string input = ripped->dir.write("in.si", file);
    std::vector<std::string> args{input, "-o", ripped->dir.file("out")};
    args.insert(args.end(), options.begin(), options.end());
    ripped->result = TestSupport::runTarnex(args);
    return ripped;
}

// A file of these streams (no offset table); `streamAt` receives the offset
// of each "MxSt", whose object record starts 8 bytes further on.
inline Bytes fileOf(const std::vector<StreamShape>& streams, std::vector<int32_t>* streamAt = nullptr)
{
    ScriptBuild::ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.list(LegoIsland::Tag::MxSt, [&] {
            for (const StreamShape& stream : streams) {
                int32_t at = 0;
                b.mark(at).stream(stream);
                if (streamAt != nullptr) {
                    streamAt->push_back(at);
                }
            }
        });
    });
    return b.take();
}

// The console text without its last line, the time taken.
inline std::string withoutElapsed(const std::string& console)
{
    return std::regex_replace(console, std::regex("Time elapsed: [^\n]*\n"), "");
}

// Data chunks carrying these media payloads for one object.
inline std::vector<DataShape> dataChunks(uint32_t objectId, const std::vector<Bytes>& payloads)
{
    std::vector<DataShape> chunks;
    for (const Bytes& payload : payloads) {
        chunks.push_back(DataShape{.objectId = objectId, .payload = payload});
    }
    return chunks;
}

// A leaf object (one with a stored file name and no children).
inline ObjectShape leafObject(ObjectType type, uint32_t objectId, const std::string& name,
                              const std::string& filename = "f")
{
    return ObjectShape{.typeId = typeCode(type), .name = name, .objectId = objectId, .filename = filename};
}

// A stream of `object` with data chunks of its id carrying `payloads`.
inline StreamShape streamOf(const ObjectShape& object, const std::vector<Bytes>& payloads)
{
    return StreamShape{object, dataChunks(object.objectId, payloads)};
}

// A leaf object of a type with its data chunks, as one stream. The code may
// be one the format does not know.
inline StreamShape objectStream(uint16_t typeId, uint32_t objectId, const std::vector<Bytes>& payloads)
{
    return StreamShape{ObjectShape{.typeId = typeId, .name = "object", .objectId = objectId, .filename = "x"},
                      dataChunks(objectId, payloads)};
}

inline StreamShape objectStream(ObjectType type, uint32_t objectId, const std::vector<Bytes>& payloads)
{
    return objectStream(typeCode(type), objectId, payloads);
}

// The media of a Smacker video: its signature, then any bytes.
inline Bytes smackerPayload(size_t length, uint8_t first = 0)
{
    Bytes bytes = ScriptBuild::countingBytes(std::max<size_t>(length, LegoIsland::tagSize), first);
    ScriptBuild::putTag(bytes, LegoIsland::Smacker::signatureAt, LegoIsland::Tag::SMK2);
    return bytes;
}

} // namespace RipSupport
