#include "run/LegoIslandRip.h"

#include "files/Outputs.h"
#include "files/Bytes.h"
#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "extract/AnimationFrames.h"
#include "extract/Extractors.h"
#include "extract/MediaExtractors.h"
#include "catalogue/HtmlPage.h"
#include "catalogue/Manifest.h"
#include "media/Sha256.h"
#include "extract/ObjectFiles.h"
#include "files/HandedWrites.h"
#include "script/Parser.h"
#include "script/Report.h"

#include <algorithm>
#include <array>
#include <deque>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace LegoIsland {

using RipUtil::RipInput;
using RipUtil::MessageStyle;
using RipUtil::RipLog;
using RipUtil::RunConfig;

namespace {

bool fieldHoldsTag(const std::array<uint8_t, tagSize>& field, std::string_view tag)
{
    return RipUtil::tagEquals(reinterpret_cast<const char*>(field.data()), tag.data());
}

// Why an object was passed over without an extractor, as the manifest says it.
constexpr const char* switchedOff = "switched off";
constexpr const char* unsupportedType = "unsupported type";

// True when the switches leave out objects of `kind`.
bool kindSwitchedOff(const RunConfig& config, MediaKind kind)
{
    const MediaExtractor* extractor = extractorOf(kind);
    return extractor != nullptr && extractor->switchedOff(config);
}

// Hands one group of data chunks to the extractor of its object's kind, or to
// the raw copy when that is asked for and no extractor knows the kind.
// Returns why nothing was attempted, or nullptr when something was.
const char* extractGroup(const RunConfig& config, const RipUtil::RunContext& context, ObjectFiles& files,
                         RipInput& input, const MxObChunk* object, const Catalogue::Group& group)
{
    RipLog& log = *context.log;
    const bool explained = context.style == MessageStyle::explained;
    const ChunkList& chunks = group.chunks;
    if (object == nullptr) {
        // Data chunks of an object the file does not describe: nothing says
        // how to extract them. Told, but no damage by itself: the damage that
        // cost the record, if any, is told where it lies.
        if (explained) {
            log.contentWarning(files.objectText() + ": " + std::string(noRecordText));
        } else {
            log.contentWarning("Missing MxOb for " + files.objectText());
        }
    } else {
        // The first chunk settles the kind of a moving picture even when its extraction is off.
        if (kindSwitchedOff(config, group.kind)) {
            return switchedOff;
        }
        if (const MediaExtractor* extractor = extractorOf(group.kind)) {
            extractor->extract(files, input, chunks, config, !explained);
            return nullptr;
        }
        switch (static_cast<ObjectType>(object->typeId)) {
        // Nothing to extract, passed over without a message.
        case ObjectType::quiet6:
        case ObjectType::composite:
        case ObjectType::quiet8:
        case ObjectType::quiet9:
        case ObjectType::quiet11:
            break;
        // Nothing to extract either, but warned about like an unknown code.
        case ObjectType::warned5:
        default:
            log.contentWarning("Unrecognized MxOb ID " + RipUtil::intToText(object->typeId) + " for " +
                            files.objectText() + " (address: " +
                            RipUtil::uintToText(static_cast<uint32_t>(object->offset)) + ")");
            break;
        }
    }
    if (!config.raw) {
        return object == nullptr && explained ? noRecordText.data() : unsupportedType;
    }
    ripRaw(files, input, chunks);
    return nullptr;
}

// The digests a manifest of the commands carries: the input's and those of
// the files written beside it.
ManifestHashes manifestHashes(const RipUtil::RunContext& context, const std::string& outputBase)
{
    if (!context.fileHashes) {
        return {};
    }
    return {true, outputBase.substr(0, static_cast<size_t>(RipUtil::lastSeparator(outputBase) + 1))};
}

// The bare name of an output, as the manifest names it.
std::string fileNameOf(const std::string& name)
{
    return name.substr(static_cast<size_t>(RipUtil::lastSeparator(name) + 1));
}

// The digest of one file a listing's rip would write, kept by its name once
// the file is complete.
class DigestOnClose final : public RipUtil::WrittenBytes {
public:
    explicit DigestOnClose(std::unordered_map<std::string, std::string>& digests) : digests_(digests) {}
    void add(std::span<const uint8_t> bytes) override { sha256_.add(bytes); }
    // A name written again holds the later file, as on disk.
    void completed(const std::string& name) override { digests_[fileNameOf(name)] = Writers::hexText(sha256_.digest()); }

private:
    std::unordered_map<std::string, std::string>& digests_;
    Writers::Sha256 sha256_;
};

// The files written, by their names without the folders of the output base.
std::vector<std::string> writtenFileNames(const ObjectFiles& files)
{
    std::vector<std::string> names;
    for (const std::string& name : files.written()) {
        names.push_back(fileNameOf(name));
    }
    return names;
}

} // namespace

