#pragma once

#include <streambuf>

namespace RipUtil {

// While it lives, what the program writes to standard output passes through
// it on its way to the buffer std::cout had, and the first write that the
// system refused is kept with its reason: a listing sent to a full disk must
// not end as if it were complete. Writes go on failing after that, as they
// would without it; the buffer is given back at the end.
class WatchedOutput : public std::streambuf {
public:
    WatchedOutput();
    ~WatchedOutput() override;
    WatchedOutput(const WatchedOutput&) = delete;
    WatchedOutput& operator=(const WatchedOutput&) = delete;

    // Flushes what is held, then tells the errno of the first write that
    // failed (EIO when the system named none); 0 when every write went through.
    int failure();

protected:
    int overflow(int character) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    void noteFailure(int error);

    std::streambuf* under_;
    int failure_ = 0;
};

} // namespace RipUtil
