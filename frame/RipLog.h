#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace RipUtil {

// The process-wide channel for problems found in the input. Every line goes to
// the console (standard output) and, once a log file is open, to that file
// with a CRLF line end. Nothing is flushed per line. Past the message limit,
// lines are only counted: a damaged file can hold millions of oddities.
class RipLog {
public:
    // Closes any open log file and creates `fileName` as an output file of
    // the run (whole and from this run once closed; its bytes do not count
    // towards the output limit). A file that cannot be created, or whose name
    // denotes the input file, is not reported: lines then reach the console only.
    static void open(const std::string& fileName);
    // Closes the log file, if one is open, putting it in place; later lines
    // reach the console only.
    static void close();
    // Writes "ERROR: " + message, unless the message limit is reached.
    static void error(const std::string& message);
    // Writes "WARNING: " + message, unless the message limit is reached.
    static void warning(const std::string& message);
    // Writes "WARNING: <count> more messages not shown" when lines were held
    // back since the limit was set, and starts counting afresh.
    static void reportHeldBack();

    // While it lives, at most `count` ERROR and WARNING lines are written;
    // further ones are counted. Its start and its end empty the counts; its
    // end restores the default limit of 10000.
    class MessageLimit {
    public:
        explicit MessageLimit(uint64_t count);
        ~MessageLimit();
        MessageLimit(const MessageLimit&) = delete;
        MessageLimit& operator=(const MessageLimit&) = delete;

        static constexpr uint64_t defaultCount = 10000;
    };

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
