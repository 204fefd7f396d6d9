// How the commands name their files where the system makes it hard: no
// /proc, a kernel that will not link a descriptor, a folder that takes no new
// entry, names left behind by runs that were killed or interrupted.
#include "files/UnfinishedNames.h"
#include "tests/ChildProcess.h"
#include "tests/RipSupport.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#endif

using namespace RipSupport;
using ScriptBuild::ScriptBuilder;

#if defined(__linux__)

namespace {

namespace fs = std::filesystem;

// A sound, a picture and a video, each small.
Bytes smallMedia(uint8_t seed)
{
    const ScriptBuild::BitmapInfo info{.width = 24 + seed, .height = 9, .imageSize = 0};
    return ScriptBuilder::scriptFile({
        objectStream(ObjectType::sound, 1,
                     {ScriptBuild::waveFormatPayload({}), countingBytes(5000, seed), countingBytes(900, seed), {}}),
        objectStream(ObjectType::stillImage, 2,
                     {ScriptBuild::bitmapHeaderPayload(info, ScriptBuild::distinctColours()),
                      countingBytes(static_cast<size_t>(info.width) * 9, seed), {}}),
        objectStream(ObjectType::movingPicture, 3, {smackerPayload(7000, seed), countingBytes(300, seed)}),
    });
}

// What the child is denied before it becomes the program.
struct Denied {
    // /proc is hidden under an empty folder (a mount namespace of its own).
    bool proc = false;
    // linkat refuses these flags as the kernel refuses a process without
    // the privilege (ENOENT).
    unsigned linkFlags = 0;
};

// Status a child gives when the system would not deny what was asked.
constexpr int cannotDeny = 77;

#if defined(__x86_64__)
constexpr uint32_t thisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t thisArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t thisArch = 0;
#endif

bool refuseLinkFlags(unsigned flags)
{
    if (thisArch == 0) {
        return false;
    }
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, thisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[4])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flags, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOENT),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

// Starts the program with `args` in a child denied `denied`; its process id.
// Standard output and error go to files in `dir`. A child that cannot be
// denied what was asked ends with cannotDeny.
pid_t startDenied(const Denied& denied, const std::vector<std::string>& args, const TestSupport::TempDir& dir)
{
    std::vector<std::string> texts{TARNEX_BINARY};
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    const std::string out = dir.file("denied-stdout.txt");
    const std::string err = dir.file("denied-stderr.txt");
    const pid_t child = ::fork();
    if (child == 0) {
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) {
            ::_exit(cannotDeny);
        }
        if (denied.proc && (::unshare(CLONE_NEWNS) != 0 ||
                            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 ||
                            ::access("/proc/self/fd", F_OK) == 0)) {
            ::_exit(cannotDeny);
        }
        if (denied.linkFlags != 0 && !refuseLinkFlags(denied.linkFlags)) {
            ::_exit(cannotDeny);
        }
        ::execv(TARNEX_BINARY, argv.data());
        ::_exit(cannotDeny);
    }
    return child;
}

// The status of a child from startDenied (128 + the signal that ended it).
int waitFor(pid_t child)
{
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runDenied(const Denied& denied, const std::vector<std::string>& args, const TestSupport::TempDir& dir)
{
    return waitFor(startDenied(denied, args, dir));
}

// Every file under `folder` by its path below it.
std::map<std::string, Bytes> treeOf(const std::string& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = TestSupport::readFile(entry.path().string());
        }
    }
    return files;
}

bool anyTemporaryName(const std::map<std::string, Bytes>& tree)
{
    return std::any_of(tree.begin(), tree.end(),
                       [](const auto& file) { return file.first.find(".tarnex-") != std::string::npos; });
}

// A name of the temporary form that a process no longer running left.
std::string abandonedName()
{
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    return RipUtil::UnfinishedNames::temporaryNameOf(static_cast<uint64_t>(gone), 12345);
}

} // namespace

