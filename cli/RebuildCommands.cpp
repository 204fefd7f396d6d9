#include "cli/RebuildCommands.h"

#include "cli/InputNames.h"
#include "files/Folders.h"
#include "files/Exceptions.h"
#include "files/OutputNames.h"
#include "files/Outputs.h"
#include "files/PrintableText.h"

#include <cerrno>
#include <charconv>
#include <iostream>
#include <set>

namespace RipUtil {

std::string usageLine(Command command)
{
    return "usage: tarnex " + std::string(commandWord(command)) + " [OPTIONS] " + std::string(commandOperands(command));
}

bool isRebuildCommand(Command command)
{
    return command == Command::replace || command == Command::pack || command == Command::diff;
}

std::string_view commandOperands(Command command)
{
    switch (command) {
    case Command::replace:
        return "FILE -o OUT ID=MEDIA...";
    case Command::pack:
        return "FILE DIR -o OUT";
    case Command::diff:
        return "A B";
    default:
        return "FILE...";
    }
}

std::string rebuildHelpNotes(Command command)
{
    switch (command) {
    case Command::replace:
        return "Each ID=MEDIA gives object ID the media of the file MEDIA: a\n"
               "sound a PCM WAV, a still image an 8-bit BMP, a Smacker video a\n"
               "Smacker file. A negative id follows \"--\". OUT is written whole\n"
               "or not at all; FILE is never changed. Status 3: a replacement\n"
               "that cannot be put back, each told; 7: FILE is damaged.\n\n";
    case Command::pack:
        return "DIR is FILE's folder that \"tarnex extract --manifest\" wrote;\n"
               "every file of it whose bytes are no longer those its manifest\n"
               "records is put back as replace would. Status 3: a file that\n"
               "cannot be put back, each told; 7: FILE is damaged.\n\n";
    case Command::diff:
        return "One line per object that A and B hold differently: added,\n"
               "removed, or changed (its media by their SHA-256, and the fields\n"
               "of its record). Status 0: no object differs; 8: some do.\n\n";
    default:
        return {};
    }
}

std::optional<MediaOperand> mediaOperand(std::string_view operand)
{
    const size_t equals = operand.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == operand.size()) {
        return std::nullopt;
    }
    MediaOperand parsed;
    const char* const first = operand.data();
    const char* const last = first + equals;
    // A leading "+" or blank is no id: the one spelling is the one output names use.
    const auto [end, error] = std::from_chars(first, last, parsed.id);
    if (error != std::errc() || end != last || *first == '+') {
        return std::nullopt;
    }
    parsed.media = std::string(operand.substr(equals + 1));
    return parsed;
}

Pack::Refusal refusalOf(const Pack::ScriptFile& file, int32_t id, std::string reason)
{
    const LegoIsland::Catalogue::Object* object = file.object(id);
    return Pack::Refusal{id, object != nullptr ? object->record->name : std::string(), Pack::RefusalKind::brokenMedia,
                         std::move(reason)};
}

std::optional<ExitStatus> openScript(const std::string& path, bool rebuilt, OpenScript& script)
{
    try {
        script.input = std::make_unique<RipInput>(path);
    } catch (const FileOpenException&) {
        const int error = errno;
        std::cerr << "cannot open " << shownPath(path) << ": " << openFailureReason(path, error) << '\n';
        return ExitStatus::notOpened;
    }
    script.file = std::make_unique<Pack::ScriptFile>(*script.input);
    if (script.file->state() == Pack::InputState::notScript) {
        std::cerr << shownPath(path) << ": not a script file\n";
        return ExitStatus::notOpened;
    }
    if (rebuilt && script.file->state() == Pack::InputState::damaged) {
        std::cerr << shownPath(path) << ": damaged, not rebuilt (tarnex check " << shownPath(path)
                  << " tells why)\n";
        return ExitStatus::damagedInput;
    }
    return std::nullopt;
}

namespace {

std::string objectsText(size_t count)
{
    return std::to_string(count) + (count == 1 ? " object" : " objects");
}

} // namespace

