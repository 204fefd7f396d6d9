#include "files/UnfinishedNames.h"

#include "files/System.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace RipUtil::UnfinishedNames {

namespace {

// Temporary names live from their creation to their rename, one per file
// being written (and only where the system lacks unnamed files), so a few
// dozen cover every run of a process.
constexpr size_t slotCount = 64;
constexpr size_t longestName = 4096;

enum SlotState : int {
    freeSlot,
    // A thread is writing the name; the handler leaves it alone (the file
    // does not exist yet).
    filling,
    holding,
    // The handler is removing it: the process is ending.
    removing,
};

struct Slot {
    std::atomic<int> state{freeSlot};
    char name[longestName];
};

static_assert(std::atomic<int>::is_always_lock_free, "the interrupt handler needs lock-free slots");

std::array<Slot, slotCount> slots;

void removeHeld()
{
    for (Slot& slot : slots) {
        int expected = holding;
        if (slot.state.compare_exchange_strong(expected, removing)) {
            System::removeNow(slot.name);
        }
    }
}

} // namespace

int hold(const std::string& name)
{
    static std::once_flag installed;
    std::call_once(installed, [] { System::removeOnInterrupt(removeHeld); });
    if (name.size() >= longestName) {
        return -1;
    }
    for (size_t i = 0; i < slotCount; ++i) {
        Slot& slot = slots[i];
        int expected = freeSlot;
        if (slot.state.compare_exchange_strong(expected, filling)) {
            std::memcpy(slot.name, name.c_str(), name.size() + 1);
            slot.state.store(holding, std::memory_order_release);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void release(int slot)
{
    if (slot < 0) {
        return;
    }
    // Fails only while the handler removes the name, as the process ends.
    int expected = holding;
    slots[static_cast<size_t>(slot)].state.compare_exchange_strong(expected, freeSlot);
}

} // namespace RipUtil::UnfinishedNames
