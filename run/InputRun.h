#pragma once

#include "files/MessageStyle.h"
#include "files/Outputs.h"
#include "files/RipInput.h"
#include "files/RipLog.h"
#include "run/ExitStatus.h"
#include "run/RipModule.h"
#include "run/RunConfig.h"
#include "run/RunContext.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace RipUtil::Run {

// Which modules take an input.
enum class Taking {
    // Every module that recognises it, each in turn (the compatible form).
    everyRecognising,
    // The first that recognises it; failing that, the first it came close to,
    // read as far as it goes (the commands, which tell what the damage costs).
    firstOrNearMiss,
};

// What differs between the forms in the run of one input. The form that
// starts the run says it; the driver holds none of it itself.
struct Form {
    // How the run's messages and documents are worded.
    MessageStyle style = MessageStyle::compatible;
    // Where the log's lines go on the console, each starting with
    // `linePrefix`, and how many ERROR and WARNING lines are shown.
    std::ostream* console = nullptr;
    uint64_t messageLimit = RipLog::defaultMessageLimit;
    std::string linePrefix;
    Taking taking = Taking::everyRecognising;
    // ERROR and WARNING lines that tell damage end the run with status 7;
    // otherwise only a rip that found the input damaged and said so does.
    bool damageLinesCount = false;
};

// The run of one input, for both forms: its log and its context, which
// module takes the input, and the status the run ends with. What is printed
// around it is the form's.
class InputRun {
public:
    // `input` and `outputs` must outlive the run; the log is the run's own
    // and ends with it, putting its file in place before the outputs end.
    InputRun(const ModuleList& modules, RipInput& input, Outputs& outputs, const Form& form);
    InputRun(const InputRun&) = delete;
    InputRun& operator=(const InputRun&) = delete;

    RipLog& log() { return log_; }
    const RipLog& log() const { return log_; }
    // Set up with the outputs, the log and the style; the form adds the rest.
    RunContext& context() { return context_; }

    // Asks the modules in turn, as the form takes them, and hands each that
    // takes the input to `take`. The input is rewound after each module asked
    // (not after the one the commands take at once). Returns how many took it.
    size_t take(const RunConfig& config, const std::function<void(RipModule&)>& take);

    // Runs `step`, a module's work on the input, and then tells the lines
    // held back past the message limit in one last line, also when the step
    // fails (its exception goes on). Returns the step's status.
    ExitStatus counted(const std::function<ExitStatus()>& step);

    // After take found none: the line of each module the input came close
    // to, saying what is wrong with it and what to do.
    std::vector<std::string> nearMisses() const;

    // `status` merged with what the run's log and context say: 6 when a file
    // could not be written, 7 when the input was damaged.
    ExitStatus ended(ExitStatus status) const;

private:
    const ModuleList& modules_;
    RipInput& input_;
    const bool damageLinesCount_;
    const Taking taking_;
    RipLog log_;
    RunContext context_;
};

} // namespace RipUtil::Run
