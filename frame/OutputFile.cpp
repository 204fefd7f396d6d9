#include "frame/OutputFile.h"

#include <filesystem>

namespace RipUtil {

namespace {

std::string& protectedPath()
{
    static std::string path;
    return path;
}

} // namespace

void protectInputFile(const std::string& path)
{
    protectedPath() = path;
}

void clearProtectedFile()
{
    protectedPath().clear();
}

bool denotesInputFile(const std::string& name)
{
    const std::string& input = protectedPath();
    if (input.empty()) {
        return false;
    }
    // Most outputs do not exist yet: one failed status query settles them.
    std::error_code error;
    if (!std::filesystem::exists(name, error)) {
        return false;
    }
    return std::filesystem::equivalent(name, input, error);
}

bool openOutputStream(std::ofstream& stream, const std::string& name)
{
    if (denotesInputFile(name)) {
        return false;
    }
    stream.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    return stream.is_open();
}

OutputFile::OutputFile(const std::string& name)
{
    opened_ = openOutputStream(stream_, name);
}

void OutputFile::write(std::span<const uint8_t> bytes)
{
    write(bytes.data(), bytes.size());
}

void OutputFile::write(const void* bytes, size_t count)
{
    if (opened_ && count > 0) {
        stream_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    }
}

bool OutputFile::close()
{
    if (!opened_) {
        return false;
    }
    opened_ = false;
    stream_.close();
    return !stream_.fail();
}

} // namespace RipUtil
