#pragma once

#include <exception>
#include <string>

namespace RipUtil {

// The input file could not be opened (at the start of the run or when it is
// reopened). The entry point reports it with the path and exit status 4.
class FileOpenException : public std::exception {
public:
    explicit FileOpenException(std::string fileNameIn) : fileName(std::move(fileNameIn)) {}
    const char* what() const noexcept override { return fileName.c_str(); }

    std::string fileName;
};

// A failure that ends the run; `what()` is the message the user reads after "Error: ".
class DefaultException : public std::exception {
public:
    explicit DefaultException(std::string messageIn) : message(std::move(messageIn)) {}
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

} // namespace RipUtil
