#pragma once

#include "files/MessageStyle.h"
#include "files/Outputs.h"
#include "files/RipLog.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace LegoIsland {

// An object's name as a piece of a file name: every byte outside A-Z, a-z,
// 0-9, ".", "_" and "-" becomes "_", the result is cut to 64 bytes, and a
// leading "." becomes "_". No name taken from a file can then hold a folder
// separator or name a hidden file. Empty for an empty name.
std::string safeName(std::string_view name);

// The files of one object: how they are named, made among the run's
// outputs, and what became of each, so that the driver can tell what an
// extractor wrote without looking at the folder.
class ObjectFiles {
public:
    // Files that cannot be written are told to `log` in the run's `style`.
    // `label` goes after the id in every name (already made safe); empty for none.
    // `objectName` is the object's stored name where messages quote it after
    // its id (the run decides, by the style of its messages); empty for none.
    ObjectFiles(RipUtil::Outputs& outputs, RipUtil::RipLog& log, RipUtil::MessageStyle style, std::string base,
                int32_t objectId, std::string label = {}, std::string objectName = {});

    int32_t objectId() const { return objectId_; }
    // The object as messages name it: "object " + id, then its `objectName`,
    // quoted and escaped, when it was given one.
    std::string objectText() const;

    // The name of this object's file of `kind` (non-empty) with `suffix`
    // (".wav", "-3.bmp"), as RipUtil::outputName joins it.
    std::string name(std::string_view kind, std::string_view suffix) const;
    // The name of picture `frame` (from 1) of this object's series of `kind`:
    // name(kind, "-" + frame + ".bmp").
    std::string frameName(std::string_view kind, int32_t frame) const;

    // Holds `bytes` of the memory the run's pictures share, for this object's
    // pictures, until the share ends; nothing is held where there is no limit.
    // Throws DefaultException (memoryLimit) when they alone pass it.
    RipUtil::PictureMemory::Share holdPictureMemory(uint64_t bytes) const
    {
        RipUtil::PictureMemory* memory = outputs_.pictureMemory();
        return memory != nullptr ? memory->take(bytes, objectText()) : RipUtil::PictureMemory::Share{};
    }

    // Creates the file `name` (one of this object's names) among the run's
    // outputs, for the writer threads where the run has them.
    RipUtil::OutputFile create(const std::string& name) { return outputs_.createHanded(name); }

    // Records the outcome of one file, `written` as its close told it. A file
    // that was not written is told by reportUnwritten, and the object goes
    // on. Both wait for the files handed to writers before (see
    // Outputs::afterHanded): the object must outlive them.
    void note(const std::string& name, bool written);

    // Creates the file `name` whose failure ends the run: handed over like
    // the others, but no file handed after it takes its name before it has
    // taken its own (Outputs::createHanded).
    RipUtil::OutputFile createEnding(const std::string& name) { return outputs_.createHanded(name, true); }
    // Records the outcome of such a file, closed and handed over: in its
    // turn, `end` is called (and throws) should it turn out not written.
    void noteEnding(const std::string& name, std::function<void()> end);

    // Records a failure that left a file unmade before it was begun: the
    // ERROR line `message`, and the object goes on.
    void fail(std::string message);

    // The names written, in the order written.
    const std::vector<std::string>& written() const { return written_; }
    // True when an existing file was kept in place of one of this object's.
    bool keptAny() const { return keptAny_; }
    // The message of the first file that could not be written; empty when none failed.
    const std::string& firstFailure() const { return firstFailure_; }

private:
    void noteNow(const std::string& name, bool written);
    void failNow(std::string message);

    RipUtil::Outputs& outputs_;
    RipUtil::RipLog& log_;
    RipUtil::MessageStyle style_;
    std::string base_;
    int32_t objectId_;
    std::string label_;
    std::string objectName_;
    std::vector<std::string> written_;
    std::string firstFailure_;
    bool keptAny_ = false;
};

} // namespace LegoIsland
