#pragma once

#include <string>

namespace RipUtil {

// The process-wide channel for problems found in the input. Every line goes to
// standard output and, once a log file is open, to that file with a CRLF line
// end. Nothing is flushed per line.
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
};

} // namespace RipUtil
