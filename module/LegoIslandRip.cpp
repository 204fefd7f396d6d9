#include "module/LegoIslandRip.h"

#include "frame/Bytes.h"
#include "frame/OutputNames.h"
#include "frame/RipLog.h"
#include "module/Extractors.h"
#include "script/Parser.h"
#include "script/Report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace LegoIsland {

using RipUtil::RipInput;
using RipUtil::RipLog;
using RipUtil::RipSettings;

namespace {

// Object records by id: every object of every stream, children at any depth,
// each id once. Of two objects with the same id the one met later in a walk
// of the streams, each object before its children, is kept.
class ObjectIndex {
public:
    explicit ObjectIndex(const LISTMxStChunk& streams)
    {
        for (const MxStChunk& stream : streams.streams) {
            if (stream.mxOb.kind == ChunkKind::MxOb) {
                enter(stream.mxOb);
            }
        }
        // Sorted stably, the object met last is the last of its id's run.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }

    // The object of `id`, or nullptr when the file describes none.
    const MxObChunk* find(int32_t id) const
    {
        const auto after = std::upper_bound(entries_.begin(), entries_.end(), id,
                                            [](int32_t key, const Entry& entry) { return key < entry.first; });
        return after == entries_.begin() || std::prev(after)->first != id ? nullptr : std::prev(after)->second;
    }

private:
    using Entry = std::pair<int32_t, const MxObChunk*>;

    void enter(const MxObChunk& object)
    {
        std::vector<const MxObChunk*> pending{&object};
        while (!pending.empty()) {
            const MxObChunk* current = pending.back();
            pending.pop_back();
            entries_.emplace_back(current->objectId, current);
            const auto& children = current->listMxCh.children;
            for (auto child = children.rbegin(); child != children.rend(); ++child) {
                pending.push_back(&*child);
            }
        }
    }

    std::vector<Entry> entries_;
};

// The data chunks of every object, grouped by object id in ascending order,
// each group in file order: one array of the whole file's chunks, filled
// group by group after counting them, so a million chunks cost a million
// pointers and no sorting of them.
class ChunkGroups {
public:
    explicit ChunkGroups(const LISTMxStChunk& list)
    {
        std::vector<int32_t> ids;
        for (const MxStChunk& stream : list.streams) {
            for (const MxChChunk& chunk : stream.listMxDa.chunks) {
                ids.push_back(chunk.objectId);
            }
        }
        std::sort(ids.begin(), ids.end());
        // Each id's run in the sorted ids is the place its group takes.
        for (size_t at = 0; at < ids.size(); ++at) {
            if (at == 0 || ids[at] != ids[at - 1]) {
                groupIds_.push_back(ids[at]);
                groupStarts_.push_back(at);
            }
        }
        groupStarts_.push_back(ids.size());

        std::vector<size_t> filled(groupStarts_.begin(), groupStarts_.end() - 1);
        chunks_.resize(ids.size());
        size_t group = 0;
        for (const MxStChunk& stream : list.streams) {
            for (const MxChChunk& chunk : stream.listMxDa.chunks) {
                // Chunks of one object usually follow each other.
                if (groupIds_[group] != chunk.objectId) {
                    group = static_cast<size_t>(std::lower_bound(groupIds_.begin(), groupIds_.end(), chunk.objectId) -
                                                groupIds_.begin());
                }
                chunks_[filled[group]++] = &chunk;
            }
        }
    }

    // Calls `visit(id, chunks)` for every group in ascending id order.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (size_t group = 0; group < groupIds_.size(); ++group) {
            const size_t start = groupStarts_[group];
            visit(groupIds_[group], ChunkList(chunks_.data() + start, groupStarts_[group + 1] - start));
        }
    }

private:
    std::vector<int32_t> groupIds_;
    std::vector<size_t> groupStarts_; // one more than the groups: the last is the end
    std::vector<const MxChChunk*> chunks_;
};

bool mediaHoldsTag(RipInput& input, const MxChChunk& chunk, int32_t mediaOffset, std::string_view tag)
{
    seekIntoMedia(input, chunk, mediaOffset);
    char found[tagSize];
    input.read(tagSize, found);
    return RipUtil::tagEquals(found, tag.data());
}

bool fieldHoldsTag(const std::array<uint8_t, tagSize>& field, std::string_view tag)
{
    return RipUtil::tagEquals(reinterpret_cast<const char*>(field.data()), tag.data());
}

// The help block's lines for the module's options beyond the usage text.
std::string moduleOptionHelp()
{
    static const RipUtil::OptionHelp options[] = {
        {"--gif", {"Write every FLC and phoneme animation", "as one looping animated GIF"}},
        {"--salvage", {"Extract what a file cut short or with", "bytes appended holds"}},
    };
    return RipUtil::formatOptionHelp(options);
}

} // namespace

LegoIslandRip::LegoIslandRip()
    : RipModule("LEGO Island", "Ripper for LEGO Island scripts", false, {}, moduleOptionHelp())
{
}

