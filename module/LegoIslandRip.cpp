#include "module/LegoIslandRip.h"

#include "files/Outputs.h"
#include "frame/Bytes.h"
#include "frame/OutputNames.h"
#include "frame/PrintableText.h"
#include "frame/RipLog.h"
#include "module/Catalogue.h"
#include "module/Extractors.h"
#include "module/Manifest.h"
#include "module/ObjectFiles.h"
#include "script/Parser.h"
#include "script/Report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

namespace LegoIsland {

using RipUtil::OptionId;
using RipUtil::OptionUse;
using RipUtil::RipInput;
using RipUtil::RipLog;
using RipUtil::RipSettings;

namespace {

// Only the address of the tag's text is handed on, not its length, so `tag` has to be a whole tag
// constant and not a view cut out of a longer text.
bool fieldHoldsTag(const std::array<uint8_t, tagSize>& field, std::string_view tag)
{
    return RipUtil::tagEquals(reinterpret_cast<const char*>(field.data()), tag.data());
}

// Why an object was passed over without an extractor, as the manifest says it.
constexpr const char* switchedOff = "switched off";
constexpr const char* unsupportedType = "unsupported type";

// Hands one group of data chunks to the extractor of its object's kind, or to
// the raw copy when that is asked for and no extractor knows the kind.
// Returns why nothing was attempted, or nullptr when something was.
const char* extractGroup(const LegoIslandRip& module, ObjectFiles& files, RipInput& input, const MxObChunk* object,
                         const Catalogue::Group& group)
{
    const ChunkList& chunks = group.chunks;
    if (object == nullptr) {
        // Data chunks of an object the file does not describe: nothing says
        // how to extract them.
        RipLog::warning("Missing MxOb for object " + RipUtil::intToText(files.objectId()));
    } else {
        // The first chunk settles the kind of a moving picture even when its extraction is off.
        switch (group.kind) {
        case MediaKind::smackerVideo:
            return module.smackerEnabled ? (ripSmacker(files, input, chunks), nullptr) : switchedOff;
        case MediaKind::flcAnimation:
            if (!module.partialFlcEnabled && !module.gifEnabled) {
                return switchedOff;
            }
            ripFlc(files, input, chunks, {.bmpSeries = module.partialFlcEnabled, .gif = module.gifEnabled});
            return nullptr;
        case MediaKind::phonemeAnimation:
            if (!module.partialPhonemeEnabled && !module.gifEnabled) {
                return switchedOff;
            }
            ripPhoneme(files, input, chunks, {.bmpSeries = module.partialPhonemeEnabled, .gif = module.gifEnabled});
            return nullptr;
        case MediaKind::sound:
            return module.waveEnabled ? (ripSound(files, input, chunks, module), nullptr) : switchedOff;
        case MediaKind::stillImage:
            return module.bmapEnabled ? (ripBitmap(files, input, chunks), nullptr) : switchedOff;
        case MediaKind::unhandled:
        case MediaKind::noObject:
            break;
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
            RipLog::warning("Unrecognized MxOb ID " + RipUtil::intToText(object->typeId) + " for object " +
                            RipUtil::intToText(object->objectId) + " (address: " +
                            RipUtil::uintToText(static_cast<uint32_t>(object->offset)) + ")");
            break;
        }
    }
    if (!module.rawEnabled) {
        return unsupportedType;
    }
    ripRaw(files, input, chunks);
    return nullptr;
}

// The files written, by their names without the folders of the output base.
std::vector<std::string> writtenFileNames(const ObjectFiles& files)
{
    std::vector<std::string> names;
    for (const std::string& name : files.written()) {
        // The name starts one past the last separator: with the separator at index 3, the copy
        // begins at index 4.
        names.push_back(name.substr(static_cast<size_t>(RipUtil::lastSeparator(name) + 1)));
    }
    return names;
}

} // namespace

LegoIslandRip::LegoIslandRip() : RipModule("LEGO Island", "Ripper for LEGO Island scripts") {}

RipUtil::OptionRefusal LegoIslandRip::checkOptions(const RipSettings& settings) const
{
    // Options are checked in command-line order and the first refusal ends the check, so a later
    // mistake shows only once the earlier one is corrected.
    for (const OptionUse& use : RipUtil::readCommandLine(settings)) {
        const std::string name(use.option->name);
        switch (use.option->id) {
        case OptionId::ids:
            if (!use.value) {
                return {use.at, "Missing object id list after " + name};
            }
            // The list is read into a temporary selection, so checking leaves the module's own
            // selection untouched.
            if (!Selection().addIdList(*use.value)) {
                return {use.at, "Bad object id list: " + RipUtil::printableText(*use.value)};
            }
            break;
        case OptionId::namePattern:
            if (!use.value) {
                return {use.at, "Missing name pattern after " + name};
            }
            break;
#if !TARNEX_MANIFEST
        case OptionId::manifest:
            return {use.at, "This build of tarnex has no manifest support (it was built without nlohmann/json)"};
#endif
        default:
            break;
        }
    }
    // An empty refusal means that the options are accepted.
    return {};
}

void LegoIslandRip::parseModuleOptions(const RipSettings& settings)
{
    // Lists and patterns add up within one command line, not across calls.
    selection.clear();
    for (const OptionUse& use : RipUtil::readCommandLine(settings)) {
        switch (use.option->id) {
        case OptionId::noLog:
            logEnabled = false;
            break;
        case OptionId::enableReport:
            reportEnabled = true;
            break;
        case OptionId::noSmacker:
            smackerEnabled = false;
            break;
        case OptionId::noBmap:
            bmapEnabled = false;
            break;
        case OptionId::noWave:
            waveEnabled = false;
            break;
        // Each only-option writes the same four switches; the phoneme switch stays.
        case OptionId::smackerOnly:
            smackerEnabled = true;
            partialFlcEnabled = bmapEnabled = waveEnabled = false;
            break;
        case OptionId::flcOnly:
            partialFlcEnabled = true;
            smackerEnabled = bmapEnabled = waveEnabled = false;
            break;
        case OptionId::bmapOnly:
            bmapEnabled = true;
            smackerEnabled = partialFlcEnabled = waveEnabled = false;
            break;
        case OptionId::waveOnly:
            waveEnabled = true;
            smackerEnabled = partialFlcEnabled = bmapEnabled = false;
            break;
        case OptionId::partialFlc:
            partialFlcEnabled = true;
            break;
        case OptionId::partialPhoneme:
            partialPhonemeEnabled = true;
            break;
        case OptionId::forceWaveLoop:
            forceWaveLoop = true;
            break;
        case OptionId::list:
            listOnly = true;
            break;
        case OptionId::manifest:
            manifestEnabled = true;
            break;
        case OptionId::ids:
            if (use.value) {
                selection.addIdList(*use.value);
            }
            break;
        case OptionId::namePattern:
            if (use.value) {
                selection.addNamePattern(*use.value);
            }
            break;
        case OptionId::names:
            namesInFileNames = true;
            break;
        case OptionId::raw:
            rawEnabled = true;
            break;
        case OptionId::gif:
            gifEnabled = true;
            break;
        case OptionId::salvage:
            salvageEnabled = true;
            break;
        default:
            break;
        }
    }
    // -1 is the value that means "not given" for the loop values.
    if (settings.loopFadeLen != -1.0) {
        loopFadeLen = settings.loopFadeLen;
    }
    if (settings.loopFadeSil != -1.0) {
        loopFadeSil = settings.loopFadeSil;
    }
}

bool LegoIslandRip::recognise(RipInput& input, RipSettings& settings, RipUtil::ModuleContext&)
{
    // Has to run before the tests, since `salvageEnabled` decides below whether a wrong size is
    // accepted, and rip and list rely on the switches it sets.
    parseModuleOptions(settings);
    // The note belongs to one input; without clearing it, a file refused for another reason would
    // carry the note of the one before.
    nearMiss_.clear();

    constexpr int32_t headerSize = chunkHeadSize + 2 * tagSize;
    // A shorter file cannot hold the four fields, so none of the reads below runs past its end.
    if (input.size() < headerSize) {
        return false;
    }
    input.seekTo(0);
    std::array<uint8_t, tagSize> field{};
    input.read(tagSize, field.data());
    if (!fieldHoldsTag(field, Tag::RIFF)) {
        return false;
    }
    // The reads follow one another without seeking, and the same buffer is used again for each
    // field, so their order is the order in the file.
    input.read(4, field.data());
    const auto riffSize = static_cast<uint32_t>(
        RipUtil::bytesToInt(4, field.data(), RipUtil::ByteOrder::little, RipUtil::Signedness::unsignedValue));
    // The size counts the bytes after its own field; the test compares modulo
    // 2^32, the note the true sum.
    const uint64_t statedSize = uint64_t{riffSize} + chunkHeadSize;
    // A size field of 1000 states 1008 bytes. Near the top the sum needs 33 bits: 4294967295
    // states 4294967303, which compares as 7. The file's length is cut to 32 bits in the same way.
    const bool sizeMatches = static_cast<uint32_t>(statedSize) == static_cast<uint32_t>(input.size());
    input.read(tagSize, field.data());
    if (!fieldHoldsTag(field, Tag::OMNI)) {
        return false;
    }
    input.read(tagSize, field.data());
    if (!fieldHoldsTag(field, Tag::MxHd)) {
        return false;
    }
    // The size result is used only after all three tags have matched, so a file of another format
    // is turned away without a near-miss note.
    if (sizeMatches || salvageEnabled) {
        // Salvaged, a file cut short parses until its end and one extended
        // until its stated end: the parse bounds every list by both.
        return true;
    }
    // A broken download or a file with bytes appended: everything but the
    // size says it is a script file, so say what is wrong and what to do.
    nearMiss_ = "The file's RIFF header states a size of " + std::to_string(statedSize) +
                " bytes, but the file has " + std::to_string(input.size()) +
                " bytes: it may be cut short or have bytes appended; " +
                std::string(RipUtil::optionOf(OptionId::salvage).name) + " extracts what it can";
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
    // The length is tested first and the conditions stop at the first that fails, so tagAt never
    // reads beyond the end of a short head.
    if (head.size() < scriptHeadSize || !tagAt(0, Tag::RIFF) || !tagAt(chunkHeadSize, Tag::OMNI) ||
        !tagAt(chunkHeadSize + tagSize, Tag::MxHd)) {
        return std::nullopt;
    }
    const auto riffSize = static_cast<uint32_t>(
        RipUtil::bytesToInt(4, head.data() + tagSize, RipUtil::ByteOrder::little, RipUtil::Signedness::unsignedValue));
    // Added in 64 bits, so a size field close to 2^32 gives the true length and does not wrap
    // round to a small one.
    return uint64_t{riffSize} + chunkHeadSize;
}

void LegoIslandRip::rip(RipInput& input, const std::string& outputBase, RipSettings&,
                        RipUtil::ModuleContext& context)
{
    RipUtil::Outputs& outputs = *context.outputs;
    // A listing writes nothing but the manifest.
    if (logEnabled && !listOnly) {
        RipLog::open(outputs.createLog(outputBase + "-log.txt"));
    }
    input.reopen();

    RIFFOMNIChunk file;
    parseRIFFOMNI(file, input);
    if (reportEnabled && !listOnly) {
        const std::string reportName = outputBase + "-report.txt";
        reportUnwritten(writeReport(file, outputs.create(reportName)), reportName);
    }

    Catalogue catalogue(file.listMxSt, input);
    catalogue.select(selection);
    const auto& groups = catalogue.groups();
    std::vector<Outcome> outcomes(manifestEnabled ? groups.size() : 0);
    const auto writeManifestFile = [&] {
        const std::string manifestName = outputBase + "-objects.json";
        reportUnwritten(writeManifest(outputs.create(manifestName), input, catalogue, outcomes, listOnly),
                        manifestName);
    };
    if (listOnly) {
        printListing(std::cout, input, catalogue);
        if (manifestEnabled) {
            writeManifestFile();
        }
        return;
    }

    for (size_t g = 0; g < groups.size(); ++g) {
        const Catalogue::Group& group = groups[g];
        // What is not selected is not looked at, and leaves no line.
        if (!group.selected) {
            continue;
        }
        const MxObChunk* object = group.object != Catalogue::none ? catalogue.objects()[group.object].record : nullptr;
        ObjectFiles files(outputs, outputBase, group.id,
                          namesInFileNames && object != nullptr ? safeName(object->name) : std::string());
        try {
            const char* passedOver = extractGroup(*this, files, input, object, group);
            if (manifestEnabled) {
                Outcome& outcome = outcomes[g];
                outcome.outputs = writtenFileNames(files);
                // An animation of fewer than two chunks has no frame to write.
                outcome.skipped = passedOver != nullptr          ? passedOver
                                  : !files.firstFailure().empty() ? files.firstFailure()
                                                                  : "no frames";
            }
        } catch (const std::exception& failure) {
            // The manifest still tells what this run wrote before the failure ended it.
            if (manifestEnabled) {
                outcomes[g].outputs = writtenFileNames(files);
                outcomes[g].skipped = failure.what();
                writeManifestFile();
            }
            throw;
        }
    }
    if (manifestEnabled) {
        writeManifestFile();
    }
}

} // namespace LegoIsland