void LegoIslandRip::warnOfSelection(Catalogue& catalogue, const RunConfig& config,
                                    const RipUtil::RunContext& context)
{
    // Only the command words say so: the old form's console stays as it was.
    if (context.style == MessageStyle::explained) {
        for (const RunConfig::Asked& ask : config.asked) {
            Selection alone;
            if (ask.byId) {
                alone.addIdList(ask.value);
            } else {
                alone.addNamePattern(ask.value);
            }
            catalogue.select(alone);
            bool any = false;
            bool anyOn = false;
            std::vector<std::string> offKinds;
            for (const Catalogue::Object& object : catalogue.objects()) {
                any = any || object.selected;
            }
            for (const Catalogue::Group& group : catalogue.groups()) {
                if (!group.selected) {
                    continue;
                }
                any = true;
                if (!kindSwitchedOff(config, group.kind)) {
                    anyOn = true;
                } else if (const std::string word = kindWord(group.kind, 0);
                           std::find(offKinds.begin(), offKinds.end(), word) == offKinds.end()) {
                    offKinds.push_back(word);
                }
            }
            const std::string& asked = ask.text;
            if (!any) {
                context.log->note("WARNING: " + asked + " matches no object");
            } else if (!anyOn && !offKinds.empty()) {
                std::string kinds;
                for (const std::string& word : offKinds) {
                    if (!kinds.empty()) {
                        kinds += ", ";
                    }
                    kinds += word;
                }
                context.log->note("WARNING: " + asked + " matches only objects whose kind is switched off (" + kinds + ")");
            }
        }
    }
    catalogue.select(config.selection);
}

std::unordered_map<std::string, std::string> LegoIslandRip::digestsOfRip(RipInput& input, const std::string& outputBase,
                                                                       const RunConfig& config,
                                                                       const RipUtil::RunContext& context)
{
    std::unordered_map<std::string, std::string> digests;
    // Only the objects' files: the log, the manifest and the page are no outputs of an object.
    RunConfig ripping = config;
    ripping.log = false;
    ripping.manifest = false;
    ripping.html = false;
    RipUtil::Outputs outputs({}, config.limits.outputBytes, config.limits.outputText);
    outputs.writeNowhere(true);
    if (context.outputs != nullptr) {
        outputs.sharePictureMemory(context.outputs->pictureMemory());
    }
    outputs.showNowhereTo([&digests] { return std::make_unique<DigestOnClose>(digests); });
    // The listing tells what the input holds and lost its own way: the rip's lines reach nobody.
    std::ostream unheard(nullptr);
    RipLog quiet(unheard, *context.log);
    RipUtil::RunContext ripContext = context;
    ripContext.outputs = &outputs;
    ripContext.log = &quiet;
    ripContext.tally = nullptr;
    ripContext.page = nullptr;
    try {
        rip(input, outputBase, ripping, ripContext);
    } catch (const std::exception&) {
        // What ended the rip (the output limit, a failure) leaves the files
        // completed before it; the one it ended has no digest.
    }
    return digests;
}