void LegoIslandRip::parseModuleOptions(const RipSettings& settings)
{
    struct Flag {
        const char* text;
        void (*apply)(LegoIslandRip&);
    };
    static const Flag flags[] = {
        {"--nolog", [](LegoIslandRip& m) { m.logEnabled = false; }},
        {"--enable_report", [](LegoIslandRip& m) { m.reportEnabled = true; }},
        {"--nosmacker", [](LegoIslandRip& m) { m.smackerEnabled = false; }},
        {"--nobmap", [](LegoIslandRip& m) { m.bmapEnabled = false; }},
        {"--nowave", [](LegoIslandRip& m) { m.waveEnabled = false; }},
        {"--smackeronly",
         [](LegoIslandRip& m) {
             m.smackerEnabled = true;
             m.partialFlcEnabled = m.bmapEnabled = m.waveEnabled = false;
         }},
        {"--flconly",
         [](LegoIslandRip& m) {
             m.partialFlcEnabled = true;
             m.smackerEnabled = m.bmapEnabled = m.waveEnabled = false;
         }},
        {"--bmaponly",
         [](LegoIslandRip& m) {
             m.bmapEnabled = true;
             m.smackerEnabled = m.partialFlcEnabled = m.waveEnabled = false;
         }},
        {"--waveonly",
         [](LegoIslandRip& m) {
             m.waveEnabled = true;
             m.smackerEnabled = m.partialFlcEnabled = m.bmapEnabled = false;
         }},
        {"--enable_partial_flc", [](LegoIslandRip& m) { m.partialFlcEnabled = true; }},
        {"--enable_partial_phoneme", [](LegoIslandRip& m) { m.partialPhonemeEnabled = true; }},
        {"--force_wave_loop", [](LegoIslandRip& m) { m.forceWaveLoop = true; }},
        {"--gif", [](LegoIslandRip& m) { m.gifEnabled = true; }},
        {"--salvage", [](LegoIslandRip& m) { m.salvageEnabled = true; }},
    };

    // The input path (index 1) is tested like every other argument.
    const int32_t count = std::min<int32_t>(settings.argCount, static_cast<int32_t>(settings.args.size()));
    for (int32_t i = 1; i < count; ++i) {
        for (const Flag& flag : flags) {
            if (settings.args[static_cast<size_t>(i)] == flag.text) {
                flag.apply(*this);
                break;
            }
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
    parseModuleOptions(settings);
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
    if (sizeMatches || salvageEnabled) {
        // Salvaged, a file cut short parses until its end and one extended
        // until its stated end: the parse bounds every list by both.
        return true;
    }
    // A broken download or a file with bytes appended: everything but the
    // size says it is a script file, so say what is wrong and what to do.
    nearMiss_ = "The file's RIFF header states a size of " + std::to_string(statedSize) +
                " bytes, but the file has " + std::to_string(input.size()) +
                " bytes: it may be cut short or have bytes appended; --salvage extracts what it can";
    return false;
}

void LegoIslandRip::rip(RipInput& input, const std::string& outputBase, RipSettings&, RipUtil::ModuleContext&)
{
    if (logEnabled) {
        RipLog::open(outputBase + "-log.txt");
    }
    input.reopen();

    RIFFOMNIChunk file;
    parseRIFFOMNI(file, input);
    if (reportEnabled) {
        const std::string reportName = outputBase + "-report.txt";
        reportUnwritten(writeReport(file, reportName), reportName);
    }

    const ObjectIndex objectsById(file.listMxSt);
    const ChunkGroups chunksById(file.listMxSt);
    chunksById.forEach([&](int32_t id, const ChunkList& chunks) {
        const MxObChunk* found = objectsById.find(id);
        if (found == nullptr) {
            // Data chunks of an object the file does not describe: nothing
            // says how to extract them.
            RipLog::warning("Missing MxOb for object " + RipUtil::intToText(id));
            return;
        }
        const MxObChunk& object = *found;
        switch (static_cast<ObjectType>(object.typeId)) {
        case ObjectType::movingPicture: {
            // The first chunk settles the kind even when its extraction is off.
            const MxChChunk& first = *chunks.front();
            if (mediaHoldsTag(input, first, Smacker::signatureAt, Tag::SMK2)) {
                if (smackerEnabled) {
                    ripSmacker(outputBase, input, id, chunks);
                }
            } else if (mediaHoldsTag(input, first, Animation::flcSignatureAt, Tag::BABL)) {
                if (partialFlcEnabled || gifEnabled) {
                    ripFlc(outputBase, input, id, chunks, {.bmpSeries = partialFlcEnabled, .gif = gifEnabled});
                }
            } else if (partialPhonemeEnabled || gifEnabled) {
                ripPhoneme(outputBase, input, id, chunks, {.bmpSeries = partialPhonemeEnabled, .gif = gifEnabled});
            }
            break;
        }
        case ObjectType::sound:
            if (waveEnabled) {
                ripSound(outputBase, input, id, chunks, *this);
            }
            break;
        case ObjectType::stillImage:
            if (bmapEnabled) {
                ripBitmap(outputBase, input, id, chunks);
            }
            break;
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
            RipLog::warning("Unrecognized MxOb ID " + RipUtil::intToText(object.typeId) + " for object " +
                            RipUtil::intToText(object.objectId) + " (address: " +
                            RipUtil::uintToText(static_cast<uint32_t>(object.offset)) + ")");
            break;
        }
    });
}

} // namespace LegoIsland
