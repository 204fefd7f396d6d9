#pragma once

#include "files/OutputFile.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace RipUtil {

// The channel for problems found in the input, one for each thread: runs on
// several threads keep their lines, counts and log files apart. Every line goes to
// the console (standard output) and, once a log file is open, to that file
// with a CRLF line end. Nothing is flushed per line. Past the message limit,
// lines are only counted: a damaged file can hold millions of oddities.
class RipLog {
public:
    // The most ERROR and WARNING lines a run shows when it names no limit.
    static constexpr uint64_t defaultMessageLimit = 10000;

    // Starts the lines of a run (the entry point's): from now on at most
    // `messageLimit` ERROR and WARNING lines are written, further ones are
    // counted. The counts start empty.
    static void beginRun(uint64_t messageLimit);
    // How a file that could not be written is told: "Could not write file"
    // and its name, or what failed with the system's reason.
    enum class Style { compatible, explained };
    // The same for a run of the command words, whose console lines each
    // start with `linePrefix` and whose files are told in the explained style.
    static void beginRun(uint64_t messageLimit, std::string linePrefix);
    static Style style();
    // Ends them: closes the log file, putting it in place (before the run's
    // Outputs end), and returns to the default limit with empty counts.
    static void endRun();

    // Closes any open log file and takes `file`, an output file of the run
    // (made uncounted: the log's bytes do not count towards the output
    // limit), as the log file. A file that could not be created (also one
    // whose name denotes the input file) is not reported: lines then reach
    // the console only. The file must be closed (close, endRun or the end of
    // a ConsoleSink) before the Outputs that made it end.
    static void open(OutputFile file);
    // Like open, but the file is made by `openLog` only when the first line
    // comes: a run without a message leaves no log.
    static void openLater(std::function<OutputFile()> openLog);
    // While set, every line of this thread's run (and what it counts) goes
    // first to `holdBack`, which may keep it to be written later, in its
    // turn: behind output files whose fate is told later (Outputs::afterHanded).
    // Empty: every line is written at once.
    static void holdLinesWith(std::function<bool(std::function<void()>&)> holdBack);
    // Closes the log file, if one is open, putting it in place; later lines
    // reach the console only.
    static void close();
    // Writes "ERROR: " + message, unless the message limit is reached.
    static void error(const std::string& message);
    // Writes "WARNING: " + message, unless the message limit is reached.
    static void warning(const std::string& message);
    // Writes "WARNING: " + message about what the input holds and the run
    // does not extract, which is no damage: counted apart from the others.
    static void contentWarning(const std::string& message);
    // Writes the ERROR line `message` about an output file that could not be
    // written, and counts it also when the limit holds it back.
    static void fileNotWritten(const std::string& message);
    // Writes `line` on the console alone (with the run's line prefix): it
    // says what the run did, not what is wrong with the input.
    static void note(const std::string& line);
    // ERROR and WARNING lines since the run began, shown or not; and of them
    // those about files that could not be written.
    static uint64_t messageCount();
    static uint64_t unwrittenCount();
    // Of them, those written by contentWarning.
    static uint64_t contentCount();
    // Those that tell damage of the input: neither about files nor about content.
    static uint64_t damageCount() { return messageCount() - unwrittenCount() - contentCount(); }

    // Writes "WARNING: <count> more messages not shown" when lines were held
    // back since the counts started, and starts counting afresh.
    static void reportHeldBack();

    // For harnesses that run rips inside one process (tests, fuzzing): while
    // it lives, the console lines go to `sink` instead. Its start empties the
    // message counts. Its end restores the console and closes the log file,
    // if one was opened meanwhile, so the harness may read or remove it.
    // Guards nest; each restores what it found.
    class ConsoleSink {
    public:
        explicit ConsoleSink(std::ostream& sink);
        ~ConsoleSink();
        ConsoleSink(const ConsoleSink&) = delete;
        ConsoleSink& operator=(const ConsoleSink&) = delete;

    private:
        std::ostream* previous_;
    };
};

} // namespace RipUtil
