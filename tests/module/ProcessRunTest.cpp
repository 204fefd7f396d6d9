// The program as a user starts it, in a process of its own: a console closed
// early, a FIFO as input, two runs writing onto one output base at once.
#include "tests/ChildProcess.h"
#include "tests/module/RipSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#if !defined(_WIN32)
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

} // namespace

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
