// The inner loops behind the whole-program figures: the data-list parse, the
// chunk report, the frame decoders, the BMP writer and the WAV loop tail.
#include "builder/FlcEncoding.h"
#include "frame/RipInput.h"
#include "module/FrameDecoders.h"
#include "script/Parser.h"
#include "script/Report.h"
#include "tools/samples/SampleScripts.h"
#include "writers/PalettedImage.h"
#include "writers/WaveWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

const std::string scratch = (std::filesystem::temp_directory_path() / "tarnex-microbench").string();

void parseManyDataChunks(benchmark::State& state)
{
    const auto file = Samples::manyChunksScript(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        RipUtil::RipInput input("bench.si", file);
        LegoIsland::RIFFOMNIChunk parsed;
        LegoIsland::parseRIFFOMNI(parsed, input);
        benchmark::DoNotOptimize(parsed.listMxSt.streams.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(parseManyDataChunks)->Arg(100000)->Unit(benchmark::kMillisecond);

void reportManyDataChunks(benchmark::State& state)
{
    const auto file = Samples::manyChunksScript(static_cast<uint32_t>(state.range(0)));
    RipUtil::RipInput input("bench.si", file);
    LegoIsland::RIFFOMNIChunk parsed;
    LegoIsland::parseRIFFOMNI(parsed, input);
    for (auto _ : state) {
        if (!LegoIsland::writeReport(parsed, scratch + "-report.txt")) {
            state.SkipWithError("cannot write the report");
            break;
        }
    }
}
BENCHMARK(reportManyDataChunks)->Arg(100000)->Unit(benchmark::kMillisecond);

void decodeFlcDelta(benchmark::State& state)
{
    const auto frames = Samples::movingSquareFrames(640, 480, 2);
    const auto packets = ScriptBuild::encodeFlcDelta(frames[0], frames[1]);
    Writers::PalettedImage image(640, 480);
    for (auto _ : state) {
        LegoIsland::decodeFlcDelta(packets, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(decodeFlcDelta);

void decodeByteRun(benchmark::State& state)
{
    const auto frames = Samples::movingSquareFrames(640, 480, 1);
    const auto runs = ScriptBuild::encodeByteRun(frames[0]);
    Writers::PalettedImage image(640, 480);
    for (auto _ : state) {
        LegoIsland::decodeByteRun(runs, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(decodeByteRun);

void writeBmp(benchmark::State& state)
{
    Writers::PalettedImage image(640, 480);
    for (auto _ : state) {
        if (!image.writeBmp(scratch + ".bmp")) {
            state.SkipWithError("cannot write the picture");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1078 + 640 * 480));
}
BENCHMARK(writeBmp);

void extendLoop(benchmark::State& state)
{
    Writers::WaveData sound;
    sound.samples = Samples::monoTones(22050, 10.0, {441});
    sound.byteCount = static_cast<int32_t>(sound.samples.size());
    sound.channels = 1;
    sound.sampleRate = 22050;
    sound.bitsPerSample = 8;
    for (auto _ : state) {
        Writers::WaveData copy = sound;
        benchmark::DoNotOptimize(Writers::extendLoop(0, copy.byteCount, 5.0, 1.0, copy));
        benchmark::DoNotOptimize(copy.samples.data());
    }
}
BENCHMARK(extendLoop)->Unit(benchmark::kMillisecond);

} // namespace