// Where /proc is not mounted (a chroot, a small container) or the kernel will
// not link a descriptor, the files still come out whole under their names,
// fresh and over an earlier run's, in both forms, and no temporary name stays.
TEST(CommandFiles, NamesAreGivenWithoutProcOrDescriptorLinks)
{
    struct Case {
        const char* name;
        Denied denied;
    };
    const Case cases[] = {
        {"WithoutProc", {.proc = true, .linkFlags = 0}},
        {"DescriptorLinksRefused", {.proc = false, .linkFlags = AT_EMPTY_PATH}},
        {"NeitherWay", {.proc = true, .linkFlags = AT_EMPTY_PATH}},
        {"NeitherWayWithProc", {.proc = false, .linkFlags = AT_EMPTY_PATH | AT_SYMLINK_FOLLOW}},
    };
    TestSupport::TempDir reference;
    const std::string referenceInput = reference.write("media.si", smallMedia(3));
    ASSERT_EQ(TestSupport::runProcess(TARNEX_BINARY, {"extract", "-q", "-C", reference.file("out"), referenceInput},
                                      std::chrono::seconds(60))
                  .status,
              0);
    ASSERT_EQ(TestSupport::runProcess(TARNEX_BINARY, {referenceInput, "-o", reference.file("old")},
                                      std::chrono::seconds(60))
                  .status,
              0);
    const auto expected = treeOf(reference.file("out"));
    ASSERT_EQ(expected.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers read their options and the threads from /proc.
        if (c.denied.proc) {
            continue;
        }
#endif
        TestSupport::TempDir dir;
        const std::string input = dir.write("media.si", smallMedia(3));
        for (const char* round : {"fresh", "over the first"}) {
            SCOPED_TRACE(round);
            const int status = runDenied(c.denied, {"extract", "-q", "-C", dir.file("out"), input}, dir);
            if (status == cannotDeny) {
                GTEST_SKIP() << "this system will not hide /proc or filter system calls for a test";
            }
            EXPECT_EQ(status, 0);
            EXPECT_EQ(TestSupport::readText(dir.file("denied-stderr.txt")), "");
            EXPECT_EQ(treeOf(dir.file("out")), expected);
        }
        const fs::path old = dir.file("old");
        fs::create_directory(old);
        EXPECT_EQ(runDenied(c.denied, {input, "-o", (old / "old").string()}, dir), 0);
        const auto oldForm = treeOf(old.string());
        EXPECT_EQ(oldForm.size(), 4u);
        for (const auto& [name, bytes] : oldForm) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(bytes == TestSupport::readFile(reference.file(name)));
        }
        EXPECT_FALSE(anyTemporaryName(treeOf(dir.path().string())));
    }
}

// A folder that takes no new entry leaves no room for a temporary file: the
// commands then refuse to replace a file (status 6, the old file as it was)
// rather than rewrite it where a kill would leave it cut short; the
// compatible form rewrites it in place, as it always did.
TEST(CommandFiles, NoRoomForATemporaryFileRefusesTheReplacement)
{
    TestSupport::TempDir dir;
    const std::string input = dir.write("media.si", smallMedia(5));
    const std::string folder = dir.file("out/media");
    ASSERT_EQ(TestSupport::runProcess(TARNEX_BINARY, {"extract", "-q", "-C", dir.file("out"), input},
                                      std::chrono::seconds(60))
                  .status,
              0);
    const auto whole = treeOf(folder);
    const Bytes old{'o', 'l', 'd'};
    dir.write("out/media/media-wav-1.wav", old);
    fs::remove(folder + "/media-smk-3.smk");
    const auto immutable = [&](bool on) {
        return std::system(("chattr " + std::string(on ? "+i" : "-i") + " '" + folder + "' 2>/dev/null").c_str()) == 0;
    };
    if (!immutable(true)) {
        GTEST_SKIP() << "the file system or the user cannot make a folder immutable";
    }
    const TestSupport::ProcessRun commands =
        TestSupport::runProcess(TARNEX_BINARY, {"extract", "-q", "-C", dir.file("out"), input}, std::chrono::seconds(60));
    const Bytes afterCommands = TestSupport::readFile(folder + "/media-wav-1.wav");
    const TestSupport::ProcessRun compatible =
        TestSupport::runProcess(TARNEX_BINARY, {input, "-o", folder + "/media"}, std::chrono::seconds(60));
    ASSERT_TRUE(immutable(false));

    EXPECT_EQ(commands.status, 6);
    EXPECT_EQ(commands.err, "ERROR: cannot replace " + folder + "/media-wav-1.wav: no room for a temporary file\n"
                            "ERROR: cannot replace " + folder + "/media-bmp-2.bmp: no room for a temporary file\n"
                            "ERROR: cannot create " + folder + "/media-smk-3.smk: Operation not permitted\n");
    EXPECT_EQ(afterCommands, old);
    // The compatible form writes the files it can, its new video not among them.
    EXPECT_EQ(compatible.status, 6);
    EXPECT_EQ(TestSupport::readFile(folder + "/media-wav-1.wav"), whole.at("media-wav-1.wav"));
    EXPECT_EQ(TestSupport::readFile(folder + "/media-bmp-2.bmp"), whole.at("media-bmp-2.bmp"));
    EXPECT_FALSE(fs::exists(folder + "/media-smk-3.smk"));
}

