// Any bytes as a script file, salvaged and ripped with every extractor switched
// on (sounds with the loop tail, still images, Smacker, FLC and phoneme frames
// and GIFs, the report) into a scratch folder: the run must end, stay inside
// its buffers and stop only through the failures the extractors name. The
// input's first bytes choose the catalogue's options besides (--raw,
// --manifest, --html, --names, --list, an --id list and a --name pattern; see
// RipFuzzInput.h); options the program would refuse end the input there.
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/Exceptions.h"
#include "files/RipLog.h"
#include "cli/OptionTable.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/RipFuzzInput.h"
#include "run/LegoIslandRip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The failures with which an extractor may end a run on damaged data.
bool isNamedFailure(RipUtil::FailureKind kind)
{
    using RipUtil::FailureKind;
    return kind == FailureKind::imageCompression || kind == FailureKind::imageBpp || kind == FailureKind::imageSize ||
           kind == FailureKind::loopTailTooLong;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const FuzzSupport::RipFuzzInput chosen = FuzzSupport::splitRipFuzzInput({data, size});
    const std::vector<uint8_t> bytes(chosen.file.begin(), chosen.file.end());

    // Salvaged, so that a RIFF size that does not match the input (almost
    // every mutation changes the length) still reaches the parser, which then
    // ends at whichever of the stated end and the input's end comes first.
    std::vector<std::string> args = {"tarnex", "fuzz.si", "--enable_report", "--enable_partial_flc", "--enable_partial_phoneme",
                                     "--gif", "--force_wave_loop", "--salvage"};
    args.insert(args.end(), chosen.options.begin(), chosen.options.end());
    const std::vector<std::string_view> arguments(args.begin(), args.end());
    RipUtil::RunConfig config;
    const bool refused =
        RipUtil::applyOptions(RipUtil::readCommandLine(arguments), RipUtil::Form::compatible, config).refuses();
    // Short tails keep each input fast; the tail's length is arithmetic on the
    // rate, which the fuzzer still varies freely.
    config.loopFadeLength = 0.001;
    config.loopFadeSilence = 0.001;

    {
        // Each input is a run of its own: the bytes of earlier ones do not
        // count. Its files outlive the log, which closes its file first.
        RipUtil::Outputs outputs;
        RipUtil::RipLog quiet(FuzzSupport::nowhere());
        // The listing goes to standard output.
        const FuzzSupport::QuietStandardOutput quietListing;
        RipUtil::RipInput input("fuzz.si", bytes);
        RipUtil::RunContext context;
        context.outputs = &outputs;
        context.log = &quiet;
        LegoIsland::LegoIslandRip module;
        try {
            if (!refused && module.recognise(input, config, context)) {
                module.rip(input, (FuzzSupport::scratchFolder() / "out").string(), config, context);
            }
        } catch (const RipUtil::DefaultException& failure) {
            if (!isNamedFailure(failure.kind)) {
                std::cerr << "Unexpected failure: " << failure.message << '\n';
                std::abort();
            }
        }
    }
    FuzzSupport::emptyScratchFolder();
    return 0;
}
