#include "cli/Console.h"

#include "files/System.h"

#include <iostream>

namespace RipUtil {

ConsoleBytes::ConsoleBytes() : previousCodePage_(System::prepareConsole()) {}

ConsoleBytes::~ConsoleBytes()
{
    // The streams would otherwise be flushed only as the process ends, after
    // the code page is put back: the last lines would show in the old one.
    std::cout.flush();
    std::cerr.flush();
    System::restoreConsole(previousCodePage_);
}

} // namespace RipUtil
