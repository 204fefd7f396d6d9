#pragma once

namespace RipUtil {

// While it lives, standard output and standard error carry the program's
// bytes unchanged: on Windows no carriage return is put before each line
// feed, and a console window (not a pipe or a file, which get the bytes as
// they are) shows the UTF-8 names as characters, its code page restored at
// the end. Elsewhere nothing needs doing. One, in the entry point.
class ConsoleBytes {
public:
    ConsoleBytes();
    ~ConsoleBytes();
    ConsoleBytes(const ConsoleBytes&) = delete;
    ConsoleBytes& operator=(const ConsoleBytes&) = delete;

private:
    unsigned previousCodePage_ = 0;
};

} // namespace RipUtil
