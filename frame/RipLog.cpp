#include "frame/RipLog.h"

#include "frame/OutputFile.h"

#include <fstream>
#include <iostream>

namespace RipUtil {

namespace {

struct LogState {
    // Standard output unless a ConsoleSink stands in for it.
    std::ostream* console = &std::cout;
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
    LogState& state = logState();
    *state.console << prefix << message << '\n';
    if (state.file.is_open()) {
        state.file << prefix << message << "\r\n";
    }
}

} // namespace

void RipLog::open(const std::string& fileName)
{
    close();
    openOutputStream(logState().file, fileName);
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

RipLog::ConsoleSink::ConsoleSink(std::ostream& sink) : previous_(logState().console)
{
    logState().console = &sink;
}

RipLog::ConsoleSink::~ConsoleSink()
{
    close();
    logState().console = previous_;
}

} // namespace RipUtil
