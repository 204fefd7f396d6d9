#pragma once

#include <ostream>
#include <string>

namespace RipUtil {

// The process-wide channel for problems found in the input. Every line goes to
// the console (standard output) and, once a log file is open, to that file
// with a CRLF line end. Nothing is flushed per line.
class RipLog {
public:
    // Closes any open log file and creates `fileName` anew. A file that cannot
    // be created, or whose name denotes the input file, is not reported: lines
    // then reach the console only.
    static void open(const std::string& fileName);
    // Closes the log file, if one is open; later lines reach the console only.
    static void close();
    // Writes "ERROR: " + message.
    static void error(const std::string& message);
    // Writes "WARNING: " + message.
    static void warning(const std::string& message);

    // For harnesses that run rips inside one process (tests, fuzzing): while
    // it lives, the console lines go to `sink` instead. Its end restores the
    // console and closes the log file, if one was opened meanwhile, so the
    // harness may read or remove it. Guards nest; each restores what it found.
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
