#include "catalogue/DamageAccount.h"

#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "files/RipLog.h"
#include "script/ChunkHeads.h"
#include "script/Parser.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace LegoIsland {

namespace {

// Offsets a line gives of one kind of event before it only counts the rest.
constexpr size_t offsetsShown = 3;

// How a line tells events of one kind: the phrase after the count, for one and for more.
struct EventPhrase {
    const char* one;
    const char* more;
};

EventPhrase phraseOf(DamageKind kind)
{
    switch (kind) {
    case DamageKind::skipped:
        return {"chunk skipped", "chunks skipped"};
    case DamageKind::resynchronised:
        return {"run of stray bytes skipped", "runs of stray bytes skipped"};
    case DamageKind::pastEnd:
        return {"chunk runs past the end of the input", "chunks run past the end of the input"};
    case DamageKind::pastContainer:
        return {"chunk runs past its container", "chunks run past their container"};
    case DamageKind::listCutShort:
        return {"child list cut short", "child lists cut short"};
    case DamageKind::sizeWraps:
        return {"size wraps", "sizes wrap"};
    case DamageKind::tooDeep:
        return {"child list nested too deeply", "child lists nested too deeply"};
    }
    return {"chunk skipped", "chunks skipped"};
}

constexpr std::array<DamageKind, 7> kindsInOrder{DamageKind::skipped,       DamageKind::resynchronised,
                                                 DamageKind::pastEnd,       DamageKind::pastContainer,
                                                 DamageKind::listCutShort,  DamageKind::sizeWraps,
                                                 DamageKind::tooDeep};

// "2 chunks skipped at 36258, 40112; 1 size wraps at 500": kind by kind, each
// with its first offsets.
std::string eventsText(const std::vector<DamageEvent>& events)
{
    std::string text;
    for (const DamageKind kind : kindsInOrder) {
        std::vector<int32_t> offsets;
        for (const DamageEvent& event : events) {
            if (event.kind == kind) {
                offsets.push_back(event.offset);
            }
        }
        if (offsets.empty()) {
            continue;
        }
        const EventPhrase phrase = phraseOf(kind);
        if (!text.empty()) {
            text += "; ";
        }
        text += std::to_string(offsets.size()) + " " + (offsets.size() == 1 ? phrase.one : phrase.more) + " at ";
        for (size_t at = 0; at < offsets.size() && at < offsetsShown; ++at) {
            text += (at > 0 ? ", " : "") + RipUtil::intToText(offsets[at]);
        }
        if (offsets.size() > offsetsShown) {
            text += " and " + std::to_string(offsets.size() - offsetsShown) + " more";
        }
    }
    return text;
}

// What the heads that were read declare is no measure of what is lost: the
// heads of later chunks may lie past the end too.
std::string presentText(const ObjectDamage& damage)
{
    return std::to_string(damage.presentBytes) + " media bytes present, the rest of its stream lies past the end";
}

// The stream whose "MxSt" chunk holds `offset`, or `streams.size()` for none.
// Streams lie in the file in the order parsed, one after another.
size_t streamHolding(const LISTMxStChunk& list, int32_t offset)
{
    const auto& streams = list.streams;
    const auto after = std::upper_bound(streams.begin(), streams.end(), static_cast<uint32_t>(offset),
                                        [](uint32_t at, const MxStChunk& stream) {
                                            return at < static_cast<uint32_t>(stream.offset);
                                        });
    if (after == streams.begin()) {
        return streams.size();
    }
    const MxStChunk& stream = *std::prev(after);
    const bool inside = static_cast<uint32_t>(offset) < trustedEnd(stream, unlimited);
    return inside ? static_cast<size_t>(std::prev(after) - streams.begin()) : streams.size();
}

// The offset-table entries at or past the end of the input, in table order.
std::vector<uint32_t> entriesPastEnd(const MxOfChunk& table, const RipUtil::RipInput& input)
{
    std::vector<uint32_t> past;
    for (const uint32_t entry : table.entries) {
        if (entry >= static_cast<uint32_t>(input.size())) {
            past.push_back(entry);
        }
    }
    return past;
}

} // namespace

bool riffSizeMismatch(const RIFFOMNIChunk& file, const RipUtil::RipInput& input)
{
    return uint64_t{static_cast<uint32_t>(file.dataSize)} + chunkHeadSize != static_cast<uint64_t>(input.size());
}

