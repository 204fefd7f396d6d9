/*
 * Starts a program with its output sent to two files, then polls, awaits or kills it, once through
 * Win32 calls and once through POSIX ones. Both halves keep one rule: an empty status_ means the
 * process has still to be collected, and once it is set the process handle or id is not used
 * again. runProcess builds on this: it alternates status() and awaitAny() until the end or the
 * deadline, calls stop() and then reads the files.
 */
#include "tests/ChildProcess.h"

#include "files/FilePath.h"
#include "tests/TestSupport.h"

#include <algorithm>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace TestSupport {

#if defined(_WIN32)

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string units = RipUtil::utf16FromUtf8(text);
    return std::wstring(units.begin(), units.end());
}

// One argument as the C runtime of the child splits its command line:
// quoted, with a backslash doubled where it stands before a quote.
std::wstring quoted(const std::wstring& argument)
{
    // Backslashes are counted and written only once the next character is known. For a\"b the
    // count is 1 at the quote, so 2 * 1 + 1 = 3 backslashes precede it, while the one in a\b stays
    // single. The outer quotes keep an empty argument an argument.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    // A trailing run stands before the closing quote and is doubled, or that quote would be read
    // as part of the argument.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// A file the child inherits as a standard handle.
HANDLE inheritedFile(const std::string& path)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + path);
    }
    return file;
}

} // namespace

struct ChildProcess::Handles {
    HANDLE process = nullptr;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& outPath, const std::string& errPath, const std::vector<std::string>*)
    : handles_(std::make_unique<Handles>())
{
    std::wstring commandLine = quoted(wide(program));
    for (const std::string& argument : arguments) {
        commandLine += L" " + quoted(wide(argument));
    }
    const HANDLE out = inheritedFile(outPath);
    const HANDLE err = inheritedFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION started{};
    // CreateProcessW may write into the command line, hence the mutable data(). Handle inheritance
    // must be on for the two files to reach the child.
    const bool created = ::CreateProcessW(wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          0, nullptr, nullptr, &startup, &started) != 0;
    ::CloseHandle(out);
    ::CloseHandle(err);
    // Tested after both handles are closed, so a failed start releases them too.
    if (!created) {
        throw std::runtime_error("cannot start " + program);
    }
    ::CloseHandle(started.hThread);
    handles_->process = started.hProcess;
}

ChildProcess::~ChildProcess()
{
    if (!status_) {
        stop();
    }
}

std::optional<int> ChildProcess::status()
{
    if (!status_ && ::WaitForSingleObject(handles_->process, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(handles_->process, &code);
        ::CloseHandle(handles_->process);
        status_ = static_cast<int>(code);
    }
    return status_;
}

int ChildProcess::stop()
{
    // A process that ended unnoticed keeps its own exit code. 137 matches what SIGKILL gives in
    // the POSIX half, 128 + 9.
    if (!status_) {
        ::TerminateProcess(handles_->process, 137);
        ::WaitForSingleObject(handles_->process, INFINITE);
        status();
    }
    return *status_;
}

void ChildProcess::awaitAny(std::span<ChildProcess* const> children, std::chrono::milliseconds limit)
{
    std::vector<HANDLE> running;
    for (ChildProcess* child : children) {
        if (!child->status()) {
            running.push_back(child->handles_->process);
        }
    }
    // The wait fails on an empty list. It gets 1 ms more because the caller cuts to whole
    // milliseconds: with 0.4 ms left, a wait of 0 would make its loop spin.
    if (!running.empty()) {
        ::WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), FALSE,
                                 static_cast<DWORD>(limit.count()) + 1);
    }
}

#else

struct ChildProcess::Handles {
    pid_t child = 0;
    // Becomes readable when the child ends, where the kernel has such descriptors.
    int descriptor = -1;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& outPath, const std::string& errPath,
                           const std::vector<std::string>* environment)
    : handles_(std::make_unique<Handles>())
{
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Pointers are taken only once texts is complete, since a later insertion could move the
    // strings.
    for (std::string& text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    std::vector<char*> envp;
    // A null pointer hands on the caller's environment; an empty list gives the child no variables
    // at all.
    if (environment != nullptr) {
        variables = *environment;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        envp.push_back(nullptr);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as descriptors 1 and 2; standard input stays the inherited one.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&handles_->child, program.c_str(), &actions, nullptr, argv.data(),
                                    environment != nullptr ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    // A throwing constructor also keeps the destructor from running, whose stop() needs a valid
    // child id.
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    handles_->descriptor = static_cast<int>(::syscall(SYS_pidfd_open, handles_->child, 0));
}

ChildProcess::~ChildProcess()
{
    if (!status_) {
        stop();
    }
}

namespace {

int statusOf(int waitStatus)
{
    // Exit code 3 stays 3; an end by SIGKILL (9) gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

} // namespace

std::optional<int> ChildProcess::status()
{
    int waitStatus = 0;
    // WNOHANG makes waitpid return 0 while the child runs. Success reaps the child, after which
    // its id may go to another process, so status_ keeps it from being asked again.
    if (!status_ && ::waitpid(handles_->child, &waitStatus, WNOHANG) == handles_->child) {
        status_ = statusOf(waitStatus);
        if (handles_->descriptor >= 0) {
            ::close(handles_->descriptor);
        }
    }
    return status_;
}

int ChildProcess::stop()
{
    // Until waitpid reaps the child its id cannot be reused, so the signal hits no other process.
    // If the child has already ended, its own status is collected.
    if (!status_) {
        ::kill(handles_->child, SIGKILL);
        int waitStatus = 0;
        ::waitpid(handles_->child, &waitStatus, 0);
        status_ = statusOf(waitStatus);
        if (handles_->descriptor >= 0) {
            ::close(handles_->descriptor);
        }
    }
    return *status_;
}

void ChildProcess::awaitAny(std::span<ChildProcess* const> children, std::chrono::milliseconds limit)
{
    std::vector<pollfd> descriptors;
    for (ChildProcess* child : children) {
        if (child->status()) {
            return;
        }
        // Without process descriptors (old kernels) look again every millisecond.
        if (child->handles_->descriptor < 0) {
            limit = std::min(limit, std::chrono::milliseconds(1));
        }
        // poll skips negative descriptors, so such a child only shortens the wait.
        descriptors.push_back({child->handles_->descriptor, POLLIN, 0});
    }
    ::poll(descriptors.data(), descriptors.size(), static_cast<int>(limit.count()) + 1);
}

#endif

ProcessRun runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds limit)
{
    const TempDir scratch;
    const std::string outPath = scratch.file("stdout.txt");
    const std::string errPath = scratch.file("stderr.txt");
    ProcessRun run;
    {
        ChildProcess child(program, arguments, outPath, errPath);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        ChildProcess* const children[] = {&child};
        while (!child.status() && std::chrono::steady_clock::now() < deadline) {
            ChildProcess::awaitAny(children, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 deadline - std::chrono::steady_clock::now()));
        }
        // Has to be read before stop(), after which a status is there in either case.
        run.ended = child.status().has_value();
        run.status = child.stop();
    }
    run.out = readText(outPath);
    run.err = readText(errPath);
    return run;
}

} // namespace TestSupport
