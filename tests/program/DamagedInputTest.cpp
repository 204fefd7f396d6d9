// Damaged copies of valid files of every media kind, ripped by the real program
// in a child process with every extractor switched on: each run must end in
// time, with status 0 or 7, or status 3 and one of the messages with which an
// extractor may end a run, and without a sanitizer report.
#include "builder/MediaPayloads.h"
#include "builder/ScriptBuilder.h"
#include "builder/SeedFiles.h"
#include "files/RipInput.h"
#include "files/Exceptions.h"
#include "script/Format.h"
#include "script/Parser.h"
#include "tests/ChildProcess.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
extern char** environ;
#endif

namespace {

using LegoIsland::ObjectType;
using LegoIsland::typeCode;
using TestSupport::Bytes;
using ScriptBuild::ScriptBuilder;
using ScriptBuild::SeedFile;

// A damaged file of a few kilobytes rips in milliseconds, also under the
// sanitizers; a run still going after this long is stuck.
constexpr auto runTimeLimit = std::chrono::seconds(5);

// The program's options for a damaged file: every extractor on, once with and
// once without the looped tail (whose length is kept short: it is arithmetic
// on the sample rate, which the damage varies); salvaged, so that a damaged
// RIFF size reaches the parser too.
const std::vector<std::string> everyExtractor{"--enable_report", "--enable_partial_flc", "--enable_partial_phoneme",
                                              "--gif", "--salvage"};
const std::vector<std::string> loopTail{"--force_wave_loop", "-loopfadelen", "0.001", "-loopfadesil", "0.001"};

struct ChildRun {
    bool ended = false; // false: stopped at the time limit (in process: ran past it)
    int status = -1;    // as ChildProcess tells it
    std::string out;
    std::string err;
};

// Empty when the run ended as damaged input may end it; else what went wrong.
std::string faultOf(const ChildRun& run)
{
    if (!run.ended) {
        return "still running after the time limit";
    }
    if (run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error") != std::string::npos) {
        return "sanitizer report:\n" + run.err;
    }
    // The kinds of failure with which an extractor may end a run on damaged
    // data; a child process tells its kind by the kind's own message.
    using RipUtil::FailureKind;
    static const FailureKind namedFailures[] = {FailureKind::imageCompression, FailureKind::imageBpp,
                                                FailureKind::imageSize, FailureKind::loopTailTooLong};
    const bool namedFailure = std::any_of(std::begin(namedFailures), std::end(namedFailures), [&](FailureKind kind) {
        return run.err == "Error: " + std::string(RipUtil::messageOf(kind)) + "\n";
    });
    // Every run here salvages, and a salvaged run that found damage completes with status 7.
    if (((run.status == 0 || run.status == 7) && run.err.empty()) || (run.status == 3 && namedFailure)) {
        return "";
    }
    return "status " + std::to_string(run.status) + ", standard error: " + run.err;
}

// Rips files with the program built beside the tests, two child processes at
// a time (the machines this runs on have two cores), each in a folder of its
// own. A child still running at the time limit is stopped. When a run is
// over, `judge` gets what it printed and the folder with what it wrote; the
// folder is emptied afterwards.
class DamageRunner {
public:
    using Judge = std::function<void(const std::string& damage, const ChildRun& run, const TestSupport::TempDir& dir)>;

    // Leak checks at the exit of a sanitizer build's child: kept, or left out.
    enum class LeakChecks { kept, leftOut };

    explicit DamageRunner(Judge judge, LeakChecks leakChecks = LeakChecks::kept) : judge_(std::move(judge))
    {
        // Only sanitizer builds check for leaks, and those are built for POSIX systems alone.
#if defined(_WIN32)
        (void)leakChecks;
#else
        if (leakChecks == LeakChecks::kept) {
            return;
        }
        environment_.emplace();
        for (char** variable = environ; *variable != nullptr; ++variable) {
            if (!std::string_view(*variable).starts_with("ASAN_OPTIONS=")) {
                environment_->emplace_back(*variable);
            }
        }
        const char* options = std::getenv("ASAN_OPTIONS");
        environment_->push_back("ASAN_OPTIONS=" + std::string(options == nullptr ? "" : options) + ":detect_leaks=0");
#endif
    }
    ~DamageRunner() { finish(); }
    DamageRunner(const DamageRunner&) = delete;
    DamageRunner& operator=(const DamageRunner&) = delete;