void LegoIslandRip::list(RipInput& input, const std::string& outputBase, const RunConfig& config,
                         RipUtil::RunContext& context, std::ostream& out, RipUtil::ListForm form,
                         const std::string& linePrefix)
{
    // The rip that hashes the files runs first: what it read is let go
    // before the listing reads the input again.
    std::unordered_map<std::string, std::string> digests;
    const bool hashed = form == RipUtil::ListForm::json && context.fileHashes;
    if (hashed) {
        digests = digestsOfRip(input, outputBase, config, context);
    }
    input.rewind();
    RipLog& log = *context.log;
    RIFFOMNIChunk file;
    parseRIFFOMNI(file, input, log);
    Catalogue catalogue(file.listMxSt, input, context.style);
    warnOfSelection(catalogue, config, context);
    std::unique_ptr<DamageAccount> damage;
    if (parseMetDamage(file, input)) {
        damage = std::make_unique<DamageAccount>(file, catalogue, input);
    }
    // Names only: nothing is made.
    RipUtil::Outputs noFiles;
    // What a rip with these options would write for a group, or why nothing.
    const auto predict = [&](int32_t id, const MxObChunk* object, MediaKind kind, const ChunkList& chunks) {
        const ObjectFiles files(noFiles, log, context.style, outputBase, id,
                                config.namesInFileNames && object != nullptr ? safeName(object->name) : std::string());
        Outcome outcome;
        if (object != nullptr && kindSwitchedOff(config, kind)) {
            outcome.skipped = switchedOff;
            return outcome;
        }
        if (const MediaExtractor* extractor = extractorOf(kind)) {
            return extractor->predict(files, chunks, config);
        }
        if (config.raw) {
            outcome.outputs.push_back(files.name("raw", ".bin"));
        } else {
            outcome.skipped = object == nullptr ? noRecordText : unsupportedType;
        }
        return outcome;
    };
    const auto& groups = catalogue.groups();
    std::vector<Outcome> outcomes(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        const Catalogue::Group& group = groups[g];
        const MxObChunk* object = group.object != Catalogue::none ? catalogue.objects()[group.object].record : nullptr;
        outcomes[g] = predict(group.id, object, group.kind, group.chunks);
    }
    // The first file a rip would write, as the listing shows it.
    const auto fileOf = [&](size_t group) -> std::string {
        const std::vector<std::string>& names = outcomes[group].outputs;
        return names.empty() ? "-" : names.front();
    };
    // What is lost is said where a status 7 is explained, as extract says it.
    if (damage && !damage->whole()) {
        const auto outputOf = [&](size_t index) {
            const size_t group = catalogue.objects()[index].group;
            const std::string name = group != Catalogue::none ? fileOf(group) : std::string("-");
            return name == "-" ? std::string() : name.substr(static_cast<size_t>(RipUtil::lastSeparator(name) + 1));
        };
        for (const std::string& line : damageLines(catalogue, *damage, outputOf)) {
            log.warning(line);
        }
        context.inputDamaged = true;
    }
    if (form == RipUtil::ListForm::json) {
        printManifest(out, input, catalogue, outcomes, damage.get(), context.inputName,
                      ManifestHashes{context.fileHashes, std::nullopt, hashed ? &digests : nullptr});
        return;
    }
    std::string text;
    // Every line has the same fields: the mark of an object that is not
    // complete ("-" for one that is) stands before the name, which stays last.
    const auto line = [&](int32_t id, const std::string& kind, const ChunkList& chunks, const std::string& fileName,
                          std::string_view mark, std::string_view name) {
        text += linePrefix + RipUtil::intToText(id) + '\t' + kind + '\t' + std::to_string(chunks.size()) + '\t' +
                std::to_string(mediaBytesPresent(input, chunks)) + '\t' + fileName + '\t' +
                std::string(mark.empty() ? std::string_view("-") : mark) + '\t' + printableText(name) + '\n';
        // Printed in pieces, so a file of a hundred thousand objects never holds its whole text.
        if (text.size() >= (1u << 16)) {
            out << text;
            text.clear();
        }
    };
    const auto& objects = catalogue.objects();
    for (size_t index = 0; index < objects.size(); ++index) {
        const Catalogue::Object& object = objects[index];
        if (!object.selected) {
            continue;
        }
        const MxObChunk& record = *object.record;
        const bool hasData = object.group != Catalogue::none;
        line(record.objectId, kindWord(object.kind, record.typeId), hasData ? groups[object.group].chunks : ChunkList(),
             hasData ? fileOf(object.group) : "-",
             damage                               ? verdictMark(damage->object(index).verdict)
             : !hasData && holdsMedia(record.typeId) ? verdictMark(Verdict::noData)
                                                     : std::string_view(),
             record.name);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        const Catalogue::Group& group = groups[g];
        if (group.object == Catalogue::none && group.selected) {
            line(group.id, kindWord(MediaKind::noObject, 0), group.chunks, fileOf(g),
                 noRecordText, {});
        }
    }
    out << text;
}

