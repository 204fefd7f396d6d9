#include "script/ParseSteps.h"

#include "frame/OutputNames.h"
#include "frame/RipLog.h"

#include <string>

namespace LegoIsland {

using RipUtil::intToText;

namespace {

void report(const MessagePlace& place, const char* what, const ChunkTag& tag, ChunkKind kind,
            const RipUtil::RipInput& input)
{
    const std::string at = " at " + intToText(input.position());
    if (kind == ChunkKind::unrecognized) {
        RipUtil::RipLog::error(std::string("Unrecognized ") + place.name + " " + what + " " + tag + at);
    } else {
        RipUtil::RipLog::error(std::string("Unexpected ") + place.name + " " + what + " " + tag + " (ID " +
                               intToText(static_cast<int32_t>(kind)) + ")" + at);
    }
}

} // namespace

void reportUnwantedChunk(const MessagePlace& place, const ChunkBase& head, const RipUtil::RipInput& input)
{
    const char* what = head.kind == ChunkKind::unrecognized ? place.unrecognizedChunk : "subchunk type";
    report(place, what, head.tag, head.kind, input);
}

void reportUnwantedList(const MessagePlace& place, const LISTChunkBase& head, const RipUtil::RipInput& input)
{
    report(place, "LIST type", head.listTag, head.listKind, input);
}

} // namespace LegoIsland
