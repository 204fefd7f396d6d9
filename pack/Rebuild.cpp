#include "pack/Rebuild.h"

#include "files/OutputFile.h"
#include "files/Outputs.h"
#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "catalogue/MediaChunks.h"
#include "pack/Layout.h"
#include "pack/MediaFill.h"
#include "media/MediaReaders.h"

#include <algorithm>
#include <map>
#include <set>

namespace Pack {

using namespace LegoIsland;

std::span<const uint8_t> Plan::hold(std::vector<uint8_t> bytes)
{
    held_.push_back(std::move(bytes));
    return held_.back();
}

std::string refusalLine(const Refusal& refusal)
{
    std::string line = "object " + RipUtil::intToText(refusal.id);
    if (!refusal.objectName.empty()) {
        line += " \"" + RipUtil::printableText(refusal.objectName) + "\"";
    }
    return line + ": " + refusal.reason;
}

namespace {

// The media file kind each object kind takes, and how a refusal names it.
struct Taken {
    Writers::MediaFileKind file;
    const char* refusal;
};

std::optional<Taken> takenBy(MediaKind kind)
{
    switch (kind) {
    case MediaKind::sound:
        return Taken{Writers::MediaFileKind::wave, "a sound takes a WAV file"};
    case MediaKind::stillImage:
        return Taken{Writers::MediaFileKind::bmp, "a still image takes a BMP file"};
    case MediaKind::smackerVideo:
        return Taken{Writers::MediaFileKind::smacker, "a Smacker video takes a Smacker file"};
    default:
        return std::nullopt;
    }
}

std::string unsupportedReason(MediaKind kind, int32_t typeId)
{
    switch (kind) {
    case MediaKind::flcAnimation:
        return "an FLC animation cannot be put back";
    case MediaKind::phonemeAnimation:
        return "a phoneme animation cannot be put back";
    default:
        return "objects of type " + RipUtil::intToText(typeId) + " cannot be put back";
    }
}

// Sounds and still images take the size of their middle chunks from one.
constexpr size_t fewestChunks = 3;

class Planner {
public:
    Planner(const ScriptFile& file, Plan& plan) : file_(file), layout_(file, plan), plan_(plan) {}

    // Checks one replacement and, when it can be put back, lays it out.
    std::optional<Refusal> add(Replacement& replacement)
    {
        const Catalogue::Object* object = file_.object(replacement.id);
        Refusal refusal{replacement.id, object ? object->record->name : std::string(), RefusalKind::unknownId, {}};
        const auto refuse = [&](RefusalKind kind, std::string reason) {
            refusal.kind = kind;
            refusal.reason = std::move(reason);
            return refusal;
        };
        if (object == nullptr) {
            return refuse(RefusalKind::unknownId, "no such object");
        }
        if (!seen_.insert(replacement.id).second) {
            return refuse(RefusalKind::sameIdTwice, "given twice");
        }
        const std::optional<Taken> taken = takenBy(object->kind);
        if (!taken) {
            return refuse(RefusalKind::unsupported, unsupportedReason(object->kind, object->record->typeId));
        }
        const ChunkList chunks = file_.chunksOf(*object);
        if (chunks.empty()) {
            return refuse(RefusalKind::unsupported, "it has no data chunks");
        }
        if (Writers::mediaFileKindOf(replacement.media) != taken->file) {
            return refuse(RefusalKind::wrongMedia, taken->refusal);
        }
        if (object->kind != MediaKind::smackerVideo && chunks.size() < fewestChunks) {
            return refuse(RefusalKind::tooFewChunks, "a " + kindText(object->kind, 0) + " needs at least 3 data chunks, it has " +
                                                         std::to_string(chunks.size()));
        }
        if (const std::string misplaced = layout_.placeable(chunks); !misplaced.empty()) {
            return refuse(RefusalKind::unplaceable, misplaced);
        }

        const std::span<const uint8_t> media = plan_.hold(std::move(replacement.media));
        ObjectFill fill;
        std::string_view broken;
        switch (object->kind) {
        case MediaKind::sound: {
            Writers::WaveContent wave;
            broken = Writers::readWave(media, wave);
            if (broken.empty()) {
                fill = fillSound(file_.input(), plan_, chunks, wave);
            }
            break;
        }
        case MediaKind::stillImage: {
            Writers::BmpContent bmp;
            broken = Writers::readBmp(media, bmp);
            if (broken.empty()) {
                fill = fillImage(file_.input(), plan_, chunks, bmp);
            }
            break;
        }
        default:
            broken = Writers::checkSmacker(media);
            if (broken.empty()) {
                fill = fillSmacker(file_.input(), plan_, chunks, media);
            }
            break;
        }
        if (!broken.empty()) {
            return refuse(RefusalKind::brokenMedia, replacement.mediaName + ": " + std::string(broken));
        }
        if (!fill.refusal.empty()) {
            return refuse(RefusalKind::tooFewChunks, fill.refusal);
        }
        layout_.place(chunks, fill);
        plan_.objects.push_back(PutBack{replacement.id, object->record->name, object->kind,
                                        mediaBytesPresent(file_.input(), chunks), fill.mediaBytes(),
                                        static_cast<int64_t>(chunks.size()), fill.chunkCount()});
        return std::nullopt;
    }

