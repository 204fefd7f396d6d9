#pragma once

// What the fuzz targets share: a scratch folder for their files and a stream
// that swallows the log lines of millions of damaged inputs.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <stdexcept>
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

// A stream that drops whatever it is given, for the log lines of millions of
// damaged inputs (a RipLog over it).
inline std::ostream& nowhere()
{
    // Without a buffer every write fails at once and is dropped.
    static std::ostream stream(nullptr);
    return stream;
}

// Drops what is written to standard output while it lives: without a buffer
// every write fails at once. Giving the buffer back clears the failure.
class QuietStandardOutput {
public:
    QuietStandardOutput() : kept_(std::cout.rdbuf(nullptr)) {}
    ~QuietStandardOutput() { std::cout.rdbuf(kept_); }
    QuietStandardOutput(const QuietStandardOutput&) = delete;
    QuietStandardOutput& operator=(const QuietStandardOutput&) = delete;

private:
    std::streambuf* kept_;
};

} // namespace FuzzSupport
