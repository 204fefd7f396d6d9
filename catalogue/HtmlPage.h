#pragma once

#include "files/OutputFile.h"
#include "files/RipInput.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "catalogue/Outcome.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace LegoIsland {

// Writes the browsable page of one input as `file` and completes it: one
// self-contained HTML file (its style and script inline and allowed by their
// hashes alone, nothing loaded from anywhere but its own folder) that shows
// every object of `catalogue` in file order as a tree, then every group of
// chunks without an object, each with its files as pictures, sound players
// and links relative to the page (the page goes beside the files), or why it
// has none. `outcomes` and `listOnly` are as for the manifest. The rows travel
// as JSON in the page and are made with text and attributes only, so no text
// from the file can become markup; texts from the file are Latin-1. With
// `damage`, each object that is not complete shows its verdict. False when
// the file could not be written.
bool writeHtmlPage(RipUtil::OutputFile file, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const std::vector<Outcome>& outcomes, bool listOnly, const DamageAccount* damage = nullptr);

// One input's line on the page that links the pages of several inputs.
struct PageSummary {
    // The input's page, relative to the top page, with "/" between folders.
    std::string page;
    // The input's name as the system gives it (UTF-8; bytes that are not become U+FFFD).
    std::string input;
    // Objects of the file, and groups of chunks without an object.
    uint64_t objects = 0;
    uint64_t orphans = 0;
    // Objects and groups that got at least one file; the files they got.
    uint64_t written = 0;
    uint64_t files = 0;
};

// The counts of one input's run for the top page, its page and name left empty.
PageSummary summarisePage(const Catalogue& catalogue, const std::vector<Outcome>& outcomes, bool listOnly);

// Writes the page that links the pages of several inputs, in the order given,
// each with its counts, as `file` and completes it. Static HTML without a
// script. False when the file could not be written.
bool writeTopPage(RipUtil::OutputFile file, std::span<const PageSummary> pages);

} // namespace LegoIsland
