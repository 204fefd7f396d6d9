// The inner loops behind the whole-program figures: the data-list parse, the
// chunk report, the frame decoders, the BMP and GIF writers and the WAV loop tail.
#include "builder/FlcEncoding.h"
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "catalogue/DamageAccount.h"
#include "media/FrameDecoders.h"
#include "pack/Rebuild.h"
#include "pack/ScriptFile.h"
#include "script/Parser.h"
#include "script/Report.h"
#include "tools/samples/SampleScripts.h"
#include "media/GifWriter.h"
#include "media/PalettedImage.h"
#include "media/WaveWriter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

namespace {

const std::string scratch = (std::filesystem::temp_directory_path() / "tarnex-microbench").string();

void parseManyDataChunks(benchmark::State& state)
{
    const auto file = Samples::manyChunksScript(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        RipUtil::RipInput input("bench.si", file);
        LegoIsland::RIFFOMNIChunk parsed;
        RipUtil::RipLog log(std::cout);
        LegoIsland::parseRIFFOMNI(parsed, input, log);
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
    RipUtil::RipLog log(std::cout);
    LegoIsland::parseRIFFOMNI(parsed, input, log);
    RipUtil::Outputs outputs;
    for (auto _ : state) {
        if (!LegoIsland::writeReport(parsed, outputs.create(scratch + "-report.txt"))) {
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
    RipUtil::Outputs outputs;
    for (auto _ : state) {
        if (!Writers::writeBmp(image, outputs.create(scratch + ".bmp"))) {
            state.SkipWithError("cannot write the picture");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1078 + 640 * 480));
}
BENCHMARK(writeBmp);

// A picture of the kind animations hold: eight bars, a grey ramp along the
// bottom, a diagonal and a square of one colour.
Writers::PalettedImage barsAndRamp(int32_t width, int32_t height)
{
    Writers::PalettedImage picture(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t index = y >= height * 3 / 4 ? 8 + x * 247 / width : x * 8 / width;
            if (x * height == y * width || (x >= 100 && x < 180 && y >= 60 && y < 140)) {
                index = 7;
            }
            picture.cells()[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
        }
    }
    return picture;
}

// Noise, the worst case: each code stands for one or two indices and the
// string table fills every few thousand.
std::vector<uint8_t> noise(size_t count)
{
    std::mt19937 generator(1);
    std::vector<uint8_t> indices(count);
    for (uint8_t& index : indices) {
        index = static_cast<uint8_t>(generator());
    }
    return indices;
}

// One whole 640 x 480 frame in a file of its own, as writeBmp writes one.
void writeGif(benchmark::State& state)
{
    const Writers::PalettedImage picture = barsAndRamp(640, 480);
    RipUtil::Outputs outputs;
    for (auto _ : state) {
        Writers::GifWriter gif(outputs.create(scratch + ".gif"), 640, 480, picture.palette());
        gif.addFrame(picture, 10);
        benchmark::DoNotOptimize(gif.close());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 640 * 480);
}
BENCHMARK(writeGif);

// The codes of 640 x 480 indices: range 0 the picture above, 1 noise.
void encodeGifLzw(benchmark::State& state)
{
    std::vector<uint8_t> indices;
    if (state.range(0) == 0) {
        const Writers::PalettedImage picture = barsAndRamp(640, 480);
        for (int32_t cell : picture.cells()) {
            indices.push_back(static_cast<uint8_t>(cell));
        }
    } else {
        indices = noise(640 * 480);
    }
    size_t encoded = 0;
    for (auto _ : state) {
        encoded = Writers::encodeGifLzw(indices, 8).size();
        benchmark::DoNotOptimize(encoded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(indices.size()));
    state.counters["encodedBytes"] = static_cast<double>(encoded);
}
BENCHMARK(encodeGifLzw)->Arg(0)->Arg(1);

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

// The check of an input (parse, catalogue, verdicts) against the parse alone,
// both reading the file from disk as a run does: 0 is the 256 MB mixed-media
// file, 1 the file of 100,000 objects. Each file is written once.
const std::string& checkedFile(int64_t which)
{
    static std::string paths[2];
    std::string& path = paths[which];
    if (path.empty()) {
        path = scratch + (which == 0 ? "-mixed.si" : "-objects.si");
        const auto bytes = which == 0 ? Samples::mixedScript(size_t{256} << 20) : Samples::manyObjectsScript(100000);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }
    return path;
}

void parseAlone(benchmark::State& state)
{
    const std::string& path = checkedFile(state.range(0));
    for (auto _ : state) {
        RipUtil::RipInput input(path);
        LegoIsland::RIFFOMNIChunk parsed;
        RipUtil::RipLog log(std::cout);
        LegoIsland::parseRIFFOMNI(parsed, input, log);
        benchmark::DoNotOptimize(parsed.listMxSt.streams.size());
    }
}
BENCHMARK(parseAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void checkInput(benchmark::State& state)
{
    const std::string& path = checkedFile(state.range(0));
    for (auto _ : state) {
        RipUtil::RipInput input(path);
        const LegoIsland::InputCheck check(input);
        benchmark::DoNotOptimize(check.text("bench.si"));
    }
}
BENCHMARK(checkInput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same with every object's verdict made, as the JSON rendering does.
void checkInputAsJson(benchmark::State& state)
{
    const std::string& path = checkedFile(state.range(0));
    for (auto _ : state) {
        RipUtil::RipInput input(path);
        const LegoIsland::InputCheck check(input);
        benchmark::DoNotOptimize(check.json("bench.si"));
    }
}
BENCHMARK(checkInputAsJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A script file of 256 MB on disk: a sound of about a second and a video that
// fills the rest. It is made in a child process, so that the benchmark's own
// peak memory shows the rebuild's and not the builder's.
const std::string& largeFile()
{
    static const std::string path = [] {
        const std::string name = scratch + "-large.si";
        const pid_t child = ::fork();
        if (child == 0) {
            const ScriptBuild::WaveFormat format{.channels = 2, .sampleRate = 22050, .bitsPerSample = 16};
            const auto file = ScriptBuild::ScriptBuilder::scriptFile({
                Samples::soundStream(1, "voice", format, Samples::stereoTones(22050, 1.0, 440, 660)),
                Samples::smackerStream(2, "movie", Samples::smackerStandIn(size_t{255} << 20, 7)),
            });
            std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                        static_cast<std::streamsize>(file.size()));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return name;
    }();
    return path;
}

double peakMegabytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One sound of the 256 MB file replaced by one twice as long: every byte
// after it moves, and the file is written as a copy of the input is.
void rebuildOneSoundOfALargeFile(benchmark::State& state)
{
    const std::string& path = largeFile();
    const auto wav = ScriptBuild::waveFile({.channels = 2, .sampleRate = 22050, .bitsPerSample = 16},
                                           Samples::stereoTones(22050, 2.0, 330, 550));
    for (auto _ : state) {
        RipUtil::RipInput input(path);
        const Pack::ScriptFile file(input);
        Pack::Planned planned = Pack::planReplacements(file, {Pack::Replacement{1, "voice.wav", wav}});
        if (planned.status != Pack::PlanStatus::planned ||
            !Pack::writePlan(file, planned.plan, scratch + "-rebuilt.si").written) {
            state.SkipWithError("the rebuild failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{256} << 20));
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(rebuildOneSoundOfALargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same file copied whole through the same output file: the floor of a rebuild.
void copyALargeFile(benchmark::State& state)
{
    const std::string& path = largeFile();
    for (auto _ : state) {
        RipUtil::RipInput input(path);
        RipUtil::Outputs outputs(path);
        RipUtil::OutputFile out = outputs.create(scratch + "-copied.si", RipUtil::OutputFile::Counting::uncounted,
                                                 RipUtil::OutputFile::Naming::whole);
        const RipUtil::InputRun whole{0, input.size()};
        out.copyFrom(input.source(), {&whole, 1});
        if (!out.close()) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{256} << 20));
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(copyALargeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
