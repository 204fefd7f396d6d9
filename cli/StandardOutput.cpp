#include "cli/StandardOutput.h"

#include <cerrno>
#include <iostream>

namespace RipUtil {

WatchedOutput::WatchedOutput() : under_(std::cout.rdbuf(this)) {}

WatchedOutput::~WatchedOutput()
{
    std::cout.flush();
    std::cout.rdbuf(under_);
}

int WatchedOutput::failure()
{
    std::cout.flush();
    return failure_;
}

void WatchedOutput::noteFailure(int error)
{
    if (failure_ == 0) {
        failure_ = error != 0 ? error : EIO;
    }
}

int WatchedOutput::overflow(int character)
{
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    if (under_ == nullptr) {
        noteFailure(0);
        return traits_type::eof();
    }
    errno = 0;
    const int put = under_->sputc(traits_type::to_char_type(character));
    if (traits_type::eq_int_type(put, traits_type::eof())) {
        noteFailure(errno);
    }
    return put;
}

std::streamsize WatchedOutput::xsputn(const char* bytes, std::streamsize count)
{
    if (under_ == nullptr) {
        noteFailure(0);
        return 0;
    }
    errno = 0;
    const std::streamsize put = under_->sputn(bytes, count);
    if (put < count) {
        noteFailure(errno);
    }
    return put;
}

int WatchedOutput::sync()
{
    if (under_ == nullptr) {
        return 0;
    }
    errno = 0;
    const int synced = under_->pubsync();
    if (synced != 0) {
        noteFailure(errno);
    }
    return synced;
}

} // namespace RipUtil
