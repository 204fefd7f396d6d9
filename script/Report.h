#pragma once

#include "files/OutputFile.h"
#include "script/Chunks.h"

#include <string>

namespace LegoIsland {

// Writes the chunk report of a parsed file as `output` and completes it: the
// header, offset table and stream list, then every stream with its object
// tree and data chunks, one item per line ended by a line feed, indented by
// tabs. Only the records are read. False when the file could not be created
// (also when its name denotes the input file) or not completely written;
// nothing is logged. Throws as OutputFile::write does.
[[nodiscard]] bool writeReport(const RIFFOMNIChunk& file, RipUtil::OutputFile output);

// Appends the lines of one object to `out`, then, when it has a child list of
// type "MxCh", the list's lines and every child's lines between a START and an
// END line; children keep their parent's indentation.
void writeObjectReport(const MxObChunk& object, std::string& out);

} // namespace LegoIsland
