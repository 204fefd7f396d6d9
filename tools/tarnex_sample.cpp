// Writes script files of synthesised media: the demo file, and the large files
// the benchmarks time.
#include "tools/samples/SampleScripts.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int usage()
{
    std::cerr << "usage: tarnex_sample demo <out.si>\n"
                 "       tarnex_sample mixed <megabytes> <out.si>\n"
                 "       tarnex_sample objects <count> <out.si>\n"
                 "       tarnex_sample chunks <count> <out.si>\n"
                 "       tarnex_sample deep <levels> <children> <out.si>\n";
    return 2;
}

uint32_t number(const char* text)
{
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        return usage();
    }
    const std::string kind = argv[1];
    Samples::Bytes file;
    if (kind == "demo" && argc == 3) {
        file = Samples::demoScript();
    } else if (kind == "mixed" && argc == 4) {
        file = Samples::mixedScript(size_t{number(argv[2])} << 20);
    } else if (kind == "objects" && argc == 4) {
        file = Samples::manyObjectsScript(number(argv[2]));
    } else if (kind == "chunks" && argc == 4) {
        file = Samples::manyChunksScript(number(argv[2]));
    } else if (kind == "deep" && argc == 5) {
        file = Samples::deepScript(number(argv[2]), number(argv[3]));
    } else {
        return usage();
    }
    const char* path = argv[argc - 1];
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::cerr << "tarnex_sample: could not write " << path << "\n";
        return 1;
    }
    return 0;
}
