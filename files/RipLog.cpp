#include "files/RipLog.h"

namespace RipUtil {

RipLog::RipLog(std::ostream& console, uint64_t messageLimit, std::string linePrefix)
    : console_(console), limit_(messageLimit), linePrefix_(std::move(linePrefix))
{
}

RipLog::RipLog(std::ostream& console, const RipLog& like) : RipLog(console, like.limit_, like.linePrefix_) {}

RipLog::~RipLog()
{
    close();
}

void RipLog::writeLine(const char* prefix, const std::string& message)
{
    console_ << linePrefix_ << prefix << message << '\n';
    if (openLog_) {
        const std::function<OutputFile()> openLog = std::move(openLog_);
        openLog_ = nullptr;
        open(openLog());
    }
    if (file_) {
        const std::string line = prefix + message + "\r\n";
        file_->write(line.data(), line.size());
    }
}

void RipLog::writeLimited(const char* prefix, const std::string& message)
{
    ++messages_;
    if (written_ >= limit_) {
        ++heldBack_;
        return;
    }
    ++written_;
    writeLine(prefix, message);
}

void RipLog::open(OutputFile file)
{
    close();
    if (file.isOpen()) {
        file_.emplace(std::move(file));
    }
}

void RipLog::openLater(std::function<OutputFile()> openLog)
{
    close();
    openLog_ = std::move(openLog);
}

void RipLog::holdLinesWith(std::function<bool(std::function<void()>&)> holdBack)
{
    holdBack_ = std::move(holdBack);
}

bool RipLog::heldBack(std::function<void()> line)
{
    return holdBack_ && holdBack_(line);
}

void RipLog::close()
{
    openLog_ = nullptr;
    if (file_) {
        file_->close();
        file_.reset();
    }
}

void RipLog::error(const std::string& message)
{
    if (holdBack_ && heldBack([this, message] { error(message); })) {
        return;
    }
    writeLimited("ERROR: ", message);
}

void RipLog::warning(const std::string& message)
{
    if (holdBack_ && heldBack([this, message] { warning(message); })) {
        return;
    }
    writeLimited("WARNING: ", message);
}

void RipLog::contentWarning(const std::string& message)
{
    if (holdBack_ && heldBack([this, message] { contentWarning(message); })) {
        return;
    }
    ++content_;
    warning(message);
}

void RipLog::fileNotWritten(const std::string& message)
{
    if (holdBack_ && heldBack([this, message] { fileNotWritten(message); })) {
        return;
    }
    ++unwritten_;
    error(message);
}

void RipLog::note(const std::string& line)
{
    if (holdBack_ && heldBack([this, line] { note(line); })) {
        return;
    }
    console_ << linePrefix_ << line << '\n';
}

void RipLog::reportHeldBack()
{
    if (holdBack_ && heldBack([this] { reportHeldBack(); })) {
        return;
    }
    if (heldBack_ > 0) {
        writeLine("WARNING: ", std::to_string(heldBack_) + " more messages not shown");
    }
    written_ = 0;
    heldBack_ = 0;
}

} // namespace RipUtil
