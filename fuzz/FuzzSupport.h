#pragma once

// What the fuzz targets share: a scratch folder for their files and a console
// that swallows the log lines of millions of damaged inputs.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace FuzzSupport {

// A folder of its own for this process, made on first use and left for the
// system to clean; targets empty it after each input.
inline const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarnex-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch folder");
        }
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Removes every file the last input left in the scratch folder.
inline void emptyScratchFolder()
{
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder())) {
        std::filesystem::remove_all(entry.path());
    }
}

// Sends standard output nowhere while it lives.
class QuietConsole {
public:
    QuietConsole() : old_(std::cout.rdbuf(&nowhere_)) {}
    ~QuietConsole() { std::cout.rdbuf(old_); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    class Nowhere : public std::streambuf {
    protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    };
    Nowhere nowhere_;
    std::streambuf* old_;
};

} // namespace FuzzSupport
