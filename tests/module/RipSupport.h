#pragma once

// Shared steps of the extraction tests: a script file made with the builder is
// ripped by the whole program into a fresh folder, whose files are then read.

#include "tests/builder/MediaPayloads.h"
#include "tests/builder/ScriptBuilder.h"
#include "tests/builder/TestSupport.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace RipSupport {

using TestSupport::Bytes;
using TestSupport::DataShape;
using TestSupport::ObjectShape;
using TestSupport::StreamShape;
using TestSupport::countingBytes;
using TestSupport::joinBytes;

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

// Data chunks carrying these media payloads for one object.
inline std::vector<DataShape> dataChunks(uint32_t objectId, const std::vector<Bytes>& payloads)
{
    std::vector<DataShape> chunks;
    for (const Bytes& payload : payloads) {
        chunks.push_back(DataShape{.objectId = objectId, .payload = payload});
    }
    return chunks;
}

// A leaf object of a type with its data chunks, as one stream.
inline StreamShape objectStream(uint16_t typeId, uint32_t objectId, const std::vector<Bytes>& payloads)
{
    return StreamShape{ObjectShape{.typeId = typeId, .name = "object", .objectId = objectId, .filename = "x"},
                      dataChunks(objectId, payloads)};
}

// The media of a Smacker video: its signature, then any bytes.
inline Bytes smackerPayload(size_t length, uint8_t first = 0)
{
    Bytes bytes = TestSupport::countingBytes(std::max<size_t>(length, 4), first);
    std::copy_n("SMK2", 4, bytes.begin());
    return bytes;
}

} // namespace RipSupport