    // Runs that happen inside the test's own process instead, one after
    // another: a run past the time limit is then told when it ends, not
    // stopped. For sweeps of thousands of files on a system where a process
    // costs far more than a rip.
    void ripInProcess() { inProcess_ = true; }

    // Starts a rip of `file` as soon as a child process is free.
    void rip(const std::string& damage, const Bytes& file, const std::vector<std::string>& options)
    {
        if (inProcess_) {
            Slot& slot = slots_.front();
            std::vector<std::string> arguments{slot.dir.write("in.si", file), "-o", slot.dir.file("out")};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const auto started = std::chrono::steady_clock::now();
            const TestSupport::RunResult result = TestSupport::runTarnex(arguments);
            slot.damage = damage;
            judge(slot, std::chrono::steady_clock::now() - started <= runTimeLimit, result.status, result.out,
                  result.err);
            return;
        }
        Slot* free = nullptr;
        while ((free = freeSlot()) == nullptr) {
            awaitAny();
        }
        start(*free, damage, file, options);
    }

    // Waits until every started rip is over and judged.
    void finish()
    {
        while (std::any_of(slots_.begin(), slots_.end(), [](const Slot& slot) { return slot.child != nullptr; })) {
            awaitAny();
        }
    }

private:
    struct Slot {
        TestSupport::TempDir dir;
        std::unique_ptr<TestSupport::ChildProcess> child;
        std::chrono::steady_clock::time_point started;
        std::string damage;
    };

    Slot* freeSlot()
    {
        for (Slot& slot : slots_) {
            if (slot.child == nullptr) {
                return &slot;
            }
        }
        return nullptr;
    }

    void start(Slot& slot, const std::string& damage, const Bytes& file, const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments{slot.dir.write("in.si", file), "-o", slot.dir.file("out")};
        arguments.insert(arguments.end(), options.begin(), options.end());
        slot.child = std::make_unique<TestSupport::ChildProcess>(
            TARNEX_BINARY, arguments, slot.dir.file("stdout.txt"), slot.dir.file("stderr.txt"),
            environment_ ? &*environment_ : nullptr);
        slot.started = std::chrono::steady_clock::now();
        slot.damage = damage;
    }

    // Waits until at least one running child has ended or passed the time
    // limit, and judges it.
    void awaitAny()
    {
        for (;;) {
            bool judged = false;
            std::vector<TestSupport::ChildProcess*> running;
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(runTimeLimit);
            for (Slot& slot : slots_) {
                if (slot.child == nullptr) {
                    continue;
                }
                const auto elapsed = std::chrono::steady_clock::now() - slot.started;
                if (const std::optional<int> status = slot.child->status()) {
                    judgeChild(slot, true, *status);
                    judged = true;
                } else if (elapsed > runTimeLimit) {
                    judgeChild(slot, false, slot.child->stop());
                    judged = true;
                } else {
                    running.push_back(slot.child.get());
                    wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(runTimeLimit - elapsed));
                }
            }
            if (judged) {
                return;
            }
            TestSupport::ChildProcess::awaitAny(running, wait);
        }
    }

    void judgeChild(Slot& slot, bool ended, int status)
    {
        slot.child.reset();
        judge(slot, ended, status, TestSupport::readText(slot.dir.file("stdout.txt")),
              TestSupport::readText(slot.dir.file("stderr.txt")));
    }

    void judge(Slot& slot, bool ended, int status, std::string out, std::string err)
    {
        judge_(slot.damage, ChildRun{ended, status, std::move(out), std::move(err)}, slot.dir);
        for (const auto& entry : std::filesystem::directory_iterator(slot.dir.path())) {
            std::filesystem::remove_all(entry.path());
        }
    }

    Judge judge_;
    // The children's environment where it differs from the test's own.
    std::optional<std::vector<std::string>> environment_;
    bool inProcess_ = false;
    std::array<Slot, 2> slots_;
};

// Keeps the RIFF size in step with a file's length, so that a file cut short
// is recognised and its damage reaches the parser and the extractors.
Bytes withRiffSizeFixed(Bytes file)
{
    if (file.size() >= 8) {
        const auto size = static_cast<uint32_t>(file.size() - 8);
        for (size_t i = 0; i < 4; ++i) {
            file[4 + i] = static_cast<uint8_t>(size >> (8 * i));
        }
    }
    return file;
}