bool parseMetDamage(const RIFFOMNIChunk& file, const RipUtil::RipInput& input)
{
    return !file.damage.empty() || riffSizeMismatch(file, input) || !entriesPastEnd(file.mxOf, input).empty();
}

std::string_view verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::complete:
        return "complete";
    case Verdict::cutShort:
        return "cut short";
    case Verdict::damaged:
        return "damaged";
    case Verdict::noData:
        return "no data";
    }
    return "complete";
}

std::string_view verdictMark(Verdict verdict)
{
    switch (verdict) {
    case Verdict::complete:
        return "";
    case Verdict::cutShort:
        return "cut";
    case Verdict::damaged:
        return "damaged";
    case Verdict::noData:
        return "no-data";
    }
    return "";
}

DamageAccount::DamageAccount(const RIFFOMNIChunk& file, const Catalogue& catalogue, const RipUtil::RipInput& input,
                             bool bytesAfterTell)
{
    const auto& streams = file.listMxSt.streams;
    const auto& objects = catalogue.objects();
    const auto& groups = catalogue.groups();
    statedBytes_ = uint64_t{static_cast<uint32_t>(file.dataSize)} + chunkHeadSize;
    inputBytes_ = static_cast<uint64_t>(input.size());
    if (!bytesAfterTell) {
        inputBytes_ = std::min(inputBytes_, statedBytes_);
    }

    // The stream's own object takes the stream's events.
    std::vector<size_t> ownObject(streams.size(), Catalogue::none);
    for (size_t index = 0; index < objects.size(); ++index) {
        if (objects[index].depth == 0) {
            ownObject[objects[index].stream] = index;
        }
    }
    std::vector<std::vector<DamageEvent>> streamEvents(streams.size());
    for (DamageEvent event : file.damage) {
        // A head that the cut splits reads as a chunk of no known kind; it is the cut.
        if (cutShort() && static_cast<uint64_t>(static_cast<uint32_t>(event.offset)) + chunkHeadSize > inputBytes_) {
            event.kind = DamageKind::pastEnd;
        }
        const size_t stream = streamHolding(file.listMxSt, event.offset);
        if (stream < streams.size() && ownObject[stream] != Catalogue::none) {
            streamEvents[stream].push_back(event);
        } else {
            allFileEvents_.push_back(event);
            if (!cutShort() || event.kind != DamageKind::pastEnd) {
                fileEvents_.push_back(event);
            }
        }
    }

    groupBytes_.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        for (const MxChChunk* chunk : groups[g].chunks) {
            groupBytes_[g].first += mediaRun(input, *chunk).length;
            groupBytes_[g].second += mediaLength(*chunk);
        }
    }

    objects_.resize(objects.size());
    for (size_t index = 0; index < objects.size(); ++index) {
        const Catalogue::Object& object = objects[index];
        ObjectDamage& damage = objects_[index];
        const std::vector<DamageEvent>& inStream = streamEvents[object.stream];
        const bool ownsEvents = ownObject[object.stream] == index;
        ChunkList chunks;
        if (object.group != Catalogue::none) {
            chunks = groups[object.group].chunks;
            damage.presentBytes = groupBytes_[object.group].first;
            damage.declaredBytes = groupBytes_[object.group].second;
        }
        const bool streamCut = std::any_of(inStream.begin(), inStream.end(), [](const DamageEvent& event) {
            return event.kind == DamageKind::pastEnd;
        });
        const bool ownEventsDamage = ownsEvents && std::any_of(inStream.begin(), inStream.end(), [](const DamageEvent& e) {
                                         return e.kind != DamageKind::pastEnd;
                                     });
        if (ownEventsDamage) {
            damage.verdict = Verdict::damaged;
        } else if (damage.presentBytes < damage.declaredBytes || (streamCut && holdsMedia(object.record->typeId))) {
            damage.verdict = Verdict::cutShort;
        } else if (chunks.empty() && holdsMedia(object.record->typeId)) {
            damage.verdict = Verdict::noData;
        }
        if (damage.verdict == Verdict::complete || damage.verdict == Verdict::noData) {
            continue;
        }
        whole_ = false;
        if (ownsEvents) {
            damage.events = inStream;
            continue;
        }
        // Another object of the stream keeps the events at its own chunks.
        for (const DamageEvent& event : inStream) {
            if (std::any_of(chunks.begin(), chunks.end(),
                            [&](const MxChChunk* chunk) { return chunk->offset == event.offset; })) {
                damage.events.push_back(event);
            }
        }
    }

    for (const uint32_t entry : entriesPastEnd(file.mxOf, input)) {
        (entry < statedBytes_ ? intoMissing_ : unreached_).push_back(entry);
    }
    whole_ = whole_ && file.damage.empty() && statedBytes_ == inputBytes_;
}

