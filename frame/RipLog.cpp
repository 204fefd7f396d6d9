#include "frame/RipLog.h"

#include "frame/OutputFile.h"

#include <fstream>
#include <iostream>

namespace RipUtil {

namespace {

struct LogState {
    std::string fileName;
    std::ofstream file;
};

// Lives until the process ends; its destructor closes (and so flushes) the file,
// also after a run that ended through an exception handler.
LogState& logState()
{
    static LogState state;
    return state;
}

void writeLine(const char* prefix, const std::string& message)
{
    std::cout << prefix << message << '\n';
    std::ofstream& file = logState().file;
    if (file.is_open()) {
        file << prefix << message << "\r\n";
    }
}

} // namespace

void RipLog::open(const std::string& fileName)
{
    LogState& state = logState();
    close();
    state.fileName = fileName;
    openOutputStream(state.file, fileName);
}

void RipLog::close()
{
    std::ofstream& file = logState().file;
    if (file.is_open()) {
        file.close();
    }
    file.clear();
}

void RipLog::error(const std::string& message)
{
    writeLine("ERROR: ", message);
}

void RipLog::warning(const std::string& message)
{
    writeLine("WARNING: ", message);
}

} // namespace RipUtil