uint32_t u32At(const Bytes& file, size_t at)
{
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 |
           uint32_t{file[at + 3]} << 24;
}

void setU32(Bytes& file, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) {
        file[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Where the size field of every chunk head lies: four bytes after each of the
// ten tags met in the file.
std::vector<size_t> sizeFieldsOf(const Bytes& file)
{
    namespace Tag = LegoIsland::Tag;
    static const std::string_view tags[] = {Tag::RIFF, Tag::OMNI, Tag::LIST, Tag::MxHd, Tag::MxOf,
                                            Tag::MxSt, Tag::MxOb, Tag::MxDa, Tag::MxCh, Tag::pad};
    std::vector<size_t> fields;
    for (size_t at = 0; at + 8 <= file.size(); ++at) {
        for (const std::string_view tag : tags) {
            if (std::equal(tag.begin(), tag.end(), file.begin() + static_cast<std::ptrdiff_t>(at))) {
                fields.push_back(at + 4);
            }
        }
    }
    return fields;
}

// Where the width field of every still-image header lies (its information
// header size, then width and height, planes 1 and 8 bits per pixel).
std::vector<size_t> pictureSizesOf(const Bytes& file)
{
    using namespace LegoIsland::StillImage;
    static_assert(infoSizeAt == 0 && heightAt == widthAt + 4 && bitsPerPixelAt == planesAt + 2);
    std::vector<size_t> widths;
    for (size_t at = 0; at + bitsPerPixelAt + 2 <= file.size(); ++at) {
        if (u32At(file, at) == infoSize && u32At(file, at + planesAt) == (8u << 16 | 1u)) {
            widths.push_back(at + widthAt);
        }
    }
    return widths;
}

// The rules let a header ask for up to 2^31 - 1 cells, gigabytes of a legal
// picture that tells nothing about damage; such mutations are not tried. That
// covers still-image headers, and the frame size of every moving picture: a
// damaged video whose signature is gone is read as an animation.
bool asksForHugePicture(const Bytes& file, const std::vector<size_t>& widths)
{
    constexpr int64_t cellBudget = int64_t{1} << 22;
    auto huge = [](int64_t width, int64_t height) {
        const int64_t cells = width * height;
        return width >= 0 && height >= 0 && cells > cellBudget && cells <= 2147483647;
    };
    for (const size_t at : widths) {
        if (huge(static_cast<int32_t>(u32At(file, at)), static_cast<int32_t>(u32At(file, at + 4)))) {
            return true;
        }
    }
    // A moving picture's frame size lies in the media of its first data chunk.
    LegoIsland::RIFFOMNIChunk parsed;
    TestSupport::consoleOf([&](RipUtil::RipLog& log) {
        RipUtil::RipInput input("damaged.si", file);
        LegoIsland::parseRIFFOMNI(parsed, input, log);
    });
    for (const LegoIsland::MxStChunk& stream : parsed.listMxSt.streams) {
        if (stream.mxOb.typeId != LegoIsland::typeCode(LegoIsland::ObjectType::movingPicture)) {
            continue;
        }
        for (const LegoIsland::MxChChunk& chunk : stream.listMxDa.chunks) {
            if (chunk.objectId == stream.mxOb.objectId) {
                using namespace LegoIsland::Animation;
                static_assert(heightAt == widthAt + 2);
                const auto at = static_cast<size_t>(static_cast<uint32_t>(chunk.bodyOffset())) +
                                LegoIsland::mxChHeaderSize + widthAt;
                if (at + 4 <= file.size() && huge(file[at] | file[at + 1] << 8, file[at + 2] | file[at + 3] << 8)) {
                    return true;
                }
                break;
            }
        }
    }
    return false;
}

} // namespace

TEST(DamagedInput, SeedFilesRipWithoutMessages)
{
    std::map<std::string, std::vector<std::string>> expected;
    DamageRunner runner([&](const std::string& name, const ChildRun& run, const TestSupport::TempDir& dir) {
        SCOPED_TRACE(name);
        EXPECT_EQ(faultOf(run), "");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.find("ERROR"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("WARNING"), std::string::npos) << run.out;
        for (const std::string& suffix : expected[name]) {
            EXPECT_TRUE(TestSupport::fileExists(dir.file("out" + suffix))) << suffix;
        }
    });
    std::vector<std::string> options = everyExtractor;
    options.insert(options.end(), loopTail.begin(), loopTail.end());
    for (const SeedFile& seed : ScriptBuild::seedFiles()) {
        expected[seed.name] = seed.outputs;
        runner.rip(seed.name, seed.bytes, options);
    }
}

TEST(DamagedInput, HostileFilesEndInTime)
{
    using Outputs = std::vector<std::pair<std::string, uintmax_t>>;
    struct Case {
        const char* name;
        Bytes file;
        // The files the run leaves beside the log and the report, with their sizes.
        Outputs outputs;
    };
    // Still images of two billion rows without columns: no cell to take and
    // no byte to write, however many rows. Several of them, so that a pass
    // over every row, even an empty one, shows beyond doubt.
    const ScriptBuild::BitmapInfo noColumns{.width = 0, .height = 0x7FFFFFFF, .imageSize = 8};
    std::vector<ScriptBuild::StreamShape> emptyPictures;
    Outputs headerOnlyFiles;
    for (uint32_t id = 1; id <= 6; ++id) {
        emptyPictures.push_back(
            {{.typeId = typeCode(ObjectType::stillImage), .objectId = id, .filename = "x"},
             {{.objectId = id, .payload = ScriptBuild::bitmapHeaderPayload(noColumns, ScriptBuild::distinctColours())},
              {.objectId = id, .payload = Bytes(9, 7)},
              {.objectId = id}}});
        headerOnlyFiles.emplace_back("out-bmp-" + std::to_string(id) + ".bmp", 1078);
    }
    // Objects nested far deeper than the parser descends, the innermost a
    // sound: the run ends normally and the sound, out of reach, gives no file.
    ScriptBuild::ObjectShape deepest{.typeId = typeCode(ObjectType::sound), .objectId = 7, .filename = "x"};
    for (int level = 0; level < 2000; ++level) {
        ScriptBuild::ObjectShape parent{.typeId = typeCode(ObjectType::composite), .objectId = 100};
        parent.children.push_back(std::move(deepest));
        deepest = std::move(parent);
    }
    const Bytes sound = ScriptBuild::waveFormatPayload({});
    const Case cases[] = {
        {"StillImagesWithoutColumns", ScriptBuilder::scriptFile(emptyPictures), headerOnlyFiles},
        {"ObjectsNestedFarTooDeep",
         ScriptBuilder::scriptFile({{deepest, {{.objectId = 7, .payload = sound}, {.objectId = 7}, {.objectId = 7}}}}),
         {}},
    };

    std::map<std::string, Outputs> expected;
    DamageRunner runner([&](const std::string& name, const ChildRun& run, const TestSupport::TempDir& dir) {
        SCOPED_TRACE(name);
        EXPECT_EQ(faultOf(run), "");
        Outputs outputs;
        for (const std::string& file : dir.names()) {
            if (file.starts_with("out-") && file != "out-log.txt" && file != "out-report.txt") {
                outputs.emplace_back(file, std::filesystem::file_size(dir.path() / file));
            }
        }
        EXPECT_EQ(outputs, expected[name]);
    });
    for (const Case& c : cases) {
        expected[c.name] = c.outputs;
        runner.rip(c.name, c.file, everyExtractor);
    }
}

TEST(DamagedInput, TruncationsAndMutationsEndCleanly)
{
    constexpr size_t truncationsPerFile = 32;
    constexpr size_t byteMutationsPerFile = 180;
    // The first 16 bytes only decide recognition, which has tests of its own.
    constexpr size_t recognisedPart = 16;
    // Sizes that end a chunk inside its own head or MxCh header, wrap an end
    // back onto or before its start, or turn negative as signed numbers.
    const uint32_t sizeValues[] = {0, 1, 13, 15, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF};

    size_t faults = 0;
    // A leak check at the exit of each of thousands of short runs doubles the
    // time this takes in a sanitizer build; the fuzz targets check every input
    // of the same rip for leaks, and the runs above keep their checks.
    DamageRunner runner(
        [&](const std::string& damage, const ChildRun& run, const TestSupport::TempDir&) {
            const std::string fault = faultOf(run);
            // A handful of faults tells enough; the rest would only repeat them.
            if (!fault.empty() && ++faults <= 10) {
                ADD_FAILURE() << damage << ": " << fault;
            }
        },
        DamageRunner::LeakChecks::leftOut);
#if defined(_WIN32)
    // A process costs a sixth of a second under Wine, where this runs: the
    // sweep in processes of their own would take minutes.
    runner.ripInProcess();
#endif
    std::vector<std::string> withTail = everyExtractor;
    withTail.insert(withTail.end(), loopTail.begin(), loopTail.end());
    size_t tried = 0;
    auto attempt = [&](const std::string& damage, const Bytes& file) {
        runner.rip(damage, file, tried % 2 == 0 ? withTail : everyExtractor);
        ++tried;
    };

    std::mt19937 random(20240611);
    size_t truncations = 0;
    size_t byteMutations = 0;
    size_t sizeMutations = 0;
    for (const SeedFile& seed : ScriptBuild::seedFiles()) {
        const Bytes& original = seed.bytes;
        const std::vector<size_t> widths = pictureSizesOf(original);

        // Cut at a spread of lengths, and in each of the last few bytes.
        std::vector<size_t> lengths;
        const size_t step = std::max<size_t>(1, (original.size() - recognisedPart) / truncationsPerFile);
        for (size_t length = recognisedPart; length < original.size(); length += step) {
            lengths.push_back(length);
        }
        for (size_t cut = 1; cut <= 8 && cut < original.size(); ++cut) {
            lengths.push_back(original.size() - cut);
        }
        for (const size_t length : lengths) {
            attempt(seed.name + ", cut to " + std::to_string(length) + " bytes",
                    withRiffSizeFixed(Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length))));
            ++truncations;
        }

        std::uniform_int_distribution<size_t> position(recognisedPart, original.size() - 1);
        std::uniform_int_distribution<int> value(0, 255);
        for (size_t i = 0; i < byteMutationsPerFile; ++i) {
            Bytes file = original;
            const size_t at = position(random);
            file[at] = static_cast<uint8_t>(file[at] ^ (1 + value(random) % 255));
            if (asksForHugePicture(file, widths)) {
                continue;
            }
            attempt(seed.name + ", byte " + std::to_string(at) + " set to " + std::to_string(file[at]), file);
            ++byteMutations;
        }

        for (const size_t at : sizeFieldsOf(original)) {
            const uint32_t stated = u32At(original, at);
            const auto rest = static_cast<uint32_t>(original.size() - at - 4);
            std::vector<uint32_t> values(std::begin(sizeValues), std::end(sizeValues));
            values.insert(values.end(), {stated - 1, stated + 1, stated * 2, rest + 1});
            for (const uint32_t size : values) {
                Bytes file = original;
                setU32(file, at, size);
                if (file == original || asksForHugePicture(file, widths)) {
                    continue;
                }
                attempt(seed.name + ", size at " + std::to_string(at) + " set to " + std::to_string(size), file);
                ++sizeMutations;
            }
        }
    }
    runner.finish();
    std::cout << "Damaged inputs tried: " << tried << " (" << truncations << " truncations, " << byteMutations
              << " single-byte mutations, " << sizeMutations << " size-field mutations)\n";
    EXPECT_EQ(faults, 0u);
}

