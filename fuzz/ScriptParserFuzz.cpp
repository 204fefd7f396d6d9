// Any bytes as a script file: the parser must end, stay inside the input and
// report instead of failing; the report of what it found must be writable.
#include "frame/RipInput.h"
#include "script/Parser.h"
#include "script/Report.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <span>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ostringstream log;
    std::streambuf* console = std::cout.rdbuf(log.rdbuf());
    RipUtil::RipInput input("fuzz.si", std::span<const uint8_t>(data, size));
    LegoIsland::RIFFOMNIChunk file;
    LegoIsland::parseRIFFOMNI(file, input);
    std::string report;
    for (const LegoIsland::MxStChunk& stream : file.listMxSt.streams) {
        LegoIsland::writeObjectReport(stream.mxOb, report);
    }
    std::cout.rdbuf(console);
    return 0;
}
