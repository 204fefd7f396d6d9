// Any bytes as a script file: the parser must end, stay inside the input and
// report instead of failing; every record it keeps must start inside the input
// (no head is read from past its end); the report of it must be writable.
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/RipLog.h"
#include "fuzz/FuzzSupport.h"
#include "script/Parser.h"
#include "script/Report.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

void requireInside(const LegoIsland::ChunkBase& chunk, size_t size)
{
    if (chunk.offset < 0 || static_cast<size_t>(chunk.offset) >= size) {
        std::abort();
    }
}

// Walks the object tree with a stack of its own, as deep as the parser let it grow.
void requireObjectsInside(const LegoIsland::MxObChunk& object, size_t size)
{
    std::vector<const LegoIsland::MxObChunk*> pending{&object};
    while (!pending.empty()) {
        const LegoIsland::MxObChunk* current = pending.back();
        pending.pop_back();
        requireInside(*current, size);
        for (const LegoIsland::MxObChunk& child : current->listMxCh.children) {
            pending.push_back(&child);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RipUtil::RipLog quiet(FuzzSupport::nowhere());
    RipUtil::RipInput input("fuzz.si", std::span<const uint8_t>(data, size));
    LegoIsland::RIFFOMNIChunk file;
    LegoIsland::parseRIFFOMNI(file, input, quiet);
    for (const LegoIsland::MxStChunk& stream : file.listMxSt.streams) {
        requireInside(stream, size);
        if (stream.mxOb.kind == LegoIsland::ChunkKind::MxOb) {
            requireObjectsInside(stream.mxOb, size);
        }
        for (const LegoIsland::MxChChunk& chunk : stream.listMxDa.chunks) {
            requireInside(chunk, size);
        }
    }
    RipUtil::Outputs outputs;
    (void)LegoIsland::writeReport(file, outputs.create((FuzzSupport::scratchFolder() / "report.txt").string()));
    return 0;
}