TEST(DamagedInput, SalvageKeepsEveryObjectBeforeTheDamage)
{
    const Bytes demo = TestSupport::readFile(std::string(TARNEX_SOURCE_DIR) + "/samples/demo.si");
    const std::vector<std::string> options{"--enable_partial_flc", "--enable_partial_phoneme", "--gif"};

    // Where the data of each object ends: the end of its last data chunk's
    // data (a missing pad byte after it takes nothing from the object).
    std::map<int32_t, size_t> dataEnds;
    LegoIsland::RIFFOMNIChunk parsed;
    TestSupport::consoleOf([&](RipUtil::RipLog& log) {
        RipUtil::RipInput input("demo.si", demo);
        LegoIsland::parseRIFFOMNI(parsed, input, log);
    });
    for (const LegoIsland::MxStChunk& stream : parsed.listMxSt.streams) {
        for (const LegoIsland::MxChChunk& chunk : stream.listMxDa.chunks) {
            const auto end = static_cast<size_t>(chunk.offset) + LegoIsland::chunkHeadSize +
                             static_cast<size_t>(chunk.dataSize);
            dataEnds[chunk.objectId] = std::max(dataEnds[chunk.objectId], end);
        }
    }
    // A failure that ends a run stops at the object it meets; the objects
    // before the damage are all before it only while ids follow file order.
    size_t previousEnd = 0;
    for (const auto& [id, end] : dataEnds) {
        ASSERT_GT(end, previousEnd) << "object " << id << " lies before an object of a lower id";
        previousEnd = end;
    }

    // Every file of the intact run, by name, and the object each belongs to.
    const std::regex objectFile("out-[a-z]+-(-?[0-9]+)[-.].*");
    std::map<std::string, Bytes> intact;
    // The end of the data of the object a file belongs to; none for the log and the report.
    auto dataEndOf = [&](const std::string& name) -> std::optional<size_t> {
        std::smatch match;
        if (!std::regex_match(name, match, objectFile)) {
            return std::nullopt;
        }
        const auto end = dataEnds.find(std::stoi(match[1].str()));
        return end == dataEnds.end() ? std::nullopt : std::optional(end->second);
    };
    {
        DamageRunner runner([&](const std::string&, const ChildRun& run, const TestSupport::TempDir& dir) {
            ASSERT_EQ(faultOf(run), "");
            for (const std::string& name : dir.names()) {
                if (name != "in.si" && name != "stdout.txt" && name != "stderr.txt") {
                    intact[name] = TestSupport::readFile(dir.file(name));
                }
            }
        });
        std::vector<std::string> withReport = options;
        withReport.push_back("--enable_report");
        runner.rip("intact", demo, withReport);
    }
    ASSERT_GT(intact.size(), dataEnds.size());

    std::map<std::string, size_t> cuts;
    DamageRunner runner([&](const std::string& damage, const ChildRun& run, const TestSupport::TempDir& dir) {
        SCOPED_TRACE(damage);
        EXPECT_EQ(faultOf(run), "");
        const size_t cut = cuts[damage];
        size_t kept = 0;
        for (const auto& [name, bytes] : intact) {
            const std::optional<size_t> end = dataEndOf(name);
            if (end && *end <= cut) {
                EXPECT_EQ(TestSupport::readFile(dir.file(name)), bytes) << name;
                ++kept;
            }
        }
        EXPECT_EQ(kept > 0, cut >= dataEnds.begin()->second);
    });
    std::vector<std::string> salvage = options;
    salvage.push_back("--salvage");

    // A spread of lengths, and right at and just before the end of each
    // object's data.
    constexpr size_t spread = 40;
    for (size_t length = 16; length < demo.size(); length += demo.size() / spread) {
        cuts["cut to " + std::to_string(length) + " bytes"] = length;
    }
    for (const auto& [id, end] : dataEnds) {
        cuts["cut to " + std::to_string(end) + " bytes, the end of object " + std::to_string(id)] = end;
        cuts["cut to " + std::to_string(end - 1) + " bytes, inside object " + std::to_string(id)] = end - 1;
    }
    for (const auto& [damage, length] : cuts) {
        runner.rip(damage, Bytes(demo.begin(), demo.begin() + static_cast<std::ptrdiff_t>(length)), salvage);
    }
    runner.finish();

    // Bytes appended lie past the stated end: the whole run is as for the
    // intact file, the log and the report included.
    const std::pair<const char*, Bytes> appended[] = {
        {"one zero byte", Bytes(1, 0)},
        {"a second copy of the file", demo},
        {"a page of 0xFF", Bytes(4096, 0xFF)},
    };
    DamageRunner extendedRunner([&](const std::string& damage, const ChildRun& run, const TestSupport::TempDir& dir) {
        SCOPED_TRACE(damage);
        EXPECT_EQ(faultOf(run), "");
        std::map<std::string, Bytes> written;
        for (const std::string& name : dir.names()) {
            if (name != "in.si" && name != "stdout.txt" && name != "stderr.txt") {
                written[name] = TestSupport::readFile(dir.file(name));
            }
        }
        EXPECT_TRUE(written == intact) << written.size() << " files against " << intact.size();
    });
    salvage.push_back("--enable_report");
    for (const auto& [damage, bytes] : appended) {
        Bytes file = demo;
        file.insert(file.end(), bytes.begin(), bytes.end());
        extendedRunner.rip(damage, file, salvage);
    }
}
