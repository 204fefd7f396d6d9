#pragma once

#include "files/RipInput.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DamageAccount.h"
#include "script/Chunks.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Pack {

// What a rebuild may do with an input.
enum class InputState {
    // A script file that `check` calls OK, whose RIFF size is its length.
    whole,
    // No "RIFF", "OMNI" and "MxHd" where every script file has them.
    notScript,
    // A script file that `check` does not call OK (damage, or a still image
    // whose header the extractor cannot read), or whose RIFF size does not
    // match its length: a damaged file is never rebuilt.
    damaged,
};

// One script file read for a rebuild or a comparison: its parse, its
// catalogue and whether it is whole, over the input it was read from (which
// must outlive it). The parse's ERROR and WARNING lines are not shown.
class ScriptFile {
public:
    explicit ScriptFile(RipUtil::RipInput& input);

    InputState state() const { return state_; }
    RipUtil::RipInput& input() const { return input_; }
    // Only for a file that is not `notScript`.
    const LegoIsland::RIFFOMNIChunk& tree() const { return check_->file(); }
    const LegoIsland::Catalogue& catalogue() const { return check_->catalogue(); }

    // The catalogue object of `id`: of several with that id, the one that
    // takes its data chunks (the one met last), else the last one met.
    // Null when no object has the id.
    const LegoIsland::Catalogue::Object* object(int32_t id) const;
    // The data chunks of `object`, in file order; empty when it takes none.
    LegoIsland::ChunkList chunksOf(const LegoIsland::Catalogue::Object& object) const;

private:
    RipUtil::RipInput& input_;
    InputState state_ = InputState::notScript;
    std::unique_ptr<LegoIsland::InputCheck> check_;
    // The catalogue index of the object that counts for each id.
    std::unordered_map<int32_t, size_t> byId_;
};

} // namespace Pack
