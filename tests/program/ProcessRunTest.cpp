// The program as a user starts it, in a process of its own: a console closed
// early, a FIFO as input, two runs writing onto one output base at once.
#include "tests/ChildProcess.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#if defined(_WIN32)
#include "files/FilePath.h"

#include <windows.h>
#else
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
#endif

using namespace RipSupport;
using ScriptBuild::ScriptBuilder;

namespace {

// Status a child gets when it is still running at its time limit.
constexpr int stillRunning = -1;

#if !defined(_WIN32)

// One started run of the program; its standard output goes to `stdoutFd`
// (or to a file in the folder when that is -1), its standard error to a
// file; its standard input comes from `stdinFd` when that is given.
class Child {
public:
    Child(const std::vector<std::string>& args, const TestSupport::TempDir& dir, const std::string& tag,
          int stdoutFd = -1, int stdinFd = -1)
        : errPath_(dir.file(tag + "-stderr.txt"))
    {
        std::vector<std::string> texts{TARNEX_BINARY};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, dir.file(tag + "-stdout.txt").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (stdinFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
        }
        const int spawned = posix_spawn(&pid_, TARNEX_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = 0;
        }
    }
    ~Child()
    {
        if (pid_ != 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status (128 + the signal for a child a signal ended), or
    // stillRunning when it has not ended within `limit`; it is then stopped.
    // `peakKilobytes`, when given, receives the most memory the child was
    // seen to hold (its high-water mark, read while it runs: the figure the
    // system reports at the end carries over the test's own through the spawn).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(60), long* peakKilobytes = nullptr)
    {
        if (pid_ == 0) {
            return stillRunning;
        }
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (peakKilobytes != nullptr) {
                *peakKilobytes = std::max(*peakKilobytes, highWaterMark());
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return stillRunning;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string err() const { return TestSupport::readText(errPath_); }
    pid_t pid() const { return pid_; }

private:
    // The child's resident memory at its highest so far, in kilobytes; 0 once
    // it has ended.
    long highWaterMark() const
    {
        const std::string status = TestSupport::readText("/proc/" + std::to_string(pid_) + "/status");
        const size_t at = status.find("VmHWM:");
        return at == std::string::npos ? 0 : std::strtol(status.c_str() + at + 6, nullptr, 10);
    }

    pid_t pid_ = 0;
    std::string errPath_;
};

// A thread that writes `bytes` into the pipe end `end` as far as its reader
// takes them, then closes it.
std::thread feedPipe(int end, Bytes bytes)
{
    return std::thread([bytes = std::move(bytes), end] {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::write(end, bytes.data() + done, bytes.size() - done);
            if (written <= 0) {
                break;
            }
            done += static_cast<size_t>(written);
        }
        ::close(end);
    });
}
#endif

// The exit status of `child`, or stillRunning when it has not ended within a minute.
int waitFor(TestSupport::ChildProcess& child)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    TestSupport::ChildProcess* const children[] = {&child};
    while (!child.status() && std::chrono::steady_clock::now() < deadline) {
        TestSupport::ChildProcess::awaitAny(children, std::chrono::milliseconds(100));
    }
    return child.status().value_or(stillRunning);
}

// The files of `folder` whose names start with `prefix`, by name.
std::map<std::string, Bytes> filesOf(const std::string& folder, const std::string& prefix)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) {
            files[name.substr(prefix.size())] = TestSupport::readFile(entry.path().string());
        }
    }
    return files;
}

// Sounds, pictures and videos of ids 1 to 9 whose bytes (and sizes) depend on `seed`.
Bytes mediaFile(uint8_t seed)
{
    std::vector<StreamShape> streams;
    for (uint32_t id = 1; id <= 9; ++id) {
        const size_t length = 3000 * id + 7 * seed;
        switch (id % 3) {
        case 0:
            streams.push_back(objectStream(ObjectType::sound, id,
                                           {ScriptBuild::waveFormatPayload({}), countingBytes(length, seed),
                                            countingBytes(length / 2, seed), {}}));
            break;
        case 1: {
            const ScriptBuild::BitmapInfo info{.width = 40 + seed, .height = 30, .imageSize = 0};
            streams.push_back(objectStream(ObjectType::stillImage, id,
                                           {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()),
                                            countingBytes(length, seed), {}}));
            break;
        }
        default:
            streams.push_back(objectStream(ObjectType::movingPicture, id,
                                           {smackerPayload(length, seed), countingBytes(length, seed)}));
            break;
        }
    }
    return ScriptBuilder::scriptFile(streams);
}