// What a run left under temporary names (killed, or interrupted while other
// threads were creating them) goes with the next run into the folder, said
// with -v; the names of a run still going, and names of other forms, stay.
TEST(CommandFiles, TheNextRunRemovesWhatAnEndedRunLeft)
{
    TestSupport::TempDir dir;
    const std::string input = dir.write("media.si", smallMedia(7));
    const std::string folder = dir.file("out/media");
    fs::create_directories(folder);
    const std::string left = abandonedName();
    const std::string running = RipUtil::UnfinishedNames::temporaryNameOf(static_cast<uint64_t>(::getpid()), 99);
    for (const std::string& name : {left, running, std::string(".tarnex-notours"), std::string("keep.txt")}) {
        dir.write("out/media/" + name, Bytes(100, 1));
    }
    fs::create_directory(folder + "/" + abandonedName());
    const TestSupport::ProcessRun run = TestSupport::runProcess(
        TARNEX_BINARY, {"extract", "-q", "-v", "-C", dir.file("out"), input}, std::chrono::seconds(60));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "removed unfinished " + folder + "/" + left + "\n");
    EXPECT_FALSE(fs::exists(folder + "/" + left));
    EXPECT_TRUE(fs::exists(folder + "/" + running));
    EXPECT_TRUE(fs::exists(folder + "/.tarnex-notours"));
    EXPECT_TRUE(fs::exists(folder + "/keep.txt"));
    // Without -v it goes silently.
    dir.write("out/media/" + left, Bytes(100, 1));
    const TestSupport::ProcessRun quiet =
        TestSupport::runProcess(TARNEX_BINARY, {"extract", "-q", "-C", dir.file("out"), input}, std::chrono::seconds(60));
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_FALSE(fs::exists(folder + "/" + left));
}

// Interrupted or killed while eight inputs are written on eight threads over
// their earlier files (each replacement passes through a temporary name),
// the run leaves no cut file under a final name, and whatever it left under a
// temporary name is gone after the next run.
TEST(CommandFiles, AStoppedParallelRunLeavesNothingForGood)
{
    TestSupport::TempDir dir;
    std::vector<std::string> args{"extract", "-q", "-j", "8", "-C", dir.file("out")};
    for (int i = 0; i < 8; ++i) {
        std::vector<StreamShape> streams;
        for (uint32_t id = 1; id <= 300; ++id) {
            streams.push_back(objectStream(ObjectType::movingPicture, id,
                                           {smackerPayload(2000 + id, static_cast<uint8_t>(i)), countingBytes(500, 1)}));
        }
        args.push_back(dir.write("in" + std::to_string(i) + ".si", ScriptBuilder::scriptFile(streams)));
    }
    ASSERT_EQ(runDenied({}, args, dir), 0);
    const auto whole = treeOf(dir.file("out"));
    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        for (const int delayMs : {5, 20, 60}) {
            SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(delayMs) + " ms");
            const pid_t run = startDenied({}, args, dir);
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(run, signal);
            const int status = waitFor(run);
            EXPECT_TRUE(status == 0 || status == 128 + signal) << status;
            for (const auto& [name, bytes] : treeOf(dir.file("out"))) {
                if (name.find(".tarnex-") == std::string::npos) {
                    SCOPED_TRACE(name);
                    ASSERT_TRUE(whole.contains(name));
                    EXPECT_TRUE(bytes == whole.at(name));
                }
            }
            ASSERT_EQ(runDenied({}, args, dir), 0);
            EXPECT_EQ(treeOf(dir.file("out")), whole);
        }
    }
}

