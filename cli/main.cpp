#include "files/FilePath.h"
#include "files/System.h"
#include "cli/Console.h"
#include "cli/RipMain.h"
#include "run/ModuleList.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

int runWith(int argc, const char* const argv[])
{
    // Console output is plain text in bulk; the C streams are never used.
    std::ios::sync_with_stdio(false);
    // The chunk tree grows in many steps of a few hundred kilobytes.
    RipUtil::System::tuneAllocator();
    const RipUtil::ConsoleBytes console;
    return RipUtil::runRipper(argc, argv, LegoIsland::buildModuleList);
}

} // namespace

#if defined(_WIN32)
// Windows gives main its arguments in the ANSI code page, where most names
// have no spelling ("żółw.si" arrives as "zólw.si"); in UTF-16 every name
// arrives whole, and the program goes on in UTF-8 from here.
int wmain(int argc, wchar_t* argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring_view wide(argv[i]);
        arguments.push_back(RipUtil::utf8FromUtf16(std::u16string(wide.begin(), wide.end())));
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return runWith(argc, pointers.data());
}
#else
int main(int argc, char* argv[])
{
    return runWith(argc, argv);
}
#endif