// A file held open by a program other than the run (a player), which lets
// others read it and, with `deletable`, delete or rename it.
class HeldFile {
public:
    HeldFile(const std::string& path, bool deletable)
    {
#if defined(_WIN32)
        const std::u16string wide = RipUtil::utf16FromUtf8(path);
        const DWORD share = FILE_SHARE_READ | (deletable ? FILE_SHARE_DELETE : 0);
        handle_ = ::CreateFileW(std::wstring(wide.begin(), wide.end()).c_str(), GENERIC_READ, share, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        held_ = handle_ != INVALID_HANDLE_VALUE;
#else
        static_cast<void>(deletable);
        descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        held_ = descriptor_ >= 0;
#endif
    }
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }
    void release()
    {
        if (!held_) {
            return;
        }
        held_ = false;
#if defined(_WIN32)
        ::CloseHandle(handle_);
#else
        ::close(descriptor_);
#endif
    }

private:
    bool held_ = false;
#if defined(_WIN32)
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int descriptor_ = -1;
#endif
};

// True while `folder` holds a file that a run writes before giving it its name.
bool holdsTemporaryFile(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".tarnex-") != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

// A name another program holds open for a moment (another run looking at it,
// a player closing it) is replaced once let go: the run waits a little for
// it rather than ending.
TEST(ProcessRun, AnOutputHeldForAMomentIsReplacedOnceLetGo)
{
    TestSupport::TempDir dir;
    const std::string first = dir.write("a.si", mediaFile(1));
    const std::string second = dir.write("b.si", mediaFile(2));
    ASSERT_EQ(TestSupport::runProcess(TARNEX_BINARY, {second, "-o", dir.file("onlyb")}, std::chrono::seconds(60)).status,
              0);
    ASSERT_EQ(TestSupport::runProcess(TARNEX_BINARY, {first, "-o", dir.file("held")}, std::chrono::seconds(60)).status,
              0);
    const auto expected = filesOf(dir.path().string(), "onlyb-");

    HeldFile sound(dir.file("held-wav-3.wav"), true);
    ASSERT_TRUE(sound.held());
    TestSupport::ChildProcess run(TARNEX_BINARY, {second, "-o", dir.file("held")}, dir.file("run-stdout.txt"),
                                  dir.file("run-stderr.txt"));
    // Let go once the run waits for the name: its file is then complete
    // under a temporary name. (Where a held name is replaced at once, the
    // run may end first; it must succeed either way.)
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!run.status() && !holdsTemporaryFile(dir.path().string()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sound.release();
    EXPECT_EQ(waitFor(run), 0);
    EXPECT_EQ(TestSupport::readText(dir.file("run-stderr.txt")), "");
    const auto written = filesOf(dir.path().string(), "held-");
    EXPECT_EQ(written.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(written.contains(name) && written.at(name) == bytes);
    }
}

#if defined(_WIN32)

// A name held by a program that never lets it go and forbids its deletion
// cannot be replaced: the old file stays whole, the new one goes, and the
// run treats the name as unwritable (a picture or a video gives its ERROR
// line and the run goes on; a sound ends the run).
TEST(ProcessRun, AnOutputHeldThroughoutKeepsItsOldFile)
{
    struct Case {
        const char* name;
        std::string held;
        int status;
        std::string err;
        std::string log;
    };
    const Case cases[] = {
        {"Picture", "held-bmp-1.bmp", 6, "Error: output files not written: 1\n", "ERROR: Could not write file {held}\r\n"},
        {"Video", "held-smk-2.smk", 6, "Error: output files not written: 1\n", "ERROR: Could not write file {held}\r\n"},
        {"Sound", "held-wav-3.wav", 3, "Error: error writing to file\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string first = dir.write("a.si", mediaFile(1));
        const std::string second = dir.write("b.si", mediaFile(2));
        ASSERT_EQ(
            TestSupport::runProcess(TARNEX_BINARY, {second, "-o", dir.file("onlyb")}, std::chrono::seconds(60)).status,
            0);
        ASSERT_EQ(
            TestSupport::runProcess(TARNEX_BINARY, {first, "-o", dir.file("held")}, std::chrono::seconds(60)).status,
            0);
        const auto before = filesOf(dir.path().string(), "held-");
        auto expected = filesOf(dir.path().string(), "onlyb-");
        const std::string heldPath = dir.file(c.held);
        std::string log = c.log;
        if (const size_t at = log.find("{held}"); at != std::string::npos) {
            log.replace(at, 6, heldPath);
        }

        HeldFile held(heldPath, false);
        ASSERT_TRUE(held.held());
        const TestSupport::ProcessRun run =
            TestSupport::runProcess(TARNEX_BINARY, {second, "-o", dir.file("held")}, std::chrono::seconds(60));
        held.release();
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(holdsTemporaryFile(dir.path().string()));
        const auto written = filesOf(dir.path().string(), "held-");
        EXPECT_TRUE(written.at(c.held.substr(5)) == before.at(c.held.substr(5)));
        EXPECT_EQ(TestSupport::textOf(written.at("log.txt")), log);
        if (c.status == 0) {
            // Every other object is written from the second run.
            expected.erase("log.txt");
            expected.erase(c.held.substr(5));
            for (const auto& [name, bytes] : expected) {
                SCOPED_TRACE(name);
                EXPECT_TRUE(written.at(name) == bytes);
            }
            EXPECT_NE(run.out.find("ERROR: Could not write file " + heldPath + "\n"), std::string::npos);
        }
    }
}

// A run ended at once (the task ended, the machine's power cut) while it
// writes a large sound leaves no file under its name that is not whole: the
// unfinished file deletes itself as the system closes its handle.
TEST(ProcessRun, AKilledRunLeavesNoUnfinishedFile)
{
    TestSupport::TempDir dir;
    const std::string input = dir.write(
        "big.si", ScriptBuilder::scriptFile({objectStream(
                      ObjectType::sound, 1, {ScriptBuild::waveFormatPayload({}), countingBytes(size_t{48} << 20, 5), {}})}));
    ASSERT_EQ(TestSupport::runProcess(TARNEX_BINARY, {input, "-o", dir.file("whole")}, std::chrono::seconds(120)).status,
              0);
    const auto whole = filesOf(dir.path().string(), "whole-");
    ASSERT_EQ(whole.size(), 2u);

    TestSupport::ChildProcess run(TARNEX_BINARY, {input, "-o", dir.file("killed")}, dir.file("run-stdout.txt"),
                                  dir.file("run-stderr.txt"));
    // Ended once the sound's first bytes are written, under the temporary
    // name it has until it is complete: the system cannot create a file that
    // deletes itself, so a file just created is for a moment an empty file
    // like any other.
    const std::string sound = dir.file("killed-wav-1.wav");
    const auto started = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            std::error_code gone;
            if (entry.path().filename().string().find(".tarnex-") != std::string::npos &&
                std::filesystem::file_size(entry.path(), gone) > 0 && !gone) {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!run.status() && !started() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Ended while the sound is being written (137, not the run's own 0).
    ASSERT_EQ(run.stop(), 137);
    // Wine closes a dead process's files a moment after it reports the end;
    // a file cut short would stay for good.
    const auto closed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto cutShort = [&] {
        std::error_code gone;
        const uintmax_t size = std::filesystem::file_size(sound, gone);
        return !gone && size != whole.at("wav-1.wav").size();
    };
    while (cutShort() && std::chrono::steady_clock::now() < closed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const auto& [name, bytes] : filesOf(dir.path().string(), "killed-")) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(whole.contains(name));
        EXPECT_TRUE(bytes == whole.at(name)) << bytes.size() << " bytes";
    }
    EXPECT_FALSE(holdsTemporaryFile(dir.path().string()));
}

#endif

// Windows has neither a signal for a closed console nor FIFOs.
#if !defined(_WIN32)

// A console closed before the run writes to it ("| head" that has had its
// lines): the run goes on, writes its files and its whole log, and ends
// with the status it would have had.
TEST(ProcessRun, AClosedConsoleDoesNotStopTheRun)
{
    TestSupport::TempDir dir;
    // A sound and 20,000 WARNING lines, far more than a pipe holds.
    StreamShape orphans{ObjectShape{.typeId = typeCode(ObjectType::composite), .objectId = 100000, .filename = "x"},
                        {}};
    for (uint32_t k = 1; k <= 20000; ++k) {
        orphans.chunks.push_back(DataShape{.objectId = 100000 + k, .payload = {1}});
    }
    const std::string input = dir.write(
        "noisy.si", ScriptBuilder::scriptFile(
                        {objectStream(ObjectType::sound, 1,
                                      {ScriptBuild::waveFormatPayload({}), countingBytes(50000, 3), {}}),
                         orphans}));
    Child reference({input, "-o", dir.file("whole")}, dir, "whole");
    ASSERT_EQ(reference.wait(), 0);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    Child closed({input, "-o", dir.file("cut")}, dir, "cut", ends[1]);
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(closed.wait(), 0);
    EXPECT_EQ(closed.err(), "");
    const auto whole = filesOf(dir.path().string(), "whole-");
    const auto cut = filesOf(dir.path().string(), "cut-");
    ASSERT_EQ(whole.size(), 4u); // the WAV, the log, standard output and error
    EXPECT_EQ(cut.at("wav-1.wav"), whole.at("wav-1.wav"));
    EXPECT_EQ(cut.at("log.txt"), whole.at("log.txt"));
}

// A FIFO gives its bytes once: the run reads them, never opens the path
// again, and writes what it writes from the same bytes in a regular file.
TEST(ProcessRun, AFifoAsInputIsReadOnce)
{
    TestSupport::TempDir dir;
    const Bytes file = mediaFile(1);
    const std::string regular = dir.write("regular.si", file);
    Child reference({regular, "-o", dir.file("regular"), "--enable_report"}, dir, "regular");
    ASSERT_EQ(reference.wait(), 0);

    const std::string fifo = dir.file("fifo.si");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Child child({fifo, "-o", dir.file("fifo"), "--enable_report"}, dir, "fifo");
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    ::close(writer);
    EXPECT_EQ(child.wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(child.err(), "");
    auto expected = filesOf(dir.path().string(), "regular-");
    auto got = filesOf(dir.path().string(), "fifo-");
    expected.erase("stdout.txt");
    got.erase("stdout.txt");
    EXPECT_GT(expected.size(), 9u);
    EXPECT_EQ(got, expected);
}

// Whether the process `pid` has a file in `folder` open other than `input`
// and its standard output and error: one it is writing (the name of a file
// without one ends in "(deleted)").
bool writesInto(pid_t pid, const std::string& folder, const std::string& input)
{
    std::error_code ignored;
    const std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, ignored)) {
        const std::string number = entry.path().filename().string();
        const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
        if (number != "1" && number != "2" && target.starts_with(folder + "/") && target != input) {
            return true;
        }
    }
    return false;
}

// Stopped while it writes an output, by any signal that can end it, a run
// leaves at each output name either nothing or the whole file, and on the
// signals it can catch no temporary name; it ends as the signal ends a
// process. In a folder of an earlier run's files, each name keeps the old
// file or holds the whole new one.
TEST(ProcessRun, AStoppedRunLeavesNoPartialFile)
{
    struct Case {
        const char* name;
        int signal;
        bool earlierFiles;
    };
    const Case cases[] = {
        {"Interrupted", SIGINT, false}, {"Terminated", SIGTERM, false}, {"HungUp", SIGHUP, false},
        {"Killed", SIGKILL, false},     {"InterruptedReRun", SIGINT, true}, {"KilledReRun", SIGKILL, true},
    };
    // Two sounds of 24 MB each in small data chunks, which reach the file in
    // many writes: long enough to be caught in the middle.
    std::vector<StreamShape> streams;
    for (uint32_t id = 1; id <= 2; ++id) {
        std::vector<Bytes> payloads{ScriptBuild::waveFormatPayload({})};
        for (uint32_t k = 0; k < 6144; ++k) {
            payloads.push_back(countingBytes(4096, static_cast<uint8_t>(id * 16 + k)));
        }
        payloads.push_back({});
        streams.push_back(objectStream(ObjectType::sound, id, payloads));
    }
    TestSupport::TempDir dir;
    const std::string input = dir.write("big.si", ScriptBuilder::scriptFile(streams));
    Child reference({input, "-o", dir.file("whole"), "--nolog"}, dir, "whole");
    ASSERT_EQ(reference.wait(), 0);
    const auto whole = filesOf(dir.path().string(), "whole-");
    ASSERT_TRUE(whole.contains("wav-1.wav") && whole.contains("wav-2.wav"));
    const Bytes old{'o', 'l', 'd'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir runDir;
        const std::string runInput = runDir.write("big.si", TestSupport::readFile(input));
        if (c.earlierFiles) {
            runDir.write("k-wav-1.wav", old);
            runDir.write("k-wav-2.wav", old);
        }
        Child child({runInput, "-o", runDir.file("k"), "--nolog"}, runDir, "run");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!writesInto(child.pid(), runDir.path().string(), runInput) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(::kill(child.pid(), c.signal), 0);
        EXPECT_EQ(child.wait(), 128 + c.signal);
        std::vector<std::string> names = runDir.names();
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            if (name.starts_with("k-")) {
                const Bytes got = TestSupport::readFile(runDir.file(name));
                ASSERT_TRUE(whole.contains(name.substr(2)));
                EXPECT_TRUE(got == whole.at(name.substr(2)) || (c.earlierFiles && got == old));
            } else if (c.signal != SIGKILL) {
                // Killed, a system without unnamed files leaves its temporary names.
                EXPECT_TRUE(name == "big.si" || name == "run-stdout.txt" || name == "run-stderr.txt");
            }
        }
    }
}

// Whatever stands at an output name and cannot take a file (a FIFO that
// nobody reads, a socket) is never waited for nor replaced: the output is
// not written, as any output that cannot be, and the run goes on.
TEST(ProcessRun, NothingAtAnOutputNameHoldsTheRun)
{
    struct Case {
        const char* name;
        const char* output;
        bool socket; // else a FIFO
        int status;
        std::string out; // with "<dir>" for the folder; the time taken left out
        std::string err;
    };
    const Case cases[] = {
        {"FifoAtTheLog", "out-log.txt", false, 0, "Input file: in.si\n", ""},
        {"FifoAtAPicture", "out-bmp-4.bmp", false, 6,
         "Input file: in.si\nERROR: Could not write file <dir>/out-bmp-4.bmp\n", "Error: output files not written: 1\n"},
        {"FifoAtASound", "out-wav-3.wav", false, 3, "Input file: in.si\n", "Error: error writing to file\n"},
        {"SocketAtAVideo", "out-smk-5.smk", true, 6,
         "Input file: in.si\nERROR: Could not write file <dir>/out-smk-5.smk\n", "Error: output files not written: 1\n"},
    };
    const Bytes file = mediaFile(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string input = dir.write("in.si", file);
        const std::string planted = dir.file(c.output);
        if (c.socket) {
            const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(planted.size(), sizeof address.sun_path);
            planted.copy(address.sun_path, planted.size());
            ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            ::close(listener);
        } else {
            ASSERT_EQ(::mkfifo(planted.c_str(), 0600), 0);
        }
        Child child({input, "-o", dir.file("out")}, dir, "run");
        ASSERT_EQ(child.wait(std::chrono::seconds(20)), c.status);
        const std::string folder = dir.path().string();
        std::string out = c.out;
        if (const size_t at = out.find("<dir>"); at != std::string::npos) {
            out.replace(at, 5, folder);
        }
        EXPECT_EQ(withoutElapsed(TestSupport::readText(dir.file("run-stdout.txt"))), out);
        EXPECT_EQ(child.err(), c.err);
        struct stat status {};
        ASSERT_EQ(::lstat(planted.c_str(), &status), 0);
        EXPECT_TRUE(c.socket ? S_ISSOCK(status.st_mode) : S_ISFIFO(status.st_mode));
        // Every other output of the run is there: nine objects and the log
        // but one, or before the sound the log and objects 1 and 2.
        size_t written = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            written += entry.is_regular_file() && entry.path().filename().string().starts_with("out-") ? 1 : 0;
        }
        EXPECT_EQ(written, c.status == 3 ? 3u : 9u);
    }
}

