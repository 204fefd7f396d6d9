#pragma once

#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

namespace RipUtil {

// Names the run's input file while it lives, which no output may ever
// replace: a damaged command line such as "tarnex foo-log.txt -o foo" must
// not truncate its own input. Its end forgets the file, so a process that
// runs several rips (the tests) starts each one afresh. One at a time.
class ProtectedInput {
public:
    explicit ProtectedInput(const std::string& path);
    ~ProtectedInput();
    ProtectedInput(const ProtectedInput&) = delete;
    ProtectedInput& operator=(const ProtectedInput&) = delete;
};

// True when `name` denotes the protected input file on disk (the same file,
// also through a link or another spelling of its path).
bool denotesInputFile(const std::string& name);

// One output file, created anew in binary mode. Writes are gathered into
// large blocks before they reach the file, so a file made of thousands of
// small pieces costs a handful of system calls.
class OutputFile {
public:
    // Creates (or truncates) `name`. When `name` denotes the input file nothing
    // is created and the file counts as failed.
    explicit OutputFile(const std::string& name);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the file could not be created.
    bool isOpen() const { return opened_; }

    void write(std::span<const uint8_t> bytes);
    void write(const void* bytes, size_t count);

    // Closes the file; true only when it was created and every byte reached it.
    bool close();

private:
    void flush();
    void writeThrough(const uint8_t* bytes, size_t count);

    int descriptor_ = -1;
    bool failed_ = false;
    std::ofstream stream_;
    std::vector<uint8_t> staged_;
    bool opened_ = false;
};

// Opens `stream` on `name` for binary writing with truncation, unless `name`
// denotes the input file. False when the file is not open afterwards.
bool openOutputStream(std::ofstream& stream, const std::string& name);

} // namespace RipUtil
