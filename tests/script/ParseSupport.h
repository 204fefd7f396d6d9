#pragma once

// Shared steps of the script tests: parse bytes made by the builder and
// capture what the parser logged.

#include "builder/ScriptBuilder.h"
#include "files/RipInput.h"
#include "script/Chunks.h"
#include "script/Parser.h"
#include "tests/TestSupport.h"

#include <string>
#include <vector>

namespace ParseSupport {

using Bytes = std::vector<uint8_t>;

using TestSupport::consoleOf;

struct ParsedFile {
    LegoIsland::RIFFOMNIChunk file;
    std::string log;
    int32_t endPosition = -1;
};

inline ParsedFile parseFile(const Bytes& bytes)
{
    RipUtil::RipInput input("test.si", bytes);
    ParsedFile parsed;
    parsed.log = consoleOf([&](RipUtil::RipLog& log) { LegoIsland::parseRIFFOMNI(parsed.file, input, log); });
    parsed.endPosition = input.position();
    return parsed;
}

// One record parsed by `parse` from `at` in `bytes`, with the log and the
// position the parser left the input at.
template <typename Record>
struct Parsed {
    Record record;
    std::string log;
    int32_t endPosition = -1;
};

template <typename Record, typename Parse>
Parsed<Record> parseAt(const Bytes& bytes, int32_t at, Parse parse)
{
    RipUtil::RipInput input("test.si", bytes);
    input.seekTo(at);
    Parsed<Record> parsed;
    parsed.log = consoleOf([&](RipUtil::RipLog& log) { parse(parsed.record, input, log); });
    parsed.endPosition = input.position();
    return parsed;
}

// A file of the usual shape around one stream whose sub-chunks `body` writes,
// so a test states only the part it is about.
template <typename Body>
Bytes fileWithStream(Body body)
{
    ScriptBuild::ScriptBuilder b;
    b.riff([&] {
        b.mxHd();
        b.list("MxSt", [&] { b.mxSt([&] { body(b); }); });
    });
    return b.take();
}

} // namespace ParseSupport
