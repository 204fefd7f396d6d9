#include "files/UnfinishedNames.h"

#include "files/FilePath.h"
#include "files/System.h"

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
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

std::atomic<bool> interruptCame{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the interrupt handler needs a lock-free flag");

constexpr std::string_view prefix = ".tarnex-";
constexpr char digits[] = "0123456789abcdefghijklmnopqrstuv";
constexpr int processDigits = 7;
constexpr int drawDigits = 5;

void removeHeld()
{
    // First, so that threads still running create no new name meanwhile.
    interruptCame.store(true);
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
    if (interruptCame.load()) {
        return interruptedSlot;
    }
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

bool interrupted()
{
    return interruptCame.load();
}

std::string temporaryNameOf(uint64_t process, uint64_t draw)
{
    std::string name(prefix);
    for (int i = processDigits - 1; i >= 0; --i) {
        name += digits[process >> (5 * i) & 31];
    }
    for (int i = 0; i < drawDigits; ++i) {
        name += digits[draw >> (5 * i) & 31];
    }
    return name;
}

std::optional<uint64_t> temporaryNameOwner(std::string_view name)
{
    if (name.size() != prefix.size() + processDigits + drawDigits || !name.starts_with(prefix)) {
        return std::nullopt;
    }
    uint64_t process = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char* digit = std::strchr(digits, name[i]);
        if (name[i] == '\0' || digit == nullptr) {
            return std::nullopt;
        }
        if (i < prefix.size() + processDigits) {
            process = process << 5 | static_cast<uint64_t>(digit - digits);
        }
    }
    return process;
}

std::vector<std::string> removeAbandoned(const std::string& folder)
{
    std::vector<std::string> removed;
    std::error_code failed;
    std::filesystem::directory_iterator entries(filePath(folder.empty() ? "." : folder), failed);
    const std::filesystem::directory_iterator end;
    for (; !failed && entries != end; entries.increment(failed)) {
        const std::string fileName = pathText(entries->path().filename());
        const std::optional<uint64_t> owner = temporaryNameOwner(fileName);
        if (!owner || *owner == System::processId() || System::processRunning(*owner)) {
            continue;
        }
        const std::string path = folder.empty() ? fileName : folder + "/" + fileName;
        const std::optional<System::FileStatus> status = System::statusOf(path, System::Links::own);
        if (status && status->kind == System::FileKind::regular) {
            System::remove(path);
            if (!System::statusOf(path, System::Links::own)) {
                removed.push_back(path);
            }
        }
    }
    return removed;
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
