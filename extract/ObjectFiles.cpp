#include "extract/ObjectFiles.h"

#include "files/OutputNames.h"
#include "files/PrintableText.h"
#include "catalogue/MediaChunks.h"

namespace LegoIsland {

namespace {

constexpr size_t safeNameLimit = 64;

bool keptInNames(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '.' || byte == '_' || byte == '-';
}

} // namespace

std::string safeName(std::string_view name)
{
    std::string safe(name.substr(0, safeNameLimit));
    for (char& byte : safe) {
        if (!keptInNames(static_cast<unsigned char>(byte))) {
            byte = '_';
        }
    }
    // A name of dots alone ("..") must not name a folder, nor a leading dot a hidden file.
    if (!safe.empty() && safe.front() == '.') {
        safe.front() = '_';
    }
    return safe;
}

ObjectFiles::ObjectFiles(RipUtil::Outputs& outputs, RipUtil::RipLog& log, RipUtil::MessageStyle style,
                         std::string base, int32_t objectId, std::string label, std::string objectName)
    : outputs_(outputs), log_(log), style_(style), base_(std::move(base)), objectId_(objectId), label_(std::move(label)),
      objectName_(std::move(objectName))
{
}

std::string ObjectFiles::objectText() const
{
    std::string text = "object " + RipUtil::intToText(objectId_);
    if (!objectName_.empty()) {
        text += " \"";
        text += RipUtil::printableText(objectName_);
        text += '"';
    }
    return text;
}

std::string ObjectFiles::name(std::string_view kind, std::string_view suffix) const
{
    return RipUtil::outputName(base_, {kind, objectId_, label_}, suffix);
}

std::string ObjectFiles::frameName(std::string_view kind, int32_t frame) const
{
    std::string suffix = "-";
    suffix += RipUtil::intToText(frame);
    suffix += ".bmp";
    return name(kind, suffix);
}

void ObjectFiles::note(const std::string& name, bool written)
{
    outputs_.afterHanded([this, name, written] { noteNow(name, written && !outputs_.unwrittenOf(name)); });
}

void ObjectFiles::noteEnding(const std::string& name, std::function<void()> end)
{
    outputs_.afterHanded([this, name, end = std::move(end)] {
        if (outputs_.unwrittenOf(name)) {
            end();
        }
        noteNow(name, true);
    });
}

void ObjectFiles::fail(std::string message)
{
    outputs_.afterHanded([this, message = std::move(message)] { failNow(message); });
}

void ObjectFiles::noteNow(const std::string& name, bool written)
{
    if (written) {
        written_.push_back(name);
        return;
    }
    std::string message = reportUnwritten(log_, style_, outputs_, name);
    if (message.empty()) {
        keptAny_ = true;
    } else if (firstFailure_.empty()) {
        firstFailure_ = std::move(message);
    }
}

void ObjectFiles::failNow(std::string message)
{
    log_.error(message);
    if (firstFailure_.empty()) {
        firstFailure_ = std::move(message);
    }
}

} // namespace LegoIsland
