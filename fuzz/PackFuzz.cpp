// Any bytes as a script file and as new media for one of its objects (see
// PackFuzzInput.h): the rebuild must either refuse with a reason or write a
// file that `check` calls whole and from which the program's own extraction
// takes the new media (the same format and samples, the same pixels and
// colours, the same bytes).
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/Exceptions.h"
#include "files/OutputNames.h"
#include "files/RipLog.h"
#include "run/RunConfig.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/PackFuzzInput.h"
#include "run/LegoIslandRip.h"
#include "pack/Rebuild.h"
#include "pack/ScriptFile.h"
#include "media/MediaReaders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using LegoIsland::MediaKind;

[[noreturn]] void fail(const std::string& what)
{
    std::cerr << what << '\n';
    std::abort();
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Extracts `path` whole into the scratch folder; false when an extractor
// ends the run with one of its named failures (another object's damaged
// header), which leaves nothing to compare.
bool extract(const std::string& path, const std::string& base)
{
    const RipUtil::RunConfig config;
    RipUtil::Outputs outputs;
    // The rip's log is a file of these outputs: the log closes it first.
    RipUtil::RipLog quiet(FuzzSupport::nowhere());
    RipUtil::RunContext context;
    context.outputs = &outputs;
    context.log = &quiet;
    RipUtil::RipInput input(path);
    LegoIsland::LegoIslandRip module;
    if (!module.recognise(input, config, context)) {
        fail("the rebuilt file is not recognised");
    }
    try {
        module.rip(input, base, config, context);
    } catch (const RipUtil::DefaultException& failure) {
        using RipUtil::FailureKind;
        if (failure.kind == FailureKind::imageCompression || failure.kind == FailureKind::imageBpp ||
            failure.kind == FailureKind::imageSize) {
            return false;
        }
        fail("Unexpected failure: " + failure.message);
    }
    return true;
}

void expectSound(std::span<const uint8_t> media, const std::vector<uint8_t>& extracted)
{
    Writers::WaveContent wanted;
    Writers::WaveContent found;
    if (!Writers::readWave(media, wanted).empty() || !Writers::readWave(extracted, found).empty()) {
        fail("a sound put back does not read back as a WAV file");
    }
    if (found.channels != wanted.channels || found.sampleRate != wanted.sampleRate ||
        found.bitsPerSample != wanted.bitsPerSample ||
        !std::ranges::equal(found.samples, wanted.samples)) {
        fail("a sound put back reads back otherwise");
    }
}

void expectImage(std::span<const uint8_t> media, const std::vector<uint8_t>& extracted)
{
    Writers::BmpContent wanted;
    Writers::BmpContent found;
    if (!Writers::readBmp(media, wanted).empty() || !Writers::readBmp(extracted, found).empty()) {
        fail("an image put back does not read back as a BMP file");
    }
    bool colours = true;
    for (size_t i = 0; i < wanted.colourTable.size(); ++i) {
        colours = colours && (i % 4 == 3 || found.colourTable[i] == wanted.colourTable[i]);
    }
    if (found.width != wanted.width || found.height != wanted.height || found.pixels != wanted.pixels || !colours) {
        fail("an image put back reads back otherwise");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzSupport::PackFuzzInput chosen = FuzzSupport::splitPackFuzzInput({data, size});
    const FuzzSupport::QuietStandardOutput quietOutput;

    RipUtil::RipInput input("fuzz.si", chosen.file);
    const Pack::ScriptFile file(input);
    if (file.state() != Pack::InputState::whole) {
        if (!Pack::planReplacements(file, {}).refusals.empty()) {
            fail("a file that is not rebuilt gives refusals");
        }
        return 0;
    }
    std::vector<const LegoIsland::Catalogue::Object*> objects;
    for (const LegoIsland::Catalogue::Object& object : file.catalogue().objects()) {
        if (file.object(object.record->objectId) == &object) {
            objects.push_back(&object);
        }
    }
    if (objects.empty()) {
        return 0;
    }
    const LegoIsland::Catalogue::Object& object = *objects[chosen.choice % objects.size()];
    const int32_t id = object.record->objectId;
    Pack::Planned planned = Pack::planReplacements(
        file, {Pack::Replacement{id, "media", std::vector<uint8_t>(chosen.media.begin(), chosen.media.end())}});
    if (planned.status != Pack::PlanStatus::planned) {
        if (planned.status != Pack::PlanStatus::refused || planned.refusals.size() != 1 ||
            planned.refusals[0].reason.empty()) {
            fail("a replacement is not put back and not refused with a reason");
        }
        return 0;
    }

    const std::string out = (FuzzSupport::scratchFolder() / "out.si").string();
    if (!Pack::writePlan(file, planned.plan, out).written) {
        fail("a planned file is not written");
    }
    {
        RipUtil::RipInput rebuilt(out);
        if (Pack::ScriptFile(rebuilt).state() != Pack::InputState::whole) {
            fail("a rebuilt file is not whole");
        }
    }
    const std::string base = (FuzzSupport::scratchFolder() / "x").string();
    if (extract(out, base)) {
        const std::string number = RipUtil::intToText(id);
        switch (object.kind) {
        case MediaKind::sound:
            expectSound(chosen.media, readAll(base + "-wav-" + number + ".wav"));
            break;
        case MediaKind::stillImage:
            expectImage(chosen.media, readAll(base + "-bmp-" + number + ".bmp"));
            break;
        default:
            if (!std::ranges::equal(readAll(base + "-smk-" + number + ".smk"), chosen.media)) {
                fail("a video put back reads back otherwise");
            }
            break;
        }
    }
    FuzzSupport::emptyScratchFolder();
    return 0;
}