// A device or a pipe may never end: what its first bytes do not show to be
// a script file is not read on, and a script file is read as far as its
// RIFF size says and one byte more. Whatever comes, the run ends at once and
// keeps little in memory (a script file past a few megabytes goes to a
// temporary file); a script file through a pipe gives what it gives from disk.
TEST(ProcessRun, EndlessInputIsNotReadToItsEnd)
{
    struct Case {
        const char* name;
        std::string input;  // a device, or "" for a pipe on standard input
        std::string feeder; // a program that writes the pipe, or "" for `bytes`
        int appended;       // bytes after the script file
        std::string out;    // the time taken left out
        std::string err;
    };
    const std::string notAScript = "No module could recognize this file: no output\n";
    // A sound of 6 MB: more than is kept in memory.
    const Bytes script = ScriptBuilder::scriptFile({objectStream(
        ObjectType::sound, 1, {ScriptBuild::waveFormatPayload({}), countingBytes(6u << 20, 1), countingBytes(99, 2), {}})});
    const Case cases[] = {
        {"Zeros", "/dev/zero", "", 0, notAScript, ""},
        {"RandomBytes", "/dev/urandom", "", 0, notAScript, ""},
        {"EndlessLines", "", "yes", 0, notAScript, ""},
        {"ScriptFile", "", "", 0, "Input file: stdin\n", ""},
        {"ScriptFileWithBytesAppended", "", "", 8 << 20, notAScript,
         "The file's RIFF header states a size of " + std::to_string(script.size()) + " bytes, but the file has " +
             std::to_string(script.size() + 1) +
             " bytes: it may be cut short or have bytes appended; --salvage extracts what it can\n"},
    };
    TestSupport::TempDir dir;
    const std::string regular = dir.write("regular.si", script);
    Child reference({regular, "-o", dir.file("regular")}, dir, "regular");
    ASSERT_EQ(reference.wait(), 0);
    auto fromDisk = filesOf(dir.path().string(), "regular-");
    fromDisk.erase("stdout.txt");
    fromDisk.erase("stderr.txt");
    ASSERT_EQ(fromDisk.size(), 2u);
    // A reader that goes away must not end the test with it.
    const auto previousPipeAction = std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ends[2] = {-1, -1};
        pid_t feeder = 0;
        std::thread writer;
        if (c.input.empty()) {
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            if (!c.feeder.empty()) {
                posix_spawn_file_actions_t actions;
                posix_spawn_file_actions_init(&actions);
                posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
                // It is told of the reader gone; the test need not be.
                posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
                std::string program = c.feeder;
                char* argv[] = {program.data(), nullptr};
                ASSERT_EQ(::posix_spawnp(&feeder, c.feeder.c_str(), &actions, nullptr, argv, environ), 0);
                posix_spawn_file_actions_destroy(&actions);
                ::close(ends[1]);
            } else {
                Bytes bytes = script;
                bytes.resize(script.size() + static_cast<size_t>(c.appended), 0x5A);
                writer = feedPipe(ends[1], std::move(bytes));
            }
        }
        const std::string input = c.input.empty() ? "/dev/stdin" : c.input;
        const auto start = std::chrono::steady_clock::now();
        Child child({input, "-o", dir.file("piped"), "--manifest"}, dir, "piped", -1, ends[0]);
        if (ends[0] >= 0) {
            ::close(ends[0]);
        }
        long peakKilobytes = 0;
        const int status = child.wait(std::chrono::seconds(60), &peakKilobytes);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (writer.joinable()) {
            writer.join();
        }
        if (feeder != 0) {
            ::kill(feeder, SIGKILL);
            ::waitpid(feeder, nullptr, 0);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(withoutElapsed(TestSupport::readText(dir.file("piped-stdout.txt"))), c.out);
        EXPECT_EQ(child.err(), c.err);
        auto written = filesOf(dir.path().string(), "piped-");
        written.erase("stdout.txt");
        written.erase("stderr.txt");
        if (c.out == notAScript) {
            EXPECT_TRUE(written.empty());
        } else {
            const Bytes manifest = written["objects.json"];
            written.erase("objects.json");
            EXPECT_FALSE(manifest.empty());
            EXPECT_EQ(written, fromDisk);
        }
        for (const auto& [name, bytes] : filesOf(dir.path().string(), "piped-")) {
            std::filesystem::remove(dir.file("piped-" + name));
        }
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers' own memory and time would swamp both figures.
        EXPECT_LT(elapsed, std::chrono::seconds(1));
        EXPECT_LT(peakKilobytes, 64 * 1024);
#endif
    }
    std::signal(SIGPIPE, previousPipeAction);
}

