#pragma once

#include "script/Chunks.h"

#include <string>

namespace LegoIsland {

// Writes the chunk report of a parsed file to `name`: the header, offset table
// and stream list, then every stream with its object tree and data chunks, one
// item per line ended by a line feed, indented by tabs. Only the records are
// read. False when the file cannot be created (also when `name` denotes the
// input file) or not completely written; nothing is logged.
[[nodiscard]] bool writeReport(const RIFFOMNIChunk& file, const std::string& name);

// Appends the lines of one object to `out`, then, when it has a child list of
// type "MxCh", the list's lines and every child's lines between a START and an
// END line; children keep their parent's indentation.
void writeObjectReport(const MxObChunk& object, std::string& out);

} // namespace LegoIsland
