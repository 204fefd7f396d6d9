#pragma once

#include "files/OutputFile.h"
#include "files/RipInput.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "catalogue/Outcome.h"

#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace LegoIsland {

// The SHA-256 digests a document of the commands carries: the input's, after
// its size, and with `outputFolder` set each output file's, read back from
// that folder once written ("sha256": {name: digest} beside "outputs"; a file
// that cannot be read gets none). Hashing reads every byte again, so only
// the documents that hold digests ask for it. A listing, which writes
// nothing, gives instead `outputDigests`: the digests of the files a rip
// would write, by name; a name missing there gets none.
struct ManifestHashes {
    bool input = false;
    std::optional<std::string> outputFolder;
    const std::unordered_map<std::string, std::string>* outputDigests = nullptr;
};

// Writes the JSON manifest as `file` and completes it: the input's name and size, the program's
// version, every object of `catalogue` in file order (with its fields, the
// data chunks it took and what became of them) and every group of chunks
// without an object. `outcomes` holds one entry per group of the catalogue.
// With `listOnly` nothing was extracted: selected objects are "listed only".
// Texts from the file go in byte by byte as the characters of the same code
// (Latin-1), so the manifest is valid UTF-8 and gives the bytes back. The
// input's name is the system's, UTF-8, and goes in as it is; bytes of it that
// are not UTF-8 become U+FFFD. With `damage`, an object that is not
// complete also gets "verdict" and "damage" (its events), "declaredBytes"
// where its chunk heads state more media bytes than the input holds, and the
// file its own "damage" when there is any; without, none of these. False when
// the file could not be written.
// The input is named `inputName`, the path as the user gave it (empty: the
// last component of the input's path, as the old form names it).
bool writeManifest(RipUtil::OutputFile file, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const std::vector<Outcome>& outcomes, bool listOnly, const DamageAccount* damage = nullptr,
                   const std::string& inputName = {}, const ManifestHashes& hashes = {});

// The damage of one checked input as one line of JSON and a line end:
// {"input": name, "ok": whole, "objects": [every object cut short, damaged or
// without data: id, name, kind, verdict, media bytes, events], "damage":
// [the file's events, then the unreached offset-table entries]}. Without a
// catalogue and its damage, the line of a whole file. Empty in a build
// without the JSON library.
std::string checkJson(const std::string& inputName, const Catalogue* catalogue = nullptr,
                      const DamageAccount* damage = nullptr);

// The member of `list --json` (`checking` false) or of `check --json` for an
// input that could not be read as a script file, as one line of JSON and a
// line end: {"input": name, "error": why, "objects": [], "orphans": []}, or
// {"input": name, "ok": false, "error": why, "objects": [], "damage": []}.
// Bytes of the texts that are not UTF-8 become U+FFFD. Empty in a build
// without the JSON library.
std::string failedInputJson(bool checking, const std::string& inputName, const std::string& error);

// What a check found beside the damage account: whether the input is whole
// as the run's status tells it, the ERROR and WARNING lines a rip meets
// (without their line ends), and the failure that would end a rip.
struct CheckFindings {
    bool ok = true;
    std::vector<std::string> messages;
    std::string failure;
};

// The same document for a check that ran the rip: "ok" from `findings`, the
// groups of chunks without an object among the "objects" (kind "orphan",
// verdict "data without an object record"), then "notes" (offset-table
// entries past the end of the file), "messages" and "error" where there are any.
std::string checkJson(const std::string& inputName, const RipUtil::RipInput& input, const Catalogue& catalogue,
                      const DamageAccount* damage,
                      const CheckFindings& findings);

// The same document for a listing (nothing extracted) on `out`, with what
// `damage` found as in the manifest. False, with nothing printed, in a build
// without the manifest.
bool printManifest(std::ostream& out, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const DamageAccount* damage = nullptr);
// The same with the files a rip would write, `outcomes` of each group, as the manifest of that rip has them.
bool printManifest(std::ostream& out, RipUtil::RipInput& input, const Catalogue& catalogue,
                   const std::vector<Outcome>& outcomes, const DamageAccount* damage, const std::string& inputName,
                   const ManifestHashes& hashes = {});

} // namespace LegoIsland