// The commands decide a stream from its first bytes, as the compatible form
// does: endless bytes of no script file are refused at once (not read to the
// end of what a file may hold), and a script file is read as far as its RIFF
// size says and one byte more.
TEST(ProcessRun, CommandsDecideAStreamFromItsFirstBytes)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string device; // standard input, or "" for a pipe giving the script file
        size_t appended;    // bytes after the script file in the pipe
        int status;
        std::string out;
        std::string err;
    };
    const Bytes script = ScriptBuilder::scriptFile(
        {objectStream(ObjectType::sound, 1, {ScriptBuild::waveFormatPayload({}), countingBytes(5000, 1), {}})});
    TestSupport::TempDir dir;
    const Case cases[] = {
        {"Zeros", {"check", "-"}, "/dev/zero", 0, 4, "", "-: not a script file\n"},
        {"RandomBytes", {"list", "-"}, "/dev/urandom", 0, 4, "", "-: not a script file\n"},
        {"ZerosAsJson", {"check", "--json", "-"}, "/dev/zero", 0, 4,
         "[\n{\"input\":\"-\",\"ok\":false,\"error\":\"-: not a script file\",\"objects\":[],\"damage\":[]}\n]\n",
         "-: not a script file\n"},
        {"ScriptFile", {"check", "-"}, "", 0, 0, "-: OK\n", ""},
        // A stream is read one byte past its stated end, so that one byte is
        // all it can tell of what follows; the file itself is extracted.
        {"ScriptFileWithBytesAppended", {"extract", "-q", "-C", dir.file("out"), "-"}, "", 8 << 20, 7, "",
         "WARNING: file: 1 byte after the " + std::to_string(script.size()) +
             " bytes the RIFF header states are not read\n"},
    };
    // A reader that goes away must not end the test with it.
    const auto previousPipeAction = std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int input = -1;
        std::thread writer;
        if (!c.device.empty()) {
            input = ::open(c.device.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(input, 0);
        } else {
            int ends[2] = {-1, -1};
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            input = ends[0];
            Bytes bytes = script;
            bytes.resize(script.size() + c.appended, 0x5A);
            writer = feedPipe(ends[1], std::move(bytes));
        }
        Child child(c.args, dir, "run", -1, input);
        ::close(input);
        EXPECT_EQ(child.wait(), c.status);
        if (writer.joinable()) {
            writer.join();
        }
        EXPECT_EQ(TestSupport::readText(dir.file("run-stdout.txt")), c.out);
        EXPECT_EQ(child.err(), c.err);
    }
    EXPECT_EQ(TestSupport::readFile(dir.file("out/stdin/stdin-wav-1.wav")).size(), 44u + 5000u);
    std::signal(SIGPIPE, previousPipeAction);
}

