#pragma once

#include "files/OutputFile.h"
#include "files/RipInput.h"
#include "module/Catalogue.h"
#include "module/Outcome.h"

#include <string>
#include <vector>

namespace LegoIsland {

// Writes the JSON manifest as `file` and completes it: the input's name and size, the program's
// version, every object of `catalogue` in file order (with its fields, the
// data chunks it took and what became of them) and every group of chunks
// without an object. `outcomes` holds one entry per group of the catalogue.
// With `listOnly` nothing was extracted: selected objects are "listed only".
// Texts from the file go in byte by byte as the characters of the same code
// (Latin-1), so the manifest is valid UTF-8 and gives the bytes back. The
// input's name is the system's, UTF-8, and goes in as it is; bytes of it that
// are not UTF-8 become U+FFFD. False when the file could not be written.
bool writeManifest(RipUtil::OutputFile file, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const std::vector<Outcome>& outcomes, bool listOnly);

} // namespace LegoIsland
