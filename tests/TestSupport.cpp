#include "tests/TestSupport.h"

#include "files/FilePath.h"
#include "files/RipLog.h"
#include "cli/RipMain.h"
#include "run/ModuleList.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <sstream>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace TestSupport {

namespace fs = std::filesystem;

namespace {

unsigned long processId()
{
#if defined(_WIN32)
    return ::GetCurrentProcessId();
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Sends what `stream` is given to `target` while it lives.
} // namespace

TempDir::TempDir()
{
    // The process id keeps test processes running side by side apart, the atomic counter the
    // folders and threads within one.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("tarnex-test-" + std::to_string(processId()) + "-" + std::to_string(counter++));
    // An ended process with the same id may have left a folder of this name.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return RipUtil::pathText(path_ / RipUtil::filePath(name));
}

std::string TempDir::write(const std::string& name, const Bytes& bytes) const
{
    const std::string full = file(name);
    std::ofstream out(RipUtil::filePath(full), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::vector<std::string> TempDir::names() const
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path_)) {
        found.push_back(RipUtil::pathText(entry.path().filename()));
    }
    // Directory iteration has no fixed order, so comparisons need the sorting.
    std::sort(found.begin(), found.end());
    return found;
}

void addName(const std::string& target, const std::string& name)
{
#if defined(_WIN32)
    fs::create_hard_link(RipUtil::filePath(target), RipUtil::filePath(name));
#else
    // The link stores the target's text; a relative one would be looked up from the link's own
    // folder.
    fs::create_symlink(target, name);
#endif
}

Bytes readFile(const std::string& path)
{
    // A file that cannot be opened gives no bytes, just like an empty one.
    std::ifstream in(RipUtil::filePath(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& path)
{
    return textOf(readFile(path));
}

bool fileExists(const std::string& path)
{
    return fs::exists(RipUtil::filePath(path));
}

RunResult runTarnex(const std::vector<std::string>& args)
{
    return runTarnex(args, LegoIsland::buildModuleList);
}

InFolder::InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

InFolder::~InFolder()
{
    std::filesystem::current_path(previous_);
}

RunResult runIn(const TempDir& dir, const std::vector<std::string>& args)
{
    const InFolder here(dir.path());
    return runTarnex(args);
}

std::string withoutTime(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(, \d+\.\d\d s\n)"), ", T s\n");
}

RunResult runTarnex(const std::vector<std::string>& args, RipUtil::ModuleList (*buildModules)())
{
    std::vector<const char*> argv{"tarnex"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    RunResult result;
    {
        const StreamRedirect capturedOut(std::cout, out);
        const StreamRedirect capturedErr(std::cerr, err);
        result.status = RipUtil::runRipper(static_cast<int>(argv.size()), argv.data(), buildModules);
    }
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

} // namespace TestSupport
