#include "files/Outputs.h"

#include "builder/ByteHelpers.h"
#include "files/RipInput.h"
#include "files/System.h"
#include "files/UnfinishedNames.h"
#include "files/Exceptions.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using RipUtil::InputRun;
using RipUtil::OutputFile;
using RipUtil::Outputs;
using TestSupport::Bytes;
using TestSupport::readFile;
using TestSupport::TempDir;

namespace fs = std::filesystem;

namespace {

// Writes `bytes` as `name` through an output file of `outputs`; whether it was completed.
bool writeOutput(Outputs& outputs, const std::string& name, const Bytes& bytes)
{
    OutputFile file = outputs.create(name);
    file.write(bytes);
    return file.close();
}

// What a file written nowhere shows: its bytes, and the name it was completed under.
struct Shown {
    Bytes bytes;
    std::vector<std::string> completed;
};

class ShownTo final : public RipUtil::WrittenBytes {
public:
    explicit ShownTo(Shown& shown) : shown_(shown) {}
    void add(std::span<const uint8_t> bytes) override { shown_.bytes.insert(shown_.bytes.end(), bytes.begin(), bytes.end()); }
    void completed(const std::string& name) override { shown_.completed.push_back(name); }

private:
    Shown& shown_;
};

// Outputs that write nowhere and show every file to `shown`.
void showNowhere(Outputs& outputs, Shown& shown)
{
    outputs.writeNowhere(true);
    outputs.showNowhereTo([&shown] { return std::make_unique<ShownTo>(shown); });
}

} // namespace

// Whatever stands at the name, the name ends up holding the whole new file
// or, for the input, stays as it was; nothing else in the folder changes and
// no temporary file is left.
TEST(OutputFile, TheNameHoldsTheWholeFileOrWhatItHeld)
{
    struct Case {
        const char* name;
        // Puts something at "out" (or nothing) in a folder holding "input"
        // and "elsewhere"; the input is protected.
        std::function<void(const TempDir&)> prepare;
        bool written;
        bool outIsALink; // afterwards
    };
    const Case cases[] = {
        {"FreshName", [](const TempDir&) {}, true, false},
        {"AnEarlierFile", [](const TempDir& dir) { dir.write("out", Bytes(5000, 7)); }, true, false},
        {"HardLinkToTheInput", [](const TempDir& dir) { fs::create_hard_link(dir.file("input"), dir.file("out")); },
         false, false},
    // Wine makes no symbolic links.
#if !defined(_WIN32)
        {"LinkToAFileElsewhereIsReplacedNotFollowed",
         [](const TempDir& dir) { fs::create_symlink(dir.file("elsewhere"), dir.file("out")); }, true, false},
        {"DanglingLink", [](const TempDir& dir) { fs::create_symlink(dir.file("nothing"), dir.file("out")); }, true,
         false},
        {"LinkToTheInput", [](const TempDir& dir) { fs::create_symlink(dir.file("input"), dir.file("out")); }, false,
         true},
#endif
    };
    const Bytes input{'R', 'I', 'F', 'F'};
    const Bytes elsewhere{'e', 'l', 's', 'e'};
    const Bytes output = ScriptBuild::countingBytes(3000, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("input", input);
        dir.write("elsewhere", elsewhere);
        c.prepare(dir);
        const std::vector<std::string> before = dir.names();
        {
            Outputs outputs(dir.file("input"));
            EXPECT_EQ(writeOutput(outputs, dir.file("out"), output), c.written);
        }
        EXPECT_EQ(readFile(dir.file("input")), input);
        EXPECT_EQ(readFile(dir.file("elsewhere")), elsewhere);
        if (c.written) {
            EXPECT_EQ(readFile(dir.file("out")), output);
        }
        EXPECT_EQ(fs::is_symlink(dir.file("out")), c.outIsALink);
        std::vector<std::string> expected = before;
        if (std::find(expected.begin(), expected.end(), "out") == expected.end()) {
            expected.push_back("out");
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(dir.names(), expected);
    }
}

// Until it is closed complete, a file shows under no name: the name holds
// nothing or what it held, and nothing else appears in the folder (no
// temporary name either where the system has files without names). A name
// near the system's limit of 255 bytes is replaced all the same.
TEST(OutputFile, NoNameShowsAnUnfinishedFile)
{
    struct Case {
        const char* name;
        std::string output;
        bool existed;
    };
    const std::string longName(250, 'n');
    const Case cases[] = {
        {"FreshName", "out", false},
        {"AnEarlierFile", "out", true},
    // Names of 250 characters pass Windows' 260 for a whole path.
#if !defined(_WIN32)
        {"LongFreshName", longName, false},
        {"LongNameOfAnEarlierFile", longName, true},
#endif
    };
    const Bytes earlier{'o', 'l', 'd'};
    // More than a block, so that bytes reach the system before the close.
    const Bytes output = ScriptBuild::countingBytes(3u << 20, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.existed) {
            dir.write(c.output, earlier);
        }
        const std::vector<std::string> before = dir.names();
        Outputs outputs;
        OutputFile file = outputs.create(dir.file(c.output));
        ASSERT_TRUE(file.isOpen());
        file.write(output);
        if (RipUtil::System::createUnnamed(dir.path().string()).file.isOpen()) {
            EXPECT_EQ(dir.names(), before);
        }
        EXPECT_EQ(fs::exists(dir.file(c.output)), c.existed);
        if (c.existed) {
            EXPECT_EQ(readFile(dir.file(c.output)), earlier);
        }
        ASSERT_TRUE(file.close());
        EXPECT_EQ(readFile(dir.file(c.output)), output);
        EXPECT_EQ(dir.names(), std::vector<std::string>{c.output});
    }
}

