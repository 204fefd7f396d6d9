// The physical floor of an extraction: given the input file and a listing of
// output names and sizes, creates those files and fills each with bytes of
// the input copied by the kernel (copy_file_range), taking the input's bytes
// round robin. Nothing is parsed and nothing is looked at; what tarnex does
// beyond this is the cost of understanding the file.
//
//     tarnex_floor <input> <listing> <folder>
//
// The listing holds one "<size> <name>" a line; a name may hold folders
// ("INTRO/INTRO-wav-3.wav", as extract writes many inputs), which are made
// once each, before their first file, as any extraction must.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fill(int input, int64_t inputSize, int64_t& offset, int output, int64_t size)
{
    while (size > 0) {
        if (offset >= inputSize) {
            offset = 0;
        }
        const auto piece = static_cast<size_t>(std::min(size, inputSize - offset));
        off64_t from = offset;
        const ssize_t copied = ::copy_file_range(input, &from, output, nullptr, piece, 0);
        if (copied <= 0) {
            return false;
        }
        offset += copied;
        size -= copied;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::cerr << "usage: tarnex_floor <input> <listing> <folder>\n";
        return 1;
    }
    const int input = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (input < 0 || ::fstat(input, &status) != 0 || status.st_size <= 0) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ifstream listing(argv[2]);
    const std::string folder = std::string(argv[3]) + "/";
    int64_t offset = 0;
    std::set<std::string> folders;
    std::string line;
    while (std::getline(listing, line)) {
        std::istringstream fields(line);
        int64_t size = 0;
        std::string name;
        if (!(fields >> size) || !std::getline(fields >> std::ws, name)) {
            continue;
        }
        for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            const std::string part = name.substr(0, slash);
            if (folders.insert(part).second && ::mkdir((folder + part).c_str(), 0777) != 0 && errno != EEXIST) {
                std::cerr << "cannot make " << part << '\n';
                return 1;
            }
        }
        const int output = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (output < 0 || !fill(input, status.st_size, offset, output, size) || ::close(output) != 0) {
            std::cerr << "cannot write " << name << '\n';
            return 1;
        }
    }
    return 0;
}