bool LegoIslandRip::check(RipInput& input, const RunConfig& config, RipUtil::RunContext& context, std::ostream& out,
                          RipUtil::ListForm form, const std::string& name)
{
    const bool json = form == RipUtil::ListForm::json;
    // The lines reach `out` as they come; the document takes them whole.
    std::ostringstream lines;
    std::string document;
    bool ok = true;
    // The rip's lines go where a check shows them, with the run's limit and prefix.
    RipLog checkLog(json ? lines : out, *context.log);
    RipUtil::RunContext checking = context;
    checking.log = &checkLog;
    const auto whole = [&] { return !checking.inputDamaged && checkLog.damageCount() == 0; };
    ripped_ = [&](const Catalogue& catalogue, const DamageAccount* damage, const std::string& failure) {
        if (!json) {
            return;
        }
        checkLog.reportHeldBack();
        CheckFindings findings;
        findings.ok = failure.empty() && whole();
        std::string line;
        for (std::istringstream text(lines.str()); std::getline(text, line);) {
            findings.messages.push_back(line);
        }
        findings.failure = failure;
        document = checkJson(name, input, catalogue, damage, findings);
    };
    struct Forget {
        LegoIslandRip& module;
        ~Forget() { module.ripped_ = nullptr; }
    } forget{*this};
    try {
        rip(input, context.outputBase, config, checking);
        checkLog.reportHeldBack();
        ok = whole();
        context.inputDamaged = checking.inputDamaged;
    } catch (const std::exception& failure) {
        checkLog.reportHeldBack();
        context.inputDamaged = checking.inputDamaged;
        if (json && document.empty()) {
            // Ended before there was a catalogue: the document says so of an empty one.
            const LISTMxStChunk noStreams;
            ripped_(Catalogue(noStreams, input, context.style), nullptr, failure.what());
        }
        out << document;
        throw;
    }
    if (json) {
        out << document;
    } else if (ok) {
        out << name << ": OK\n";
    }
    return ok;
}

std::string LegoIslandRip::failedInputJson(bool checking, const std::string& name, const std::string& error) const
{
    return LegoIsland::failedInputJson(checking, name, error);
}

bool LegoIslandRip::writeLinkingPage(RipUtil::Outputs& outputs, const std::string& name,
                                     const std::vector<RipUtil::LinkedPage>& pages)
{
    return writeTopPage(outputs.create(name), pages);
}

LegoIslandRip::LegoIslandRip() = default;

bool LegoIslandRip::recognise(RipInput& input, const RunConfig& config, RipUtil::RunContext&)
{
    nearMiss_.clear();

    constexpr int32_t headerSize = chunkHeadSize + 2 * tagSize;
    if (input.size() < headerSize) {
        return false;
    }
    input.seekTo(0);
    std::array<uint8_t, tagSize> field{};
    input.read(tagSize, field.data());
    if (!fieldHoldsTag(field, Tag::RIFF)) {
        return false;
    }
    input.read(4, field.data());
    const auto riffSize = static_cast<uint32_t>(
        RipUtil::bytesToInt(4, field.data(), RipUtil::ByteOrder::little, RipUtil::Signedness::unsignedValue));
    // The size counts the bytes after its own field; the test compares modulo
    // 2^32, the note the true sum.
    const uint64_t statedSize = uint64_t{riffSize} + chunkHeadSize;
    const bool sizeMatches = static_cast<uint32_t>(statedSize) == static_cast<uint32_t>(input.size());
    input.read(tagSize, field.data());
    if (!fieldHoldsTag(field, Tag::OMNI)) {
        return false;
    }
    input.read(tagSize, field.data());
    if (!fieldHoldsTag(field, Tag::MxHd)) {
        return false;
    }
    if (sizeMatches || config.salvage) {
        // Salvaged, a file cut short parses until its end and one extended
        // until its stated end: the parse bounds every list by both.
        return true;
    }
    // A broken download or a file with bytes appended: everything but the
    // size says it is a script file, so say what is wrong and what to do.
    nearMiss_ = "The file's RIFF header states a size of " + std::to_string(statedSize) +
                " bytes, but the file has " + std::to_string(input.size()) +
                " bytes: it may be cut short or have bytes appended";
    return false;
}

