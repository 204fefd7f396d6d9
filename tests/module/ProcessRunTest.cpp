// The program as a user starts it, in a process of its own: a console closed
// early, a FIFO as input, two runs writing onto one output base at once.
#include "tests/ChildProcess.h"
#include "tests/module/RipSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#if defined(_WIN32)
#include "files/FilePath.h"

#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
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
// (or to a file in the folder when that is -1), its standard error to a file.
class Child {
public:
    Child(const std::vector<std::string>& args, const TestSupport::TempDir& dir, const std::string& tag,
          int stdoutFd = -1)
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
    int wait(std::chrono::seconds limit = std::chrono::seconds(60))
    {
        if (pid_ == 0) {
            return stillRunning;
        }
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return stillRunning;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string err() const { return TestSupport::readText(errPath_); }

private:
    pid_t pid_ = 0;
    std::string errPath_;
};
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
        {"Picture", "held-bmp-1.bmp", 0, "", "ERROR: Could not write file {held}\r\n"},
        {"Video", "held-smk-2.smk", 0, "", "ERROR: Could not write file {held}\r\n"},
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
    // Ended once the sound's first bytes are written: the system cannot
    // create a file that deletes itself, so a file just created is for a
    // moment an empty file like any other.
    const std::string sound = dir.file("killed-wav-1.wav");
    const auto started = [&] {
        std::error_code missing;
        return std::filesystem::file_size(sound, missing) > 0 && !missing;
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
        EXPECT_EQ(waitFor(a), 0);
        EXPECT_EQ(waitFor(b), 0);
        const auto written = filesOf(dir.path().string(), "both-");
        EXPECT_EQ(written.size(), versions[0].size());
        for (const auto& [name, bytes] : written) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(versions[0].contains(name));
            EXPECT_TRUE(bytes == versions[0].at(name) || bytes == versions[1].at(name));
        }
    }
}