#if !defined(_WIN32)
// A folder that takes no new entry while its files may be written (an
// immutable folder) leaves no room for a temporary file: an earlier file is
// then rewritten in place, and a new one cannot be made.
TEST(OutputFile, AFolderThatTakesNoNewNamesHasItsFilesRewritten)
{
    TempDir dir;
    dir.write("out", Bytes(5000, 7));
    const std::string folder = dir.path().string();
    const auto run = [](const std::string& command) { return std::system(command.c_str()) == 0; };
    if (!run("chattr +i '" + folder + "' 2>/dev/null")) {
        GTEST_SKIP() << "the file system or the user cannot make a folder immutable";
    }
    const Bytes output = ScriptBuild::countingBytes(3000, 1);
    bool rewritten = false;
    bool created = true;
    {
        Outputs outputs;
        rewritten = writeOutput(outputs, dir.file("out"), output);
        created = writeOutput(outputs, dir.file("new"), output);
    }
    ASSERT_TRUE(run("chattr -i '" + folder + "'"));
    EXPECT_TRUE(rewritten);
    EXPECT_FALSE(created);
    EXPECT_EQ(readFile(dir.file("out")), output);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
}
#endif

#if !defined(_WIN32)
// Interrupted, the process removes the temporary names it holds (not those it
// let go of, nor anything else) and ends as the signal ends a process.
TEST(UnfinishedNames, AnInterruptRemovesTheHeldNames)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        for (const char* name : {"held", "released", "other"}) {
            dir.write(name, Bytes{1});
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RipUtil::UnfinishedNames::hold(dir.file("held"));
            RipUtil::UnfinishedNames::release(RipUtil::UnfinishedNames::hold(dir.file("released")));
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"other", "released"}));
    }
}
#endif