std::optional<uint64_t> LegoIslandRip::statedLength(std::span<const uint8_t> head) const
{
    // "RIFF", its size, "OMNI" and the tag of the first chunk.
    constexpr size_t scriptHeadSize = chunkHeadSize + 2 * tagSize;
    static_assert(scriptHeadSize <= RipUtil::streamHeadSize);
    const auto tagAt = [&](size_t at, std::string_view tag) {
        return RipUtil::tagEquals(reinterpret_cast<const char*>(head.data() + at), tag.data());
    };
    if (head.size() < scriptHeadSize || !tagAt(0, Tag::RIFF) || !tagAt(chunkHeadSize, Tag::OMNI) ||
        !tagAt(chunkHeadSize + tagSize, Tag::MxHd)) {
        return std::nullopt;
    }
    const auto riffSize = static_cast<uint32_t>(
        RipUtil::bytesToInt(4, head.data() + tagSize, RipUtil::ByteOrder::little, RipUtil::Signedness::unsignedValue));
    return uint64_t{riffSize} + chunkHeadSize;
}

void LegoIslandRip::rip(RipInput& input, const std::string& outputBase, const RunConfig& config,
                        RipUtil::RunContext& context)
{
    RipUtil::Outputs& outputs = *context.outputs;
    RipLog& log = *context.log;
    const bool explained = context.style == MessageStyle::explained;
    // A listing writes nothing but the manifest.
    if (config.log && !config.listOnly) {
        const std::string logName = RipUtil::outputName(outputBase, {}, "-log.txt");
        if (explained) {
            log.openLater([&outputs, logName] { return outputs.createLog(logName); });
        } else {
            log.open(outputs.createLog(logName));
        }
    }
    input.rewind();

    RIFFOMNIChunk file;
    parseRIFFOMNI(file, input, log);
    if (config.report && !config.listOnly) {
        const std::string reportName = RipUtil::outputName(outputBase, {}, "-report.txt");
        reportUnwritten(writeReport(file, outputs.create(reportName)), log, context.style, outputs, reportName);
    }

    Catalogue catalogue(file.listMxSt, input, context.style);
    warnOfSelection(catalogue, config, context);
    const auto& groups = catalogue.groups();
    // Salvaging is asking what the damage cost; without it every output of
    // the compatible form stays as it always was, and a whole file's outputs
    // are the same either way.
    std::unique_ptr<DamageAccount> damage;
    if ((config.salvage || context.reportDamage) && parseMetDamage(file, input)) {
        // The old form salvages a file with bytes appended as the file without them.
        damage = std::make_unique<DamageAccount>(file, catalogue, input, context.reportDamage);
    }
    std::vector<std::string> firstOutputs(damage ? groups.size() : 0);
    const auto tellDamage = [&] {
        if (!damage || damage->whole()) {
            return;
        }
        const auto outputOf = [&](size_t object) {
            const size_t group = catalogue.objects()[object].group;
            return group != Catalogue::none && group < firstOutputs.size() ? firstOutputs[group] : std::string();
        };
        for (const std::string& line : damageLines(catalogue, *damage, outputOf)) {
            log.warning(line);
        }
        context.inputDamaged = true;
    };
    // The manifest and the page both tell what became of every group.
    const bool outcomesKept = config.manifest || config.html;
    std::vector<Outcome> outcomes(outcomesKept ? groups.size() : 0);
    const auto writeCatalogues = [&] {
        if (config.manifest) {
            const std::string manifestName = RipUtil::outputName(outputBase, {}, "-objects.json");
            reportUnwritten(
                writeManifest(outputs.create(manifestName), input, catalogue, outcomes, config.listOnly, damage.get(),
                              context.inputName, manifestHashes(context, outputBase)),
                log, context.style, outputs, manifestName);
        }
        if (config.html) {
            const std::string pageName =
                context.pageName.empty() ? RipUtil::outputName(outputBase, {}, "-index.html") : context.pageName;
            const bool written =
                writeHtmlPage(outputs.create(pageName), input, catalogue, outcomes, config.listOnly, damage.get());
            reportUnwritten(written, log, context.style, outputs, pageName);
            if (context.page != nullptr) {
                *context.page = countPage(catalogue, outcomes, config.listOnly);
                context.page->written = written;
            }
        }
    };
    if (config.listOnly) {
        std::vector<std::string_view> marks;
        if (damage != nullptr) {
            marks.reserve(catalogue.objects().size());
            for (size_t index = 0; index < catalogue.objects().size(); ++index) {
                marks.push_back(verdictMark(damage->object(index).verdict));
            }
        }
        printListing(std::cout, input, catalogue, marks);
        tellDamage();
        writeCatalogues();
        return;
    }

    // Objects' files are written by the writer threads while the next objects
    // are read; what became of each is told, and recorded, in its turn.
    const RipUtil::HandedWrites handedWrites(outputs, log);
    // The groups begun and not yet told, in order: a failure told in its
    // turn (a sound whose file failed) ends the run at the first of them.
    std::deque<std::shared_ptr<ObjectFiles>> untold;
    std::deque<size_t> untoldGroups;
    try {
        for (size_t g = 0; g < groups.size(); ++g) {
            const Catalogue::Group& group = groups[g];
            // What is not selected is not looked at, and leaves no line.
            if (!group.selected) {
                continue;
            }
            const MxObChunk* object = group.object != Catalogue::none ? catalogue.objects()[group.object].record : nullptr;
            const auto files = std::make_shared<ObjectFiles>(
                outputs, log, context.style, outputBase, group.id,
                config.namesInFileNames && object != nullptr ? safeName(object->name) : std::string(),
                // Messages of the explained style quote the object's name after its id.
                object != nullptr && explained ? object->name : std::string());
            untold.push_back(files);
            untoldGroups.push_back(g);
            const char* passedOver = extractGroup(config, context, *files, input, object, group);
            outputs.afterHanded([&, g, passedOver, files] {
                untold.pop_front();
                untoldGroups.pop_front();
                if (context.tally != nullptr) {
                    RipUtil::RunTally& tally = *context.tally;
                    if (passedOver == switchedOff) {
                        tally.flcSkipped += group.kind == MediaKind::flcAnimation ? 1 : 0;
                        tally.phonemeSkipped += group.kind == MediaKind::phonemeAnimation ? 1 : 0;
                    }
                    ++(!files->firstFailure().empty() ? tally.failed
                       : !files->written().empty()    ? tally.objectsWritten
                                                      : tally.skipped);
                }
                if (damage && !files->written().empty()) {
                    firstOutputs[g] = writtenFileNames(*files).front();
                }
                if (outcomesKept) {
                    Outcome& outcome = outcomes[g];
                    outcome.outputs = writtenFileNames(*files);
                    // An animation of fewer than two chunks has no frame to write.
                    outcome.skipped = passedOver != nullptr           ? passedOver
                                      : !files->firstFailure().empty() ? files->firstFailure()
                                      : files->keptAny()               ? "kept existing file"
                                                                       : "no frames";
                }
            });
        }
        outputs.settle();
    } catch (const std::exception& thrown) {
        std::exception_ptr ending = std::current_exception();
        std::string failure = thrown.what();
        // What the files before the failure came to is told before it; one
        // of them may end the run first, of a group begun earlier.
        try {
            outputs.settle();
        } catch (const std::exception& earlier) {
            ending = std::current_exception();
            failure = earlier.what();
        }
        if (context.tally != nullptr) {
            ++context.tally->failed;
        }
        // The manifest and the page still tell what this run wrote before the failure ended it.
        if (outcomesKept) {
            if (!untold.empty()) {
                outcomes[untoldGroups.front()].outputs = writtenFileNames(*untold.front());
                outcomes[untoldGroups.front()].skipped = failure;
            }
            writeCatalogues();
        }
        // A person is told what the file lost before what ended the run,
        // which may be its damage read as data.
        if (explained) {
            tellDamage();
        }
        if (ripped_) {
            ripped_(catalogue, damage.get(), failure);
        }
        std::rethrow_exception(ending);
    }
    tellDamage();
    writeCatalogues();
    if (ripped_) {
        ripped_(catalogue, damage.get(), {});
    }
}

} // namespace LegoIsland
