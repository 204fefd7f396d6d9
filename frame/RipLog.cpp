#include "frame/RipLog.h"

#include "frame/OutputFile.h"

#include <iostream>
#include <memory>

namespace RipUtil {

namespace {

struct LogState {
    LogState() = default;
    // A run that ended without closing the log (through an exception handler
    // of a harness, say) still leaves it complete.
    ~LogState()
    {
        if (file) {
            file->close();
        }
    }
    LogState(const LogState&) = delete;
    LogState& operator=(const LogState&) = delete;

    // Standard output unless a ConsoleSink stands in for it.
    std::ostream* console = &std::cout;
    std::unique_ptr<OutputFile> file;
    uint64_t limit = RipLog::MessageLimit::defaultCount;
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

void RipLog::open(const std::string& fileName)
{
    close();
    auto file = std::make_unique<OutputFile>(fileName, OutputFile::Counting::uncounted);
    if (file->isOpen()) {
        logState().file = std::move(file);
    }
}

void RipLog::close()
{
    if (auto file = std::move(logState().file)) {
        file->close();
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

RipLog::MessageLimit::MessageLimit(uint64_t count)
{
    logState().limit = count;
    emptyCounts();
}

RipLog::MessageLimit::~MessageLimit()
{
    logState().limit = defaultCount;
    emptyCounts();
}

RipLog::ConsoleSink::ConsoleSink(std::ostream& sink) : previous_(logState().console)
{
    logState().console = &sink;
    emptyCounts();
}

RipLog::ConsoleSink::~ConsoleSink()
{
    close();
    logState().console = previous_;
}

} // namespace RipUtil