// A device is written as it stands only where the caller says the name was
// given whole; at a name made from a base nothing is written to it. A FIFO
// that nobody reads is never waited for.
TEST(OutputFile, ADeviceIsWrittenOnlyWhenNamedWhole)
{
#if defined(_WIN32)
    GTEST_SKIP() << "no /dev here";
#else
    using Naming = OutputFile::Naming;
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        Naming naming;
        bool written;
    };
    const Case cases[] = {
        {"NullNamedWhole", "/dev/null", Naming::whole, true},
        {"NullFromABase", "/dev/null", Naming::fromBase, false},
        {"FullNamedWhole", "/dev/full", Naming::whole, false},
        {"FifoNamedWhole", fifo, Naming::whole, false},
        {"FifoFromABase", fifo, Naming::fromBase, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs outputs;
        OutputFile file = outputs.create(c.path, OutputFile::Counting::counted, c.naming);
        file.write(Bytes(3u << 20, 1));
        EXPECT_EQ(file.close(), c.written);
        struct stat status {};
        ASSERT_EQ(::lstat(c.path.c_str(), &status), 0);
        EXPECT_FALSE(S_ISREG(status.st_mode));
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"fifo"});
#endif
}

// A file that fails tells why, in the system's words where the system
// refused, and so does the run for its last failed file; a complete file
// tells nothing.
TEST(OutputFile, AFailureTellsItsReason)
{
    using Naming = OutputFile::Naming;
    struct Case {
        const char* name;
        // Puts something at "out" (or not) and returns the name to write.
        std::function<std::string(const TempDir&)> prepare;
        Naming naming;
        size_t bytes;
        std::string failure;
    };
    const std::string limit = "output limit of 100 reached; raise it with --max-output";
    std::vector<Case> cases = {
        {"Written", [](const TempDir& dir) { return dir.file("out"); }, Naming::fromBase, 10, ""},
        {"FolderAtTheName",
         [](const TempDir& dir) {
             fs::create_directory(dir.file("out"));
             return dir.file("out");
         },
         Naming::fromBase, 10, "Is a directory"},
        {"TheInput", [](const TempDir& dir) { return dir.file("input"); }, Naming::fromBase, 10,
         "It is the input file"},
        {"PastTheLimit", [](const TempDir& dir) { return dir.file("out"); }, Naming::fromBase, 200, limit},
    };
    // The system's words are its own on Windows.
#if !defined(_WIN32)
    cases.push_back({"FolderMissing", [](const TempDir& dir) { return dir.file("missing/out"); }, Naming::fromBase,
                     10, "No such file or directory"});
    cases.push_back({"FifoAtTheName",
                     [](const TempDir& dir) {
                         ::mkfifo(dir.file("out").c_str(), 0600);
                         return dir.file("out");
                     },
                     Naming::fromBase, 10, "Not a regular file"});
    cases.push_back({"FullDeviceNamedWhole", [](const TempDir&) { return std::string("/dev/full"); }, Naming::whole,
                     10, "No space left on device"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("input", Bytes{'R', 'I', 'F', 'F'});
        Outputs outputs(dir.file("input"), 100, "100");
        OutputFile file = outputs.create(c.prepare(dir), OutputFile::Counting::counted, c.naming);
        try {
            file.write(Bytes(c.bytes, 1));
        } catch (const RipUtil::DefaultException&) {
        }
        EXPECT_EQ(file.close(), c.failure.empty());
        EXPECT_EQ(file.failure(), c.failure);
        EXPECT_EQ(outputs.lastFailure(), c.failure);
    }
}

// Runs on threads of one process, one Outputs each, writing into one folder
// (half of the names held by files already): every file ends up whole, from
// one run, and nothing else is left in the folder.
TEST(Outputs, RunsOnThreadsLeaveEveryFileWhole)
{
    TempDir dir;
    constexpr int runs = 4;
    constexpr int files = 50;
    for (int k = 0; k < files; k += 2) {
        dir.write("shared-" + std::to_string(k), Bytes{'o', 'l', 'd'});
    }
    const auto contentOf = [](int run, int k) { return ScriptBuild::countingBytes(1000 + 37 * k, static_cast<uint8_t>(run)); };
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int run = 0; run < runs; ++run) {
        threads.emplace_back([&, run] {
            Outputs outputs;
            for (int k = 0; k < files; ++k) {
                failed += writeOutput(outputs, dir.file("shared-" + std::to_string(k)), contentOf(run, k)) ? 0 : 1;
                failed += writeOutput(outputs, dir.file("own-" + std::to_string(run) + "-" + std::to_string(k)),
                                      contentOf(run, k))
                              ? 0
                              : 1;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(dir.names().size(), static_cast<size_t>(files * (runs + 1)));
    for (int k = 0; k < files; ++k) {
        SCOPED_TRACE(k);
        const Bytes shared = readFile(dir.file("shared-" + std::to_string(k)));
        bool fromOneRun = false;
        for (int run = 0; run < runs; ++run) {
            fromOneRun = fromOneRun || shared == contentOf(run, k);
            EXPECT_EQ(readFile(dir.file("own-" + std::to_string(run) + "-" + std::to_string(k))), contentOf(run, k));
        }
        EXPECT_TRUE(fromOneRun);
    }
}

// A file that fails goes, unless its name has come to hold another file
// meanwhile (another run's): that one stays.
TEST(OutputFile, AFailedFileIsRemovedWhileItsNameHoldsIt)
{
    struct Case {
        const char* name;
        bool existedBefore;
        bool replacedMeanwhile;
    };
    const Case cases[] = {
        {"CreatedInPlace", false, false},
        {"WrittenBesideAnEarlierFile", true, false},
    // On Windows a file removed while open keeps its name until it is
    // closed: no other file can take the name meanwhile.
#if !defined(_WIN32)
        {"NameTakenByAnotherRunMeanwhile", false, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.existedBefore) {
            dir.write("out", {1, 2, 3});
        }
        Outputs outputs({}, 100, "100");
        OutputFile file = outputs.create(dir.file("out"));
        file.write(Bytes(60, 9));
        if (c.replacedMeanwhile) {
            fs::remove(dir.file("out"));
            dir.write("out", {4, 5});
        }
        EXPECT_THROW(file.write(Bytes(60, 9)), RipUtil::DefaultException);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.close());
        const std::vector<std::string> left = dir.names();
        if (c.existedBefore || c.replacedMeanwhile) {
            EXPECT_EQ(left, std::vector<std::string>{"out"});
            const Bytes kept = c.replacedMeanwhile ? Bytes{4, 5} : Bytes{1, 2, 3};
            EXPECT_EQ(readFile(dir.file("out")), kept);
        } else {
            EXPECT_TRUE(left.empty());
        }
    }
}

// The limit counts every byte of every counted file of the run, written or
// copied, and names the limit as the user wrote it.
TEST(OutputFile, TheOutputLimitCountsTheFilesOfTheRun)
{
    TempDir dir;
    const Bytes inputBytes = ScriptBuild::countingBytes(100, 1);
    RipUtil::RipInput input("memory", inputBytes);
    Outputs outputs({}, 1024, "1K");
    EXPECT_TRUE(writeOutput(outputs, dir.file("a"), Bytes(1000, 1)));
    {
        // The log's lines do not count.
        OutputFile log = outputs.create(dir.file("log"), OutputFile::Counting::uncounted);
        log.write(Bytes(5000, 2));
        EXPECT_TRUE(log.close());
    }
    OutputFile b = outputs.create(dir.file("b"));
    b.write(Bytes(4, 3));
    const InputRun runs[] = {{0, 10}, {10, 11}};
    b.copyFrom(input.source(), std::span(runs, 1));
    try {
        b.copyFrom(input.source(), std::span(runs).subspan(1));
        FAIL() << "passed the limit";
    } catch (const RipUtil::DefaultException& failure) {
        EXPECT_EQ(failure.kind, RipUtil::FailureKind::outputLimit);
        EXPECT_EQ(failure.message, "output limit of 1K reached; raise it with --max-output");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a", "log"}));
}

// Each run's files count against the run's own limit: a second run in the
// same process starts with nothing used, whatever the first one wrote.
TEST(Outputs, EachRunCountsItsOwnFiles)
{
    TempDir dir;
    for (const std::string run : {"first", "second"}) {
        SCOPED_TRACE(run);
        Outputs outputs({}, 100, "100");
        EXPECT_TRUE(writeOutput(outputs, dir.file(run + "-a"), Bytes(60, 1)));
        OutputFile b = outputs.create(dir.file(run + "-b"));
        EXPECT_THROW(b.write(Bytes(60, 2)), RipUtil::DefaultException);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"first-a", "second-a"}));
}

// A file removed at the limit, or one that could not be placed, gives its
// bytes back: the files after it (the manifest, written last) still fit.
TEST(Outputs, ARemovedFileGivesItsBytesBack)
{
    TempDir dir;
    dir.write("input", Bytes{'R', 'I', 'F', 'F'});
    Outputs outputs(dir.file("input"), 100, "100");
    {
        OutputFile stopped = outputs.create(dir.file("stopped"));
        stopped.write(Bytes(60, 1));
        EXPECT_THROW(stopped.write(Bytes(60, 2)), RipUtil::DefaultException);
    }
    // Its name is the input's: the complete file cannot take it.
    EXPECT_FALSE(writeOutput(outputs, dir.file("input"), Bytes(70, 3)));
    EXPECT_TRUE(writeOutput(outputs, dir.file("last"), Bytes(100, 4)));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"input", "last"}));
}

