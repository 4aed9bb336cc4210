#pragma once
// A named block of shared memory that two session processes pass a short text through during
// a server-to-server copy. It is a POSIX shared-memory object of a fixed size, closed to other
// users, named after the process that creates it. The creator removes the name when the block
// is released; a name left behind by a process that crashed is removed before a new block of
// that name is made, so a stale block is never read as a fresh one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::ipc {

class SharedBlock {
public:
    static constexpr std::size_t kSize = 10000;
    // The longest text a block holds: one byte stays for the terminating NUL.
    static constexpr std::size_t kMaxText = kSize - 1;

    // "/Tandrel-FXP" + the decimal id.
    static std::string nameFor(std::int64_t id);
    // Makes the block of `id` anew (a stale one of that name is removed first). Nullopt when
    // the system refuses.
    static std::optional<SharedBlock> create(std::int64_t id);
    // Opens the existing block of `id` (made by another process of this user); nullopt when it
    // does not exist, has the wrong size or belongs to someone else.
    static std::optional<SharedBlock> open(std::int64_t id);
    // Removes the name of the block of `id`, if any (a partner that died cannot do it).
    static void remove(std::int64_t id);
    static bool exists(std::int64_t id);

    SharedBlock(SharedBlock&& other) noexcept;
    SharedBlock& operator=(SharedBlock&& other) noexcept;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    // Unmaps; the creator also removes the name.
    ~SharedBlock();

    // Writes at most kMaxText bytes of `text` and the NUL; true when nothing was cut off.
    bool write(const std::string& text);
    // The text up to the first NUL, never past the end of the block.
    std::string read() const;
    std::int64_t id() const { return id_; }

private:
    SharedBlock(std::int64_t id, void* memory, bool owner);
    void release();

    std::int64_t id_ = 0;
    char* memory_ = nullptr;
    bool owner_ = false;
};

} // namespace platform::ipc
