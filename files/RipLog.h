#pragma once

#include "files/OutputFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace RipUtil {

// The channel of one run for problems found in its input. The run makes it
// and hands it to the parser and the extractors, so runs on several threads
// keep their lines, counts and log files apart. Every line goes to the
// console and, once a log file is open, to that file with a CRLF line end.
// Nothing is flushed per line. Past the message limit, lines are only
// counted: a damaged file can hold millions of oddities.
class RipLog {
public:
    // The most ERROR and WARNING lines a run shows when it names no limit.
    static constexpr uint64_t defaultMessageLimit = 10000;

    // A log whose console lines go to `console`, each starting with
    // `linePrefix`; at most `messageLimit` ERROR and WARNING lines are
    // written, further ones are counted.
    explicit RipLog(std::ostream& console, uint64_t messageLimit = defaultMessageLimit, std::string linePrefix = {});
    // A log over `console` with the limit and the line prefix of `like`, and
    // counts of its own.
    RipLog(std::ostream& console, const RipLog& like);
    // Closes the log file, putting it in place: a log must end before the
    // Outputs that made its file.
    ~RipLog();
    RipLog(const RipLog&) = delete;
    RipLog& operator=(const RipLog&) = delete;

    // Closes any open log file and takes `file`, an output file of the run
    // (made uncounted: the log's bytes do not count towards the output
    // limit), as the log file. A file that could not be created (also one
    // whose name denotes the input file) is not reported: lines then reach
    // the console only.
    void open(OutputFile file);
    // Like open, but the file is made by `openLog` only when the first line
    // comes: a run without a message leaves no log.
    void openLater(std::function<OutputFile()> openLog);
    // While set, every line (and what it counts) goes first to `holdBack`,
    // which may keep it to be written later, in its turn: behind output
    // files whose fate is told later (Outputs::afterHanded). Empty: every
    // line is written at once.
    void holdLinesWith(std::function<bool(std::function<void()>&)> holdBack);
    // Closes the log file, if one is open, putting it in place; later lines
    // reach the console only.
    void close();
    // Writes "ERROR: " + message, unless the message limit is reached.
    void error(const std::string& message);
    // Writes "WARNING: " + message, unless the message limit is reached.
    void warning(const std::string& message);
    // Writes "WARNING: " + message about what the input holds and the run
    // does not extract, which is no damage: counted apart from the others.
    void contentWarning(const std::string& message);
    // Writes the ERROR line `message` about an output file that could not be
    // written, and counts it also when the limit holds it back.
    void fileNotWritten(const std::string& message);
    // Writes `line` on the console alone (with the line prefix): it says
    // what the run did, not what is wrong with the input.
    void note(const std::string& line);
    // ERROR and WARNING lines since the log was made, shown or not; and of
    // them those about files that could not be written.
    uint64_t messageCount() const { return messages_; }
    uint64_t unwrittenCount() const { return unwritten_; }
    // Of them, those written by contentWarning.
    uint64_t contentCount() const { return content_; }
    // Those that tell damage of the input: neither about files nor about content.
    uint64_t damageCount() const { return messages_ - unwritten_ - content_; }

    // Writes "WARNING: <count> more messages not shown" when lines were held
    // back since the counts started, and starts counting afresh.
    void reportHeldBack();

private:
    void writeLine(const char* prefix, const std::string& message);
    void writeLimited(const char* prefix, const std::string& message);
    // True when `line` is kept to be written in its turn; asked only while
    // lines may be held, so that a line costs no copy of its text otherwise.
    bool heldBack(std::function<void()> line);

    std::ostream& console_;
    const uint64_t limit_;
    const std::string linePrefix_;
    std::optional<OutputFile> file_;
    // Makes the log file when the first line comes; empty when it is made already.
    std::function<OutputFile()> openLog_;
    std::function<bool(std::function<void()>&)> holdBack_;
    uint64_t written_ = 0;
    uint64_t heldBack_ = 0;
    uint64_t messages_ = 0;
    uint64_t unwritten_ = 0;
    uint64_t content_ = 0;
};

} // namespace RipUtil