// A file written nowhere is told complete only when a written one would be:
// one stopped at the output limit, or left unclosed, is not.
TEST(OutputFile, AFileWrittenNowhereIsToldCompleteOnlyWhenClosedWhole)
{
    const Bytes inputBytes = ScriptBuild::countingBytes(100, 1);
    RipUtil::RipInput input("memory", inputBytes);
    Outputs outputs({}, 100, "100");
    Shown shown;
    showNowhere(outputs, shown);
    EXPECT_TRUE(writeOutput(outputs, "fits", Bytes(60, 1)));
    {
        OutputFile stopped = outputs.create("stopped");
        const InputRun runs[] = {{0, 50}};
        EXPECT_THROW(stopped.copyFrom(input.source(), runs), RipUtil::DefaultException);
        EXPECT_FALSE(stopped.close());
    }
    {
        OutputFile unclosed = outputs.create("unclosed");
        unclosed.write(Bytes(10, 2));
    }
    // The bytes of the stopped file were given back.
    EXPECT_TRUE(writeOutput(outputs, "after", Bytes(40, 3)));
    EXPECT_EQ(shown.completed, (std::vector<std::string>{"fits", "after"}));
}

// Runs of the input land in the file as the input holds them, from a file
// read in windows of any size and from bytes in memory alike; bytes the file
// has lost since it was measured come as zeros, so a header written from the
// sizes stays true.
TEST(OutputFile, CopiesRunsOfTheInput)
{
    struct Case {
        const char* name;
        std::vector<InputRun> runs;
        uintmax_t cutTo; // the input file's size after opening
        Bytes expected;  // between the head {0xAA} and the tail {0xBB}
    };
    // No byte repeats at a short distance, so a run taken from a wrong
    // offset shows.
    Bytes content(200000);
    for (size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    const auto part = [&](size_t from, size_t count) {
        return Bytes(content.begin() + static_cast<std::ptrdiff_t>(from),
                     content.begin() + static_cast<std::ptrdiff_t>(from + count));
    };
    // More short runs than one gathering write takes, as the media of
    // thousands of small data chunks are.
    std::vector<InputRun> shortRuns;
    Bytes shortRunBytes;
    for (int64_t at = 0; at + 5 <= 15000; at += 6) {
        shortRuns.push_back({at, 5});
        const Bytes piece = part(static_cast<size_t>(at), 5);
        shortRunBytes.insert(shortRunBytes.end(), piece.begin(), piece.end());
    }
    const Case cases[] = {
        {"OneRun", {{5, 20}}, 200000, part(5, 20)},
        {"ThousandsOfShortRuns", shortRuns, 200000, shortRunBytes},
        {"RunsInAnyOrder", {{200, 50}, {0, 3}, {299, 1}, {7, 0}}, 200000,
         ScriptBuild::joinBytes({part(200, 50), part(0, 3), part(299, 1)})},
        {"WholeFile", {{0, 200000}}, 200000, content},
        {"LostBytesAreZeros", {{100, 150}, {280, 10}}, 180, ScriptBuild::joinBytes({part(100, 80), Bytes(80, 0)})},
        // Long runs go from file to file in the kernel.
        {"LongRuns", {{1000, 150000}, {3, 70000}}, 200000, ScriptBuild::joinBytes({part(1000, 150000), part(3, 70000)})},
        {"LongRunWithLostBytes", {{1000, 150000}}, 100000, ScriptBuild::joinBytes({part(1000, 99000), Bytes(51000, 0)})},
    };
    TempDir dir;
    Outputs outputs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int32_t window : {0, 16, 4096}) {
            SCOPED_TRACE("window " + std::to_string(window) + " (0: in memory)");
            const std::string path = dir.write("input", content);
            const Bytes kept(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(c.cutTo));
            const auto input = window == 0 ? std::make_unique<RipUtil::RipInput>("memory", kept)
                                           : std::make_unique<RipUtil::RipInput>(path, window);
            fs::resize_file(path, c.cutTo);
            OutputFile file = outputs.create(dir.file("out"));
            file.write(Bytes{0xAA});
            file.copyFrom(input->source(), c.runs);
            file.write(Bytes{0xBB});
            ASSERT_TRUE(file.close());
            EXPECT_EQ(readFile(dir.file("out")), ScriptBuild::joinBytes({{0xAA}, c.expected, {0xBB}}));

            // A file written nowhere is shown the same bytes, read from the input.
            Outputs nowhere;
            Shown shown;
            showNowhere(nowhere, shown);
            OutputFile unwritten = nowhere.create(dir.file("unwritten"));
            unwritten.write(Bytes{0xAA});
            unwritten.copyFrom(input->source(), c.runs);
            unwritten.write(Bytes{0xBB});
            ASSERT_TRUE(unwritten.close());
            EXPECT_EQ(shown.bytes, ScriptBuild::joinBytes({{0xAA}, c.expected, {0xBB}}));
            EXPECT_EQ(shown.completed, std::vector<std::string>{dir.file("unwritten")});
            EXPECT_FALSE(TestSupport::fileExists(dir.file("unwritten")));
        }
    }
}

// Windows has no limit on the size of the files a process writes.
#if !defined(_WIN32)
// A write the system refuses (here: past the largest file a process may
// write) leaves no piece of the file behind; the log keeps what reached it,
// since its lines are wanted most when the disk is full.
TEST(OutputFile, AFileTheSystemCannotTakeIsRemovedButTheLogKept)
{
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log" : "media file");
        TempDir dir;
        const std::string name = dir.file("out");
        const Bytes bytes = ScriptBuild::countingBytes(3u << 20, 1);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            Outputs outputs;
            OutputFile file = log ? outputs.createLog(name) : outputs.create(name);
            file.write(bytes);
            ::_exit(file.close() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the write was reported as complete";
        if (log) {
            EXPECT_EQ(readFile(name), Bytes(bytes.begin(), bytes.begin() + 4096));
        } else {
            EXPECT_TRUE(dir.names().empty());
        }
    }
}
#endif