    Layout& layout() { return layout_; }

private:
    const ScriptFile& file_;
    Layout layout_;
    Plan& plan_;
    std::set<int32_t> seen_;
};

} // namespace

Planned planReplacements(const ScriptFile& file, std::vector<Replacement> replacements)
{
    Planned planned;
    if (file.state() != InputState::whole) {
        planned.status = file.state() == InputState::notScript ? PlanStatus::notScript : PlanStatus::damaged;
        return planned;
    }
    Planner planner(file, planned.plan);
    for (Replacement& replacement : replacements) {
        if (std::optional<Refusal> refusal = planner.add(replacement)) {
            planned.refusals.push_back(std::move(*refusal));
        }
    }
    if (!planned.refusals.empty()) {
        planned.status = PlanStatus::refused;
        planned.plan = Plan();
        return planned;
    }
    if (std::string reason = planner.layout().finish(); !reason.empty()) {
        // What stops the whole file is told with the first object put back.
        const PutBack first = planned.plan.objects.empty() ? PutBack{} : planned.plan.objects.front();
        const RefusalKind kind =
            reason.starts_with("the rebuilt file") ? RefusalKind::tooLarge : RefusalKind::unplaceable;
        planned.refusals.push_back(Refusal{first.id, first.name, kind, std::move(reason)});
        planned.status = PlanStatus::refused;
        planned.plan = Plan();
        return planned;
    }
    std::sort(planned.plan.objects.begin(), planned.plan.objects.end(),
              [](const PutBack& a, const PutBack& b) { return a.id < b.id; });
    return planned;
}

Written writePlan(const ScriptFile& file, const Plan& plan, const std::string& outPath)
{
    RipUtil::RipInput& input = file.input();
    RipUtil::Outputs outputs(input.path());
    if (outputs.denotesInput(outPath)) {
        return {false, "It is the input file"};
    }
    RipUtil::OutputFile out =
        outputs.create(outPath, RipUtil::OutputFile::Counting::uncounted, RipUtil::OutputFile::Naming::whole);
    std::vector<RipUtil::InputRun> runs;
    const auto copyRuns = [&] {
        if (!runs.empty() && out.isOpen()) {
            out.copyFrom(input.source(), runs);
        }
        runs.clear();
    };
    for (const Piece& piece : plan.pieces) {
        if (piece.inputOffset >= 0) {
            runs.push_back({piece.inputOffset, piece.length});
            continue;
        }
        copyRuns();
        if (out.isOpen()) {
            out.write(piece.bytes);
        }
    }
    copyRuns();
    const bool closed = out.close();
    if (closed) {
        return {true, {}};
    }
    const std::string& reason = out.failure().empty() ? outputs.lastFailure() : out.failure();
    return {false, reason};
}

std::vector<uint8_t> readMediaFile(const std::string& path)
{
    RipUtil::RipInput input(path);
    std::vector<uint8_t> bytes(static_cast<size_t>(input.size()));
    input.read(input.size(), bytes.data());
    return bytes;
}

} // namespace Pack