std::vector<std::string> damageLines(const Catalogue& catalogue, const DamageAccount& account,
                                     const std::function<std::string(size_t object)>& outputOf)
{
    std::vector<std::string> lines;
    const auto& objects = catalogue.objects();
    for (size_t index = 0; index < objects.size(); ++index) {
        const ObjectDamage& damage = account.object(index);
        if (damage.verdict != Verdict::cutShort && damage.verdict != Verdict::damaged) {
            continue;
        }
        const MxObChunk& record = *objects[index].record;
        std::string line = "object " + RipUtil::intToText(record.objectId);
        if (!record.name.empty()) {
            line += " \"" + printableText(record.name) + "\"";
        }
        const std::string output = outputOf(index);
        if (!output.empty()) {
            line += " (" + output + ")";
        }
        line += ": ";
        const bool bytesMissing = damage.presentBytes < damage.declaredBytes;
        if (damage.verdict == Verdict::damaged) {
            line += "damaged, " + eventsText(damage.events) + (bytesMissing ? ", " + presentText(damage) : "");
        } else {
            line += "cut short: " + presentText(damage);
        }
        lines.push_back(std::move(line));
    }
    const uint64_t stated = account.statedBytes();
    const uint64_t present = account.inputBytes();
    if (present < stated) {
        lines.push_back("file: cut short: " + std::to_string(present) + " of " + std::to_string(stated) +
                        " bytes present (" + std::to_string(stated - present) +
                        " missing); objects stored in the missing part are not listed");
        const size_t entries = account.entriesIntoMissingPart().size();
        if (entries > 0) {
            lines.push_back(std::to_string(entries) +
                            (entries == 1 ? " offset-table entry points" : " offset-table entries point") +
                            " into the missing part");
        }
    } else if (present > stated) {
        const uint64_t after = present - stated;
        lines.push_back("file: " + std::to_string(after) + (after == 1 ? " byte" : " bytes") + " after the " +
                        std::to_string(stated) + " bytes the RIFF header states are not read");
    }
    if (!account.fileEvents().empty()) {
        lines.push_back("file: " + eventsText(account.fileEvents()));
    }
    const auto& unreached = account.unreachedEntries();
    if (account.unreachedTold()) {
        lines.push_back("offset table: " +
                        (unreached.size() == 1 ? std::string("1 entry points")
                                               : std::to_string(unreached.size()) + " entries point") +
                        " at or past the end of the input (" + (unreached.size() == 1 ? "at " : "first at ") +
                        RipUtil::uintToText(unreached.front()) + ")");
    }
    return lines;
}

namespace {

// Swallows the console lines of a parse that only checks.
class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int character) override { return traits_type::not_eof(character); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

} // namespace

InputCheck::InputCheck(RipUtil::RipInput& input) : input_(input)
{
    DiscardingBuffer discard;
    std::ostream nowhere(&discard);
    {
        RipUtil::RipLog quiet(nowhere);
        input.seekTo(0);
        parseRIFFOMNI(file_, input, quiet);
    }
    // Every way an object can lose bytes leaves an event, so without one nothing is lost.
    whole_ = !parseMetDamage(file_, input);
}

const Catalogue& InputCheck::catalogue() const
{
    if (!catalogue_) {
        catalogue_ = std::make_unique<Catalogue>(file_.listMxSt, input_);
    }
    return *catalogue_;
}

const DamageAccount& InputCheck::damage() const
{
    if (!account_) {
        account_ = std::make_unique<DamageAccount>(file_, catalogue(), input_);
    }
    return *account_;
}

std::string InputCheck::text(const std::string& name) const
{
    if (whole()) {
        return name + ": OK\n";
    }
    std::string text;
    for (const std::string& line : damageLines(catalogue(), damage(), [](size_t) { return std::string(); })) {
        text += name + ": " + line + "\n";
    }
    return text;
}

} // namespace LegoIsland
