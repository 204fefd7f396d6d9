#pragma once

#include "run/RipModule.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "catalogue/Selection.h"

#include <functional>
#include <string>

namespace LegoIsland {

// The module for LEGO Island script files (RIFF files of form "OMNI").
class LegoIslandRip : public RipUtil::RipModule {
public:
    LegoIslandRip();

    // Checks the module's options without applying them; refuses the first
    // of: "Bad object id list: " + the list for an --id list that does not
    // read, "Missing object id list after --id" or "Missing name pattern after
    // --name" when no value follows the option (or an option's name does),
    // and a line naming the missing library for --manifest in a build
    // without it.
    RipUtil::OptionRefusal checkOptions(const RipUtil::RipSettings& settings) const override;

    // Reads the module's own flags, then tests the first 16 bytes: "RIFF", a
    // RIFF size that matches the file (not tested with --salvage), "OMNI", and
    // "MxHd" as the first chunk. Never throws and never logs; a file that
    // fails the size test alone leaves a note for nearMiss.
    bool recognise(RipUtil::RipInput& input, RipUtil::RipSettings& settings,
                   RipUtil::RunContext& context) override;

    // The RIFF size plus its head, for a head that starts as every script
    // file does: "RIFF", the size, "OMNI", "MxHd". Whether the size matches
    // is recognise's to say.
    std::optional<uint64_t> statedLength(std::span<const uint8_t> head) const override;

    // After recognise: the line that tells a file whose RIFF size alone did
    // not match (cut short or extended) and names --salvage; else empty.
    std::string nearMiss() const override { return nearMiss_; }

    // Parses the whole file, writes the log (and the report when asked for) and
    // every supported object that is selected, in ascending object id; or,
    // with --list, prints what the file holds instead. With --manifest the
    // manifest, and with --html the page, are written last, also when a fatal
    // failure ends the rip.
    void rip(RipUtil::RipInput& input, const std::string& outputBase, RipUtil::RipSettings& settings,
             RipUtil::RunContext& context) override;

    // Parses the whole file and prints one line per selected object, in file
    // order (children after their parent), then the selected data chunks
    // without an object: id, kind word, data chunks, media bytes, the file a
    // rip with these options would write first for it ("-" for none), the
    // stored name escaped. With the JSON form, the manifest of a listing.
    void list(RipUtil::RipInput& input, const std::string& outputBase, RipUtil::RipSettings& settings,
              RipUtil::RunContext& context, std::ostream& out, RipUtil::ListForm form,
              const std::string& linePrefix) override;

    // Runs the rip as extract would, writing nothing (the run's outputs must
    // write nowhere), and prints the ERROR and WARNING lines it meets, then
    // "<name>: OK" when none of them tells damage; or the same as one JSON
    // document. Returns whether the input is whole; throws what would end
    // the rip, after printing what came before.
    bool check(RipUtil::RipInput& input, RipUtil::RipSettings& settings, RipUtil::RunContext& context,
               std::ostream& out, RipUtil::ListForm form, const std::string& name) override;

    bool writeLinkingPage(RipUtil::Outputs& outputs, const std::string& name,
                          const std::vector<RipUtil::LinkedPage>& pages) override;

    std::string failedInputJson(bool checking, const std::string& name, const std::string& error) const override;

    // Applies the module's options from the settings' raw command line, in
    // order, and takes the loop values unless they are exactly -1. The values
    // of --id and --name are the arguments after them, not options of their
    // own; lists and patterns from an earlier call are forgotten first, and
    // a missing value or a list that does not read adds nothing (checkOptions
    // refuses them). Never fails.
    void parseModuleOptions(const RipUtil::RipSettings& settings);

    bool logEnabled = true;
    bool reportEnabled = false;
    bool smackerEnabled = true;
    bool partialFlcEnabled = false;
    bool partialPhonemeEnabled = false;
    bool bmapEnabled = true;
    bool waveEnabled = true;
    bool forceWaveLoop = false;
    // FLC and phoneme animations are extracted and each written as one animated GIF.
    bool gifEnabled = false;
    // A file whose RIFF size does not match its length is recognised anyway
    // and parsed as far as it goes.
    bool salvageEnabled = false;
    double loopFadeLen = 5.0;
    double loopFadeSil = 1.0;
    // --list: print the objects; nothing is written but the manifest and the page.
    bool listOnly = false;
    // --manifest: write <base>-objects.json.
    bool manifestEnabled = false;
    // --html: write <base>-index.html.
    bool htmlEnabled = false;
    // --names: the object's name made safe after the id in output names.
    bool namesInFileNames = false;
    // --raw: the media bytes of objects no extractor handles, and of chunks
    // without an object, as <base>-raw-<id>.bin.
    bool rawEnabled = false;
    // --id and --name.
    Selection selection;

private:
    // Marks what the selection takes in `catalogue`. In the explained style,
    // first says of each --id and --name that matches no object, or only
    // objects whose kind is switched off.
    void warnOfSelection(Catalogue& catalogue, const RipUtil::RipSettings& settings,
                         const RipUtil::RunContext& context) const;

    std::string nearMiss_;
    // Set by check while its rip runs: told what the rip found, at its end or
    // with the failure that ended it.
    std::function<void(const Catalogue&, const DamageAccount*, const std::string& failure)> ripped_;
};

} // namespace LegoIsland