ExitStatus putBack(const RebuildLine& line, const OpenScript& script, std::vector<Pack::Replacement> replacements,
                   std::vector<Pack::Refusal> early, bool dryRun)
{
    Pack::Planned planned = Pack::planReplacements(*script.file, std::move(replacements));
    early.insert(early.end(), planned.refusals.begin(), planned.refusals.end());
    if (!early.empty()) {
        for (const Pack::Refusal& refusal : early) {
            std::cerr << Pack::refusalLine(refusal) << '\n';
        }
        return ExitStatus::failed;
    }
    const Pack::Plan& plan = planned.plan;
    // The objects are told once they are in OUT, or would be.
    const auto tellObjects = [&] {
        for (const Pack::PutBack& object : plan.objects) {
            std::cout << Pack::refusalLine({object.id, object.name, {},
                                            std::to_string(object.oldMediaBytes) + " -> " +
                                                std::to_string(object.newMediaBytes) + " media bytes"})
                      << '\n';
        }
        std::cout.flush();
    };
    const std::string sizes = std::to_string(script.input->size()) + " -> " + std::to_string(plan.outputSize) + " bytes";
    if (dryRun) {
        tellObjects();
        if (!line.quiet) {
            std::cerr << "dry run: " << objectsText(plan.objects.size()) << " would be put back, " << sizes
                      << ", nothing written\n";
        }
        return ExitStatus::done;
    }
    const Pack::Written written = Pack::writePlan(*script.file, plan, line.output);
    if (!written.written) {
        std::cerr << "cannot write " << shownPath(line.output) << ": " << written.failure << '\n';
        return ExitStatus::failed;
    }
    tellObjects();
    if (!line.quiet) {
        std::cerr << shownPath(line.output) << ": " << objectsText(plan.objects.size()) << " put back, " << sizes
                  << '\n';
    }
    return ExitStatus::done;
}

namespace {

ExitStatus runReplace(const RebuildLine& line)
{
    OpenScript script;
    if (const std::optional<ExitStatus> failed = openScript(line.operands[0], true, script)) {
        return *failed;
    }
    std::vector<Pack::Replacement> replacements;
    std::vector<Pack::Refusal> unread;
    std::set<int32_t> given;
    for (size_t at = 1; at < line.operands.size(); ++at) {
        const MediaOperand operand = *mediaOperand(line.operands[at]);
        // Told here, as a media file that cannot be read never reaches the plan.
        if (!given.insert(operand.id).second) {
            unread.push_back(refusalOf(*script.file, operand.id, "given twice"));
            continue;
        }
        try {
            replacements.push_back({operand.id, shownPath(operand.media), Pack::readMediaFile(operand.media)});
        } catch (const FileOpenException&) {
            const int error = errno;
            unread.push_back(refusalOf(*script.file, operand.id,
                                       "cannot open " + shownPath(operand.media) + ": " +
                                           openFailureReason(operand.media, error)));
        }
    }
    return putBack(line, script, std::move(replacements), std::move(unread), false);
}

// The refusal of a command line whose operands do not fit the command, or nothing.
std::optional<std::string> operandsRefusal(const RebuildLine& line)
{
    const std::string usage = usageLine(line.command);
    const size_t count = line.operands.size();
    switch (line.command) {
    case Command::replace:
        if (count < 2) {
            return "no replacement given; " + usage;
        }
        for (size_t at = 1; at < count; ++at) {
            if (!mediaOperand(line.operands[at])) {
                return "bad replacement " + shownText(line.operands[at]) + ": ID=MEDIA expected; " + usage;
            }
        }
        break;
    case Command::pack:
        if (count < 2) {
            return "no folder given; " + usage;
        }
        if (count > 2) {
            return "unexpected argument " + shownText(line.operands[2]) + "; " + usage;
        }
        break;
    default:
        if (count < 2) {
            return "two files to compare; " + usage;
        }
        if (count > 2) {
            return "unexpected argument " + shownText(line.operands[2]) + "; " + usage;
        }
        return std::nullopt;
    }
    if (line.output.empty() && !(line.command == Command::pack && line.dryRun)) {
        return "no output file (-o OUT); " + usage;
    }
    // OUT is never FILE, however spelt or linked: the file taken apart stays.
    if (!line.output.empty() && Outputs(line.operands[0]).denotesInput(line.output)) {
        return "cannot write " + shownPath(line.output) + ": it is the input file";
    }
    return std::nullopt;
}

} // namespace

ExitStatus runRebuildCommand(const RebuildLine& line)
{
    if (const std::optional<std::string> refusal = operandsRefusal(line)) {
        std::cerr << *refusal << '\n';
        return ExitStatus::refused;
    }
    switch (line.command) {
    case Command::replace:
        return runReplace(line);
    case Command::pack:
        return runPack(line);
    default:
        return runDiff(line);
    }
}

} // namespace RipUtil
