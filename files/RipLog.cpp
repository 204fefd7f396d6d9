#include "files/RipLog.h"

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
    uint64_t messages = 0;
    uint64_t unwritten = 0;
    uint64_t content = 0;
    RipLog::Style style = RipLog::Style::compatible;
    std::string linePrefix;
    // Makes the log file when the first line comes; empty when it is made already.
    std::function<OutputFile()> openLog;
    std::function<bool(std::function<void()>&)> holdBack;
};

LogState& logState()
{
    thread_local LogState state;
    return state;
}

void writeLine(const char* prefix, const std::string& message)
{
    LogState& state = logState();
    *state.console << state.linePrefix << prefix << message << '\n';
    if (state.openLog) {
        const std::function<OutputFile()> openLog = std::move(state.openLog);
        state.openLog = nullptr;
        RipLog::open(openLog());
    }
    if (state.file) {
        const std::string line = prefix + message + "\r\n";
        state.file->write(line.data(), line.size());
    }
}

void writeLimited(const char* prefix, const std::string& message)
{
    LogState& state = logState();
    ++state.messages;
    if (state.written >= state.limit) {
        ++state.heldBack;
        return;
    }
    ++state.written;
    writeLine(prefix, message);
}

// True while lines may be held back: asked first, so that a line costs no
// copy of its text otherwise.
bool holding()
{
    return static_cast<bool>(logState().holdBack);
}

// True when `line` is kept to be written in its turn.
bool heldBack(std::function<void()> line)
{
    return logState().holdBack(line);
}

void emptyCounts()
{
    logState().written = 0;
    logState().heldBack = 0;
    logState().messages = 0;
    logState().unwritten = 0;
    logState().content = 0;
}

} // namespace

void RipLog::beginRun(uint64_t messageLimit)
{
    logState().limit = messageLimit;
    emptyCounts();
}

void RipLog::beginRun(uint64_t messageLimit, std::string linePrefix)
{
    beginRun(messageLimit);
    logState().style = Style::explained;
    logState().linePrefix = std::move(linePrefix);
}

RipLog::Style RipLog::style()
{
    return logState().style;
}

void RipLog::endRun()
{
    close();
    LogState& state = logState();
    state.limit = defaultMessageLimit;
    state.style = Style::compatible;
    state.linePrefix.clear();
    state.openLog = nullptr;
    emptyCounts();
}

void RipLog::open(OutputFile file)
{
    close();
    if (file.isOpen()) {
        logState().file.emplace(std::move(file));
    }
}

void RipLog::openLater(std::function<OutputFile()> openLog)
{
    close();
    logState().openLog = std::move(openLog);
}

void RipLog::holdLinesWith(std::function<bool(std::function<void()>&)> holdBack)
{
    logState().holdBack = std::move(holdBack);
}

void RipLog::close()
{
    logState().openLog = nullptr;
    std::optional<OutputFile>& file = logState().file;
    if (file) {
        file->close();
        file.reset();
    }
}

void RipLog::error(const std::string& message)
{
    if (holding() && heldBack([message] { error(message); })) {
        return;
    }
    writeLimited("ERROR: ", message);
}

void RipLog::warning(const std::string& message)
{
    if (holding() && heldBack([message] { warning(message); })) {
        return;
    }
    writeLimited("WARNING: ", message);
}

void RipLog::contentWarning(const std::string& message)
{
    if (holding() && heldBack([message] { contentWarning(message); })) {
        return;
    }
    ++logState().content;
    warning(message);
}

void RipLog::fileNotWritten(const std::string& message)
{
    if (holding() && heldBack([message] { fileNotWritten(message); })) {
        return;
    }
    ++logState().unwritten;
    error(message);
}

void RipLog::note(const std::string& line)
{
    if (holding() && heldBack([line] { note(line); })) {
        return;
    }
    *logState().console << logState().linePrefix << line << '\n';
}

uint64_t RipLog::messageCount()
{
    return logState().messages;
}

uint64_t RipLog::unwrittenCount()
{
    return logState().unwritten;
}

uint64_t RipLog::contentCount()
{
    return logState().content;
}

void RipLog::reportHeldBack()
{
    if (holding() && heldBack([] { reportHeldBack(); })) {
        return;
    }
    LogState& state = logState();
    if (state.heldBack > 0) {
        writeLine("WARNING: ", std::to_string(state.heldBack) + " more messages not shown");
    }
    state.written = 0;
    state.heldBack = 0;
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
