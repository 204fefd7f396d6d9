#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace TestSupport {

// A program in a process of its own, with the system's own process calls
// (posix_spawn, CreateProcessW), its standard output and error written to
// files. Arguments are UTF-8 and reach the program whole on every system.
class ChildProcess {
public:
    // Starts `program` with `arguments` (not counting the program's name),
    // standard output to the file `outPath` and standard error to `errPath`.
    // `environment` replaces the test's own where it is given (ignored on
    // Windows, whose children need none of their own). Throws
    // std::runtime_error when the process cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& outPath,
                 const std::string& errPath, const std::vector<std::string>* environment = nullptr);
    // Stops the process if it is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once the process has ended (on POSIX 128 + the signal
    // for a process ended by one); nothing while it runs. Never waits.
    std::optional<int> status();
    // Ends the process at once and waits for it; returns its status.
    int stop();

    // Waits until one of `children` has ended or `limit` has passed.
    static void awaitAny(std::span<ChildProcess* const> children, std::chrono::milliseconds limit);

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::optional<int> status_;
};

// What a program run in a process of its own printed and returned.
struct ProcessRun {
    bool ended = false; // false: stopped at the time limit
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in a process of its own until it ends or
// `limit` passes, its output captured through files in a scratch folder.
ProcessRun runProcess(const std::string& program, const std::vector<std::string>& arguments,
                      std::chrono::milliseconds limit);

} // namespace TestSupport
