#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace RipUtil {

// Decimal text of a signed number: "-" for negatives, no plus sign, no padding.
std::string intToText(int32_t value);
// Decimal text of an unsigned number, no padding.
std::string uintToText(uint32_t value);

// What an output file's name tells of the object it holds: the word of its
// kind ("wav", "flc"), its id, and a label (the object's name made safe for a
// file name) when the run names files by objects' names; empty for none. A
// file of the whole input (the log, the report, the manifest, the page) has
// no object, and its kind word is empty.
struct ObjectPart {
    std::string_view kind;
    int32_t id = 0;
    std::string_view label;
};

// The name of an output file: `base`, then for an object's file "-" + kind +
// "-" + id and "-" + label when there is one, then `suffix` (".wav", "-3.bmp",
// "-log.txt"). Every output name of a run is joined here, so that a listing,
// the manifest and the page name exactly the files written.
std::string outputName(std::string_view base, const ObjectPart& object, std::string_view suffix);

// Index of the last "/" or "\" in `text`, or -1 when there is none. Both count
// as separators on every platform, since script files travel with DOS paths.
int32_t lastSeparator(const std::string& text);

// The last component of a path, extension kept; a single trailing separator is
// ignored ("dir/sub/" gives "sub"). On Windows a drive's colon ends the folder
// part too ("C:name" gives "name").
std::string outputBaseName(const std::string& path);

} // namespace RipUtil
