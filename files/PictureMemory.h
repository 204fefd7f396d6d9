#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace RipUtil {

// The memory the pictures of a run's inputs may take together, shared by the
// inputs extracted at the same time: a small damaged file can state a picture
// of two gigabytes, and several of them on as many threads would take more
// memory than the machine has. An object takes its pictures' share before it
// makes them and gives it back when it is done; one that does not fit beside
// what the others hold waits for them (in the order the shares were asked
// for, so a large one is not passed over for ever), and runs alone at worst.
class PictureMemory {
public:
    // The limit when the command line names none: 4 GiB, what the largest
    // picture a file can state (2^31 - 1 cells) takes as an animation's GIF
    // (the picture and the last frame's copy), so every input that can be
    // extracted at all still is, alone if need be.
    static constexpr uint64_t defaultLimit = uint64_t{4} << 30;
    static constexpr std::string_view defaultLimitText = "4G";

    // `limitText` is the limit as the user wrote it, for the message that refuses.
    PictureMemory(uint64_t limitBytes, std::string limitText);
    PictureMemory(const PictureMemory&) = delete;
    PictureMemory& operator=(const PictureMemory&) = delete;

    // Memory held for one object's pictures, given back at its end.
    class Share {
    public:
        Share() = default;
        ~Share();
        Share(Share&& other) noexcept;
        Share& operator=(Share&&) = delete;
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

    private:
        friend class PictureMemory;
        Share(PictureMemory* memory, uint64_t bytes) : memory_(memory), bytes_(bytes) {}
        PictureMemory* memory_ = nullptr;
        uint64_t bytes_ = 0;
    };

    // Waits until `bytes` fit beside the shares others hold, after those asked
    // for before. Throws DefaultException (kind memoryLimit) when they alone
    // pass the limit: "the pictures of WHAT need SIZE of memory, more than
    // the limit of LIMIT; raise it with --max-memory", SIZE in whole MiB
    // rounded up ("2048M"). A thread may hold one share at a time.
    Share take(uint64_t bytes, const std::string& what);

    // Bytes held now, by every input.
    uint64_t held() const;
    // Shares asked for and not yet handed out.
    uint64_t waiting() const;

private:
    void giveBack(uint64_t bytes);

    const uint64_t limit_;
    const std::string limitText_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t used_ = 0;
    // Shares are handed out in the order of their tickets.
    uint64_t nextTicket_ = 0;
    uint64_t serving_ = 0;
};

} // namespace RipUtil
