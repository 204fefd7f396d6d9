#pragma once

// Where the new chunks of the replaced objects go in the rebuilt file, and
// what else changes with them: the sizes of the chunks that hold them and the
// offset-table entries of the chunk heads that move.

#include "pack/MediaFill.h"
#include "pack/Rebuild.h"
#include "pack/ScriptFile.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Pack {

class Layout {
public:
    Layout(const ScriptFile& file, Plan& plan);

    // Empty when every chunk of `chunks` can be rewritten where it lies: a
    // whole header, inside the one data list its stream records. Else the
    // reason ("a data chunk is shorter than its header", "its data chunks lie
    // outside its stream's data list").
    std::string placeable(LegoIsland::ChunkList chunks) const;

    // Puts the new chunks of one object in place of its old ones.
    void place(LegoIsland::ChunkList chunks, const ObjectFill& fill);

    // Updates the sizes and offset-table entries and lays out the plan's
    // pieces. Empty when done, else why not ("the rebuilt file would pass
    // 2147483647 bytes", "the file has more than one offset table").
    std::string finish();

private:
    // Input bytes [start, start + length) become `content`.
    struct Edit {
        int64_t start = 0;
        int64_t length = 0;
        std::vector<Piece> content;
        int64_t contentLength = 0;
    };

    void addChunk(Edit& edit, const NewChunk& chunk);
    void patchWord(int64_t at, uint32_t value);
    uint32_t wordAt(int64_t at) const;
    // How far a chunk head at `offset` moves.
    int64_t shiftOf(int64_t offset) const;
    // The difference the edits inside the chunk [offset, end) make.
    int64_t growthInside(int64_t offset, int64_t end) const;
    // The offsets of every chunk head the parse recorded, sorted.
    std::vector<int64_t> chunkHeads() const;
    // Index of the stream whose "MxSt" holds `offset`, or -1.
    int64_t streamAt(int64_t offset) const;

    const ScriptFile& file_;
    Plan& plan_;
    std::vector<Edit> edits_;
    std::set<int64_t> streams_;
    std::set<int64_t> dropped_;
};

} // namespace Pack
