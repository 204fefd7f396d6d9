#pragma once

#include "files/FilePlacement.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace RipUtil {

// A complete output file handed to the writer threads: its bytes (some in
// memory, some still in the input file, to be copied from there), and
// where it goes. A writer creates it, fills it and gives it its name; what
// became of it is read on the run's own thread once it is done.
struct HandedFile {
    // A stretch of the file: bytes of `held` from `offset`, or bytes of the
    // input file from `offset`.
    struct Piece {
        bool fromInput = false;
        uint64_t offset = 0;
        uint64_t length = 0;
    };

    HandedFile(FilePlacement placement, const PlacementRules& rules) : placement(std::move(placement)), rules(&rules) {}

    FilePlacement placement;
    const PlacementRules* rules;
    // The open input, while a piece is to be copied from it; it stays open
    // until the file is done.
    const System::File* input = nullptr;
    std::vector<uint8_t> held;
    std::vector<Piece> pieces;

    // Set by the writer, read once `done`.
    bool created = false;
    // It failed while written, before it was to take its name.
    bool failedWriting = false;
    bool placed = false;
    std::atomic<bool> done{false};
    // A run's thread waits for it (under the pool's lock): only then is it
    // woken when the file is done.
    bool awaited = false;

    // Its failure ends the run: nothing handed after it may take a name
    // unless it took its own.
    bool fence = false;
    // The last fence handed before it and not yet told (null: none). The
    // file may be created and filled meanwhile, but takes its name only once
    // that fence has; should it fail, this file is dropped with no name.
    std::shared_ptr<HandedFile> after;
    // Sent to the writers (the run's thread alone reads it).
    bool sent = false;
};

// The threads that write handed files, shared by every run of the process:
// each writer creates, fills and names one file at a time, in the order
// handed over. Into one folder four threads make small files almost twice as
// fast as one, since the system holds the folder's lock only to give a name;
// more do not help.
class WriterPool {
public:
    // The pool of the process; null where writer threads do not pay (one
    // processor, or a system without files that no name shows).
    static WriterPool* shared();
    // While switched off, shared gives null: runs write every file
    // themselves (for tests that compare runs with and without writers).
    static void switchOff(bool off);

    // How many writer threads it has.
    unsigned writers() const;

    // Queues `files` for the writers, in order.
    void hand(std::span<const std::shared_ptr<HandedFile>> files);
    // Waits until `file`, handed before, is done.
    void waitFor(HandedFile& file);

private:
    explicit WriterPool(unsigned threads);
    void work();

    struct State;
    std::unique_ptr<State> state_;
};

// Writes `file` on the calling thread: for writers, and for tests. A file
// behind a fence waits for it through `pool` (null: the fence is done).
void writeHandedFile(HandedFile& file, WriterPool* pool = nullptr);

} // namespace RipUtil
