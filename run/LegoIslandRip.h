#pragma once

#include "run/RipModule.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "catalogue/Selection.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace LegoIsland {

// The module for LEGO Island script files (RIFF files of form "OMNI").
class LegoIslandRip : public RipUtil::RipModule {
public:
    LegoIslandRip();

    // Tests the first 16 bytes: "RIFF", a RIFF size that matches the file
    // (not tested when salvaging), "OMNI", and "MxHd" as the first chunk.
    // Never throws and never logs; a file that fails the size test alone
    // leaves a note for nearMiss.
    bool recognise(RipUtil::RipInput& input, const RipUtil::RunConfig& config,
                   RipUtil::RunContext& context) override;

    // The RIFF size plus its head, for a head that starts as every script
    // file does: "RIFF", the size, "OMNI", "MxHd". Whether the size matches
    // is recognise's to say.
    std::optional<uint64_t> statedLength(std::span<const uint8_t> head) const override;

    // After recognise: the line that tells a file whose RIFF size alone did
    // not match (cut short or extended); else empty.
    std::string nearMiss() const override { return nearMiss_; }

    // Parses the whole file, writes the log (and the report when asked for) and
    // every supported object that is selected, in ascending object id; or,
    // with --list, prints what the file holds instead. With --manifest the
    // manifest, and with --html the page, are written last, also when a fatal
    // failure ends the rip.
    void rip(RipUtil::RipInput& input, const std::string& outputBase, const RipUtil::RunConfig& config,
             RipUtil::RunContext& context) override;

    // Parses the whole file and prints one line per selected object, in file
    // order (children after their parent), then the selected data chunks
    // without an object: id, kind word, data chunks, media bytes, the file a
    // rip with these options would write first for it ("-" for none), the
    // stored name escaped. With the JSON form, the manifest of a listing.
    void list(RipUtil::RipInput& input, const std::string& outputBase, const RipUtil::RunConfig& config,
              RipUtil::RunContext& context, std::ostream& out, RipUtil::ListForm form,
              const std::string& linePrefix) override;

    // Runs the rip as extract would, writing nothing (the run's outputs must
    // write nowhere), and prints the ERROR and WARNING lines it meets, then
    // "<name>: OK" when none of them tells damage; or the same as one JSON
    // document. Returns whether the input is whole; throws what would end
    // the rip, after printing what came before.
    bool check(RipUtil::RipInput& input, const RipUtil::RunConfig& config, RipUtil::RunContext& context,
               std::ostream& out, RipUtil::ListForm form, const std::string& name) override;

    bool writeLinkingPage(RipUtil::Outputs& outputs, const std::string& name,
                          const std::vector<RipUtil::LinkedPage>& pages) override;

    std::string failedInputJson(bool checking, const std::string& name, const std::string& error) const override;

private:
    // Marks what the selection takes in `catalogue`. In the explained style,
    // first says of each --id and --name that matches no object, or only
    // objects whose kind is switched off.
    static void warnOfSelection(Catalogue& catalogue, const RipUtil::RunConfig& config,
                                const RipUtil::RunContext& context);
    // The SHA-256 digests of the files a rip with `config` would write, by
    // their names without folders, from a rip whose files are written
    // nowhere and whose lines reach nobody. A file that rip would not write
    // (the output limit, a failure) has none.
    std::unordered_map<std::string, std::string> digestsOfRip(RipUtil::RipInput& input, const std::string& outputBase,
                                                              const RipUtil::RunConfig& config,
                                                              const RipUtil::RunContext& context);

    std::string nearMiss_;
    // Set by check while its rip runs: told what the rip found, at its end or
    // with the failure that ended it.
    std::function<void(const Catalogue&, const DamageAccount*, const std::string& failure)> ripped_;
};

} // namespace LegoIsland
