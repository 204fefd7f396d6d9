#pragma once

#include "files/OutputFile.h"
#include "files/RipInput.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "catalogue/Outcome.h"
#include "catalogue/PageCounts.h"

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

// The counts of one input's page of objects (`written` left false).
PageCounts countPage(const Catalogue& catalogue, const std::vector<Outcome>& outcomes, bool listOnly);

// Writes the page that links the pages of several inputs, in the order given,
// each with its counts, as `file` and completes it; pages that were not
// written are left out. Static HTML without a script. False when the file
// could not be written.
bool writeTopPage(RipUtil::OutputFile file, std::span<const LinkedPage> pages);

} // namespace LegoIsland
