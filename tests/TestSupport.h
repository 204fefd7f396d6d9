#pragma once

#include "files/RipLog.h"
#include "run/RipModule.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace TestSupport {

using Bytes = std::vector<uint8_t>;

// A fresh, empty folder that is removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Full path of `name` inside the folder, as text.
    std::string file(const std::string& name) const;
    // Writes `bytes` to `name` inside the folder and returns its full path.
    std::string write(const std::string& name, const Bytes& bytes) const;
    // The names of the files in the folder, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

// Gives the file `target` the second name `name`: a symbolic link, or on
// Windows a hard link (Wine has no symbolic links); either way one file
// with two names.
void addName(const std::string& target, const std::string& name);

Bytes readFile(const std::string& path);
std::string readText(const std::string& path);
bool fileExists(const std::string& path);

// What one run of the program printed and returned.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program in this process with the real module list, as if started
// with `args` after the program name, capturing standard output (log lines
// among it) and standard error. The log file of the run is closed afterwards
// so it can be read.
RunResult runTarnex(const std::vector<std::string>& args);
// The same with another module list, for tests of the frame itself.
RunResult runTarnex(const std::vector<std::string>& args, RipUtil::ModuleList (*buildModules)());

// While it lives, the current folder is `folder`: the commands name their
// output folders after the inputs' relative paths.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path previous_;
};

// runTarnex with `dir` as the current folder.
RunResult runIn(const TempDir& dir, const std::vector<std::string>& args);

// `text` with the seconds of every summary line (", 0.31 s") written ", T s".
std::string withoutTime(const std::string& text);

// Text from the bytes, for comparing binary output in messages.
std::string textOf(const Bytes& bytes);

// While it lives, what is written to `stream` goes to `target`.
class StreamRedirect {
public:
    StreamRedirect(std::ostream& stream, std::ostream& target) : stream_(stream), old_(stream.rdbuf(target.rdbuf())) {}
    ~StreamRedirect() { stream_.rdbuf(old_); }
    StreamRedirect(const StreamRedirect&) = delete;
    StreamRedirect& operator=(const StreamRedirect&) = delete;

private:
    std::ostream& stream_;
    std::streambuf* old_;
};

// The console lines of the log that `body` is handed and writes to while it
// runs; a log file it opened is closed when it ends, also when it throws. A
// body that takes no log is given none: then what it writes to standard
// output, where a run's log lines go, is captured instead.
template <typename Body>
std::string consoleOf(Body body)
{
    std::ostringstream captured;
    if constexpr (std::is_invocable_v<Body, RipUtil::RipLog&>) {
        RipUtil::RipLog log(captured);
        body(log);
    } else {
        const StreamRedirect standardOutput(std::cout, captured);
        body();
    }
    return captured.str();
}

} // namespace TestSupport
