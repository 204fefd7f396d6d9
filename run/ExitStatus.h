#pragma once

namespace RipUtil {

// How a run ends, as the process's exit status; the numbers are the ones
// the user's scripts read. Statuses from a signal are the system's, not these.
enum class ExitStatus : int {
    done = 0,
    // The usage shown, or the command line refused.
    refused = 1,
    // A failure that is not a standard exception.
    unknownFailure = 2,
    // A failure that ended the run of an input (an output it cannot do
    // without, a folder it could not make).
    failed = 3,
    // The input could not be opened, or is not a script file.
    notOpened = 4,
    // A build without modules.
    noModules = 5,
    // The run went on, but some of its files could not be written.
    filesNotWritten = 6,
    // The run completed, but the input held less than it was meant to.
    damagedInput = 7,
    // diff: the two files hold objects differently.
    differs = 8,
};

// The one merge of statuses, for the inputs of one run and for the steps of
// one input alike: the most serious wins, in the order 3, 4, 6, 7; of two
// others, the higher.
constexpr ExitStatus moreSerious(ExitStatus a, ExitStatus b)
{
    constexpr ExitStatus order[] = {ExitStatus::failed, ExitStatus::notOpened, ExitStatus::filesNotWritten,
                                    ExitStatus::damagedInput};
    for (const ExitStatus status : order) {
        if (a == status || b == status) {
            return status;
        }
    }
    return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

// The status as the process ends with it.
constexpr int exitCode(ExitStatus status)
{
    return static_cast<int>(status);
}

} // namespace RipUtil
