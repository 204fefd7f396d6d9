#include "frame/Console.h"

#if defined(_WIN32)
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace RipUtil {

ConsoleBytes::ConsoleBytes()
{
#if defined(_WIN32)
    // Lines end in a line feed alone on every system, as the log file's end
    // in CRLF on every system; text mode would add a CR to each.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output != INVALID_HANDLE_VALUE && ::GetConsoleMode(output, &mode) != 0) {
        previousCodePage_ = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
    }
#endif
}

ConsoleBytes::~ConsoleBytes()
{
#if defined(_WIN32)
    if (previousCodePage_ != 0) {
        ::SetConsoleOutputCP(previousCodePage_);
    }
#endif
}

} // namespace RipUtil
