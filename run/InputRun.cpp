#include "run/InputRun.h"

namespace RipUtil::Run {

InputRun::InputRun(const ModuleList& modules, RipInput& input, Outputs& outputs, const Form& form)
    : modules_(modules), input_(input), damageLinesCount_(form.damageLinesCount), taking_(form.taking),
      log_(*form.console, form.messageLimit, form.linePrefix)
{
    context_.outputs = &outputs;
    context_.log = &log_;
    context_.style = form.style;
}

size_t InputRun::take(const RunConfig& config, const std::function<void(RipModule&)>& take)
{
    size_t taken = 0;
    for (const auto& module : modules_) {
        if (module->recognise(input_, config, context_)) {
            ++taken;
            if (taking_ == Taking::firstOrNearMiss) {
                take(*module);
                return taken;
            }
            take(*module);
        }
        input_.rewind();
    }
    if (taking_ == Taking::firstOrNearMiss) {
        for (const auto& module : modules_) {
            // A RIFF size that is not the file's (cut short, or bytes
            // appended): read as far as it goes, and the damage account
            // tells what the size costs.
            if (!module->nearMiss().empty()) {
                input_.rewind();
                take(*module);
                return 1;
            }
        }
    }
    return taken;
}

ExitStatus InputRun::counted(const std::function<ExitStatus()>& step)
{
    ExitStatus status = ExitStatus::done;
    try {
        status = step();
    } catch (...) {
        log_.reportHeldBack();
        throw;
    }
    log_.reportHeldBack();
    return status;
}

std::vector<std::string> InputRun::nearMisses() const
{
    std::vector<std::string> lines;
    for (const auto& module : modules_) {
        if (std::string line = module->nearMiss(); !line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

ExitStatus InputRun::ended(ExitStatus status) const
{
    if (log_.unwrittenCount() > 0) {
        status = moreSerious(status, ExitStatus::filesNotWritten);
    }
    // Objects of a type that is not extracted are told, but they are no damage.
    if (context_.inputDamaged || (damageLinesCount_ && log_.damageCount() > 0)) {
        status = moreSerious(status, ExitStatus::damagedInput);
    }
    return status;
}

} // namespace RipUtil::Run