// Standard output that takes no more (a full disk) fails a command with the
// reason, as ls and cat fail; a reader that went away ("| head -1") has what
// it wanted, and the run ends as it would have. The compatible form keeps
// its old ways.
TEST(ProcessRun, AFailedWriteOfStandardOutputFailsACommand)
{
    TestSupport::TempDir dir;
    const std::string input = dir.write("in.si", mediaFile(1));
    const std::string full = "cannot write standard output: No space left on device\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool readerGone; // else the output is /dev/full
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"List", {"list", input}, false, 3, full},
        {"ListOfSeveral", {"list", input, input, input}, false, 3, full},
        {"Check", {"check", input}, false, 3, full},
        {"CheckAsJson", {"check", "--json", input}, false, 3, full},
        {"ExtractNamingFiles", {"extract", "-qv", "-C", dir.file("out"), input}, false, 3, full},
        {"Help", {"help", "extract"}, false, 3, full},
        {"CompatibleForm", {input, "--list"}, false, 0, ""},
        {"ListToAReaderGone", {"list", input, input, input}, true, 0, ""},
        {"CheckToAReaderGone", {"check", input}, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int output = -1;
        if (c.readerGone) {
            int ends[2] = {-1, -1};
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            ::close(ends[0]);
            output = ends[1];
        } else {
            output = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(output, 0);
        }
        Child child(c.args, dir, "run", output);
        ::close(output);
        EXPECT_EQ(child.wait(), c.status);
        EXPECT_EQ(child.err(), c.err);
    }
    // The files are written all the same.
    EXPECT_EQ(filesOf(dir.file("out/in"), "in-").size(), 9u);
}

