#pragma once

#include <cstdint>
#include <string>

namespace LegoIsland {

// What one input's page of objects holds, for the page that links the pages
// of several inputs.
struct PageCounts {
    // The page was written; a page that was not is not linked.
    bool written = false;
    // Objects of the file, and groups of chunks without an object.
    uint64_t objects = 0;
    uint64_t orphans = 0;
    // Objects and groups that got at least one file; the files they got.
    uint64_t withFiles = 0;
    uint64_t files = 0;
};

// One input's line on the page that links the pages of several inputs.
struct LinkedPage {
    // The input's page, relative to the linking page, "/" between folders.
    std::string page;
    // The input's path as given (UTF-8 where the system's names are; bytes
    // that are not become U+FFFD on the page).
    std::string input;
    PageCounts counts;
};

} // namespace LegoIsland
