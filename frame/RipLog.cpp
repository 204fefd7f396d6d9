#include "frame/RipLog.h"

#include <iostream>
#include <optional>

namespace RipUtil {

namespace {

struct LogState {
    // Standard output unless a ConsoleSink stands in for it.
    std::ostream* console = &std::cout;
    std::optional<OutputFile> file;
    uint64_t limit = RipLog::defaultMessageLimit;
    uint64_t written = 0;
    uint64_t heldBack = 0;
};

LogState& logState()
{
    static LogState state;
    return state;
}

void writeLine(const char* prefix, const std::string& message)
{
    LogState& state = logState();
    *state.console << prefix << message << '\n';
    if (state.file) {
        const std::string line = prefix + message + "\r\n";
        state.file->write(line.data(), line.size());
    }
}

void writeLimited(const char* prefix, const std::string& message)
{
    LogState& state = logState();
    if (state.written >= state.limit) {
        ++state.heldBack;
        return;
    }
    ++state.written;
    writeLine(prefix, message);
}

void emptyCounts()
{
    logState().written = 0;
    logState().heldBack = 0;
}

} // namespace

void RipLog::beginRun(uint64_t messageLimit)
{
    logState().limit = messageLimit;
    emptyCounts();
}

void RipLog::endRun()
{
    close();
    logState().limit = defaultMessageLimit;
    emptyCounts();
}

void RipLog::open(OutputFile file)
{
    close();
    // A file that could not be created is dropped, and logging goes on to the console alone.
    if (file.isOpen()) {
        logState().file.emplace(std::move(file));
    }
}

void RipLog::close()
{
    std::optional<OutputFile>& file = logState().file;
    if (file) {
        file->close();
        file.reset();
    }
}

void RipLog::error(const std::string& message)
{
    writeLimited("ERROR: ", message);
}

void RipLog::warning(const std::string& message)
{
    writeLimited("WARNING: ", message);
}

void RipLog::reportHeldBack()
{
    LogState& state = logState();
    if (state.heldBack > 0) {
        writeLine("WARNING: ", std::to_string(state.heldBack) + " more messages not shown");
    }
    emptyCounts();
}

RipLog::ConsoleSink::ConsoleSink(std::ostream& sink) : previous_(logState().console)
{
    logState().console = &sink;
    emptyCounts();
}

// Sinks that nest must end in reverse order, since each puts back the console it found.
RipLog::ConsoleSink::~ConsoleSink()
{
    close();
    logState().console = previous_;
}

} // namespace RipUtil