#endif

// Two runs of different files onto one output base at once, again and again
// into the full folder: every file ends up whole and from one run.
TEST(ProcessRun, ConcurrentRunsLeaveEveryFileWholeAndFromOneRun)
{
    TestSupport::TempDir dir;
    const std::string inputs[] = {dir.write("a.si", mediaFile(1)), dir.write("b.si", mediaFile(2))};
    std::map<std::string, Bytes> versions[2];
    for (int k = 0; k < 2; ++k) {
        const std::string base = k == 0 ? "onlya" : "onlyb";
        ASSERT_EQ(TestSupport::runProcess(TARNEX_BINARY, {inputs[k], "-o", dir.file(base)}, std::chrono::seconds(60))
                      .status,
                  0);
        versions[k] = filesOf(dir.path().string(), base + "-");
    }
    ASSERT_EQ(versions[0].size(), 10u);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestSupport::ChildProcess a(TARNEX_BINARY, {inputs[0], "-o", dir.file("both")}, dir.file("runa-stdout.txt"),
                                    dir.file("runa-stderr.txt"));
        TestSupport::ChildProcess b(TARNEX_BINARY, {inputs[1], "-o", dir.file("both")}, dir.file("runb-stdout.txt"),
                                    dir.file("runb-stderr.txt"));
#if defined(_WIN32)
        // Windows cannot rename over a name while the other run holds that
        // file open: the run says it could not write the file (status 6), and
        // the name keeps the other run's whole file.
        for (TestSupport::ChildProcess* child : {&a, &b}) {
            const int status = waitFor(*child);
            EXPECT_TRUE(status == 0 || status == 6) << status;
        }
#else
        EXPECT_EQ(waitFor(a), 0);
        EXPECT_EQ(waitFor(b), 0);
#endif
        const auto written = filesOf(dir.path().string(), "both-");
        EXPECT_EQ(written.size(), versions[0].size());
        for (const auto& [name, bytes] : written) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(versions[0].contains(name));
            EXPECT_TRUE(bytes == versions[0].at(name) || bytes == versions[1].at(name));
        }
    }
}
