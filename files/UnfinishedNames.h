#pragma once

#include <string>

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

} // namespace RipUtil::UnfinishedNames
