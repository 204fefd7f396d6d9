/*
 * Keeps what System::prepareConsole returns and hands it to System::restoreConsole on destruction.
 */
#include "frame/Console.h"

#include "files/System.h"

namespace RipUtil {

ConsoleBytes::ConsoleBytes() : previousCodePage_(System::prepareConsole()) {}

ConsoleBytes::~ConsoleBytes()
{
    System::restoreConsole(previousCodePage_);
}

} // namespace RipUtil