// Interrupted or killed while the writer threads hold many small files of one
// input (each given its name only once whole), into an empty folder and over
// an earlier run's files, in both forms (and the compatible form with the
// sounds whose failure would end it): no cut file under a final name, and
// the next run makes the whole set.
TEST(CommandFiles, AStoppedRunOfManySmallFilesLeavesNothingCut)
{
    TestSupport::TempDir dir;
    std::vector<StreamShape> streams;
    for (uint32_t id = 1; id <= 2000; ++id) {
        streams.push_back(objectStream(ObjectType::movingPicture, id,
                                       {smackerPayload(300 + id % 700, static_cast<uint8_t>(id)), countingBytes(400, 1)}));
    }
    const std::string input = dir.write("many.si", ScriptBuilder::scriptFile(streams));
    // Sounds among them: the compatible form's files then wait, unnamed,
    // for the sounds before them to take their names.
    const Bytes format = ScriptBuild::waveFormatPayload({.channels = 1, .sampleRate = 11025, .bitsPerSample = 8});
    for (uint32_t id = 1; id <= 2000; id += 2) {
        streams[id - 1] = objectStream(ObjectType::sound, id, {format, countingBytes(300 + id % 500, 1), {}});
    }
    const std::string withSounds = dir.write("sounds.si", ScriptBuilder::scriptFile(streams));
    struct Form {
        const char* name;
        std::vector<std::string> args;
        std::string folder;
    };
    const Form forms[] = {
        {"Compatible", {input, "-o", dir.file("old/x")}, dir.file("old")},
        {"CompatibleWithSounds", {withSounds, "-o", dir.file("sounds/x")}, dir.file("sounds")},
        {"Extract", {"extract", "-q", "-C", dir.file("out"), input}, dir.file("out")},
    };
    for (const Form& form : forms) {
        fs::create_directories(form.folder);
        ASSERT_EQ(runDenied({}, form.args, dir), 0);
        const auto whole = treeOf(form.folder);
        for (const bool over : {false, true}) {
            for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
                for (const int delayMs : {15, 80}) {
                    SCOPED_TRACE(std::string(form.name) + (over ? " over earlier files, " : " into an empty folder, ") +
                                 std::to_string(signal) + " after " + std::to_string(delayMs) + " ms");
                    if (!over) {
                        fs::remove_all(form.folder);
                        fs::create_directories(form.folder);
                    }
                    const pid_t run = startDenied({}, form.args, dir);
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    ::kill(run, signal);
                    const int status = waitFor(run);
                    EXPECT_TRUE(status == 0 || status == 128 + signal) << status;
                    for (const auto& [name, bytes] : treeOf(form.folder)) {
                        if (name.find(".tarnex-") == std::string::npos) {
                            SCOPED_TRACE(name);
                            ASSERT_TRUE(whole.contains(name));
                            EXPECT_TRUE(bytes == whole.at(name));
                        }
                    }
                    ASSERT_EQ(runDenied({}, form.args, dir), 0);
                    // The compatible form leaves other runs' temporary names alone.
                    auto after = treeOf(form.folder);
                    std::erase_if(after, [](const auto& file) { return file.first.find(".tarnex-") != std::string::npos; });
                    EXPECT_EQ(after, whole);
                }
            }
        }
    }
}

#endif
