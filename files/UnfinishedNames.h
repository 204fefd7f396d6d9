#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RipUtil::UnfinishedNames {

// The temporary names of files being written, for the interrupt handler to
// remove before the process ends, from every run of the process: a fixed
// table, filled before each file is created, since the handler may neither
// allocate nor lock. Safe from any thread.

// Holds `name` for removal on interrupt (installing the handler the first
// time). The slot to release once the name is gone or renamed; -1 when the
// table is full or the name too long, and the name is then not removed.
int hold(const std::string& name);

// Lets go of a slot from hold (-1: nothing).
void release(int slot);

// What hold returns once the process is being interrupted: no file may be
// created under a temporary name any more.
constexpr int interruptedSlot = -2;

// True once an interrupt has come and the process is ending.
bool interrupted();

// A temporary file name (no folder): ".tarnex-" and twelve characters, the
// first seven naming the process `process`, the last five drawn from `draw`.
// As short whatever the output's name, so a name near the system's limit
// still gets one.
std::string temporaryNameOf(uint64_t process, uint64_t draw);

// The process a name made by temporaryNameOf belongs to; nothing for any
// other name.
std::optional<uint64_t> temporaryNameOwner(std::string_view name);

// Removes the temporary names in `folder` (empty: the current folder) that
// processes no longer running left behind (killed, or interrupted while
// another thread was creating one): regular files only. Returns the paths
// removed. The names of runs still going are left alone.
std::vector<std::string> removeAbandoned(const std::string& folder);

} // namespace RipUtil::UnfinishedNames
