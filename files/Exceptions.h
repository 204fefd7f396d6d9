#pragma once

#include <exception>
#include <string>

namespace RipUtil {

// The input file could not be opened. It is opened once, at the start of its
// run. The entry point reports it with the path and exit status 4.
class FileOpenException : public std::exception {
public:
    explicit FileOpenException(std::string fileNameIn) : fileName(std::move(fileNameIn)) {}
    const char* what() const noexcept override { return fileName.c_str(); }

    std::string fileName;
};

// What made a run end, for code that must tell failures apart (the fuzzing
// and damaged-input harnesses) without reading the text a user reads.
enum class FailureKind {
    // An output file the run cannot do without could not be written.
    writeFailure,
    // A still image whose planes field is not 1.
    imageCompression,
    // A still image that is not 8 bits per pixel.
    imageBpp,
    // A picture with a negative side or more cells than can be made.
    imageSize,
    // A looped sound tail that would make the sound larger than 2^31 - 1 bytes.
    loopTailTooLong,
    // The files of the run would pass the output limit.
    outputLimit,
    // The pictures of one object alone would pass the memory limit of the run.
    memoryLimit,
    // Any other failure, told by its message alone.
    other,
};

// The message of each kind but `other`, as the user reads it after "Error: ".
const char* messageOf(FailureKind kind);

// A failure that ends the run; `what()` is the message the user reads after "Error: ".
class DefaultException : public std::exception {
public:
    // A failure of a named kind with that kind's message.
    explicit DefaultException(FailureKind kindIn) : kind(kindIn), message(messageOf(kindIn)) {}
    // A failure of a named kind whose message carries details of its own.
    DefaultException(FailureKind kindIn, std::string messageIn) : kind(kindIn), message(std::move(messageIn)) {}
    // A failure of kind `other` with the given message.
    explicit DefaultException(std::string messageIn) : message(std::move(messageIn)) {}
    const char* what() const noexcept override { return message.c_str(); }

    FailureKind kind = FailureKind::other;
    std::string message;
};

inline const char* messageOf(FailureKind kind)
{
    switch (kind) {
    case FailureKind::writeFailure:
        return "error writing to file";
    case FailureKind::imageCompression:
        return "unexpected image compression";
    case FailureKind::imageBpp:
        return "unexpected image bpp";
    case FailureKind::imageSize:
        return "unexpected image size";
    case FailureKind::loopTailTooLong:
        return "loop tail too long";
    case FailureKind::outputLimit:
        return "output limit reached";
    case FailureKind::memoryLimit:
        return "memory limit reached";
    case FailureKind::other:
        break;
    }
    return "";
}

} // namespace RipUtil
