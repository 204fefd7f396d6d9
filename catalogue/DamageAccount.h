#pragma once

#include "files/RipInput.h"
#include "catalogue/Catalogue.h"
#include "script/Chunks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace LegoIsland {

// What a damaged file cost one object.
enum class Verdict {
    complete,
    // The input ends inside its data: a data chunk of it runs past the end,
    // or the data list of its stream does (chunks after the end are lost).
    cutShort,
    // Its stream holds damage events other than the end of the input.
    damaged,
    // A media object (sound, still image, moving picture) without data chunks.
    noData,
};

// "complete", "cut short", "damaged", "no data".
std::string_view verdictText(Verdict verdict);
// The listing's mark: empty for a complete object, else "cut", "damaged", "no-data".
std::string_view verdictMark(Verdict verdict);

struct ObjectDamage {
    Verdict verdict = Verdict::complete;
    // Media bytes of its data chunks inside the input, and the bytes their heads state.
    int64_t presentBytes = 0;
    int64_t declaredBytes = 0;
    // The damage events that belong to it, in the order met; empty for a complete object.
    std::vector<DamageEvent> events;
};

// The damage of a parsed file, object by object. Every event of the parse
// belongs to the stream whose "MxSt" chunk holds its offset, and there to the
// stream's own object (the one at depth 0), since a chunk that cannot be read
// cannot say which object it was for; events outside every stream, or in a
// stream without an object, are the file's. A file shorter than its RIFF
// size states is cut short: the chunks that then run past its end say nothing
// the cut does not, and are not told again. The offset table is only looked
// at for entries that point at or past the end of the input: what the
// entries mean is not otherwise known, so only those that point into the
// missing part of a file cut short count as lost; others are a note.
class DamageAccount {
public:
    // Without `bytesAfterTell`, bytes after the stated end are not looked at:
    // such a file is as whole as the same file without them.
    DamageAccount(const RIFFOMNIChunk& file, const Catalogue& catalogue, const RipUtil::RipInput& input,
                  bool bytesAfterTell = true);

    // Of the catalogue's object at `index` (catalogue order).
    const ObjectDamage& object(size_t index) const { return objects_[index]; }
    // Media bytes of a group of chunks without an object that the input holds, and that their heads state.
    int64_t groupPresentBytes(size_t group) const { return groupBytes_[group].first; }
    int64_t groupDeclaredBytes(size_t group) const { return groupBytes_[group].second; }
    // The events of no object, in the order met; in a file cut short,
    // without the chunks that run past its end.
    const std::vector<DamageEvent>& fileEvents() const { return fileEvents_; }
    // Every event of no object, those the cut explains included.
    const std::vector<DamageEvent>& allFileEvents() const { return allFileEvents_; }
    // The bytes the RIFF head states the file holds, with the head, and the bytes it holds.
    uint64_t statedBytes() const { return statedBytes_; }
    uint64_t inputBytes() const { return inputBytes_; }
    bool cutShort() const { return inputBytes_ < statedBytes_; }
    // The offset-table entries that point into the missing part of a file cut
    // short, and those at or past the end of both the input and the stated
    // size (no damage of their own: a note), in table order.
    const std::vector<uint32_t>& entriesIntoMissingPart() const { return intoMissing_; }
    const std::vector<uint32_t>& unreachedEntries() const { return unreached_; }
    // Whether those are told with the damage: past the end of a whole file
    // the entries mean nothing known, past the end of a damaged one (not cut
    // short) they may tell where lost streams began.
    bool unreachedTold() const { return !unreached_.empty() && !whole_ && statedBytes_ == inputBytes_; }
    // Nothing lost: every object complete (or without data by its nature),
    // no event, the RIFF size that of the file.
    bool whole() const { return whole_; }

private:
    std::vector<ObjectDamage> objects_;
    std::vector<std::pair<int64_t, int64_t>> groupBytes_;
    std::vector<DamageEvent> fileEvents_;
    std::vector<DamageEvent> allFileEvents_;
    uint64_t statedBytes_ = 0;
    uint64_t inputBytes_ = 0;
    std::vector<uint32_t> intoMissing_;
    std::vector<uint32_t> unreached_;
    bool whole_ = true;
};

// Whether the RIFF size of `file` states another length than the input's.
bool riffSizeMismatch(const RIFFOMNIChunk& file, const RipUtil::RipInput& input);

// Whether the parse of `file` met anything to tell: a damage event, a RIFF
// size that is not the file's, or an offset-table entry at or past the end of
// the input. Every way an object can lose bytes leaves an event or a cut, so
// without one the file is whole and its verdicts need not be worked out.
bool parseMetDamage(const RIFFOMNIChunk& file, const RipUtil::RipInput& input);

// The lines that tell the damage, without a level or a line end: one per
// object cut short or damaged, in catalogue order, then one for the file's own
// events and one for the unreached offset-table entries, where there are any.
// An object line names the object by id, name and the first file written for
// it, which `outputOf` gives (empty when none was):
//   object 2 "chord" (cut-wav-2.wav): cut short: 1530 media bytes present, the rest of its stream lies past the end
//   object 5 (f-wav-5.wav): damaged, 2 chunks skipped at 36258, 40112
//   file: cut short: 60000 of 87544 bytes present (27544 missing); objects stored in the missing part are not listed
//   17 offset-table entries point into the missing part
//   file: 2 chunks skipped at 80, 1204
//   offset table: 10 entries point at or past the end of the input (first at 162258)
// The last only for a file that is damaged but not cut short: past the end
// of a whole file the entries are no damage.
// Objects without data chunks get no line: the listing and manifest say so.
std::vector<std::string> damageLines(const Catalogue& catalogue, const DamageAccount& account,
                                     const std::function<std::string(size_t object)>& outputOf);

// A whole check of one input, writing nothing: the parse, its catalogue and
// its damage. The input is parsed from its start whatever its RIFF size
// says; the parse's ERROR and WARNING lines are not shown. A file whose parse
// met no damage and whose offset table points nowhere past its end is whole
// without a look at its objects (no object can then be cut short or
// damaged), so the catalogue and the verdicts are made on first use only.
// `input` must outlive the check. Throws only what reading the input throws.
class InputCheck {
public:
    explicit InputCheck(RipUtil::RipInput& input);
    InputCheck(const InputCheck&) = delete;
    InputCheck& operator=(const InputCheck&) = delete;

    // The parsed file, for readers that go on from the check (a rebuild).
    const RIFFOMNIChunk& file() const { return file_; }
    const Catalogue& catalogue() const;
    const DamageAccount& damage() const;
    bool whole() const { return whole_; }

    // "<name>: OK" when whole, else "<name>: " before each of damageLines; each line ends in "\n".
    std::string text(const std::string& name) const;
    // {"input": name, "ok": ..., "objects": [objects not complete], "damage": [the file's]} on one
    // line and a line end; empty in a build without the JSON library.
    std::string json(const std::string& name) const;

private:
    RipUtil::RipInput& input_;
    RIFFOMNIChunk file_;
    bool whole_ = true;
    mutable std::unique_ptr<Catalogue> catalogue_;
    mutable std::unique_ptr<DamageAccount> account_;
};

} // namespace LegoIsland
