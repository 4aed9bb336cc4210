/*
 * Creates, opens and removes a fixed-size POSIX shared-memory object for each process id, and
 * wraps its mapping in a move-only handle. create() and open() both map through mapBlock and then
 * close the descriptor, because the mapping stays valid without it. The handle keeps only the
 * mapped address and whether it made the name. release() runs from the destructor and from move
 * assignment: it unmaps, and the creator alone also unlinks the name.
 */
#include "platform/ipc/SharedBlock.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::ipc {

namespace {

void* mapBlock(int fd) {
    void* p = ::mmap(nullptr, SharedBlock::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : p;
}

} // namespace

std::string SharedBlock::nameFor(std::int64_t id) {
    return "/Tandrel-FXP" + std::to_string(id);
}

std::optional<SharedBlock> SharedBlock::create(std::int64_t id) {
    const std::string name = nameFor(id);
    // Ours from a run that crashed, or a leftover of an earlier copy: never reuse its content.
    ::shm_unlink(name.c_str());
    // O_EXCL makes creation fail, rather than attach, if another process made the name between the
    // unlink and here.
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    void* memory = nullptr;
    // A new object is zero bytes long, so it must be sized before it can be mapped; the descriptor
    // is closed whatever the outcome.
    if (::ftruncate(fd, static_cast<off_t>(kSize)) == 0)
        memory = mapBlock(fd);
    ::close(fd);
    if (!memory) {
        ::shm_unlink(name.c_str());
        return std::nullopt;
    }
    return SharedBlock(id, memory, true);
}

std::optional<SharedBlock> SharedBlock::open(std::int64_t id) {
    const std::string name = nameFor(id);
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    void* memory = nullptr;
    // Someone else's object of that name, or one of another size, is not a partner's block.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && st.st_size == static_cast<off_t>(kSize))
        memory = mapBlock(fd);
    ::close(fd);
    if (!memory)
        return std::nullopt;
    return SharedBlock(id, memory, false);
}

void SharedBlock::remove(std::int64_t id) {
    ::shm_unlink(nameFor(id).c_str());
}

bool SharedBlock::exists(std::int64_t id) {
    const int fd = ::shm_open(nameFor(id).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

SharedBlock::SharedBlock(std::int64_t id, void* memory, bool owner)
    : id_(id), memory_(static_cast<char*>(memory)), owner_(owner) {}

SharedBlock::SharedBlock(SharedBlock&& other) noexcept
    : id_(other.id_), memory_(std::exchange(other.memory_, nullptr)),
      owner_(std::exchange(other.owner_, false)) {}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
    if (this != &other) {
        release();
        id_ = other.id_;
        memory_ = std::exchange(other.memory_, nullptr);
        owner_ = std::exchange(other.owner_, false);
    }
    return *this;
}

SharedBlock::~SharedBlock() {
    release();
}

void SharedBlock::release() {
    if (memory_)
        ::munmap(memory_, kSize);
    memory_ = nullptr;
    if (owner_)
        remove(id_);
    owner_ = false;
}

bool SharedBlock::write(const std::string& text) {
    if (!memory_)
        return false;
    const std::size_t n = text.size() < kMaxText ? text.size() : kMaxText;
    std::memcpy(memory_, text.data(), n);
    // With a 12000-byte text, n is 9999 and the NUL lands at offset 9999, the block's last byte,
    // so write returns false.
    memory_[n] = '\0';
    return n == text.size();
}

std::string SharedBlock::read() const {
    if (!memory_)
        return {};
    return std::string(memory_, ::strnlen(memory_, kSize));
}

} // namespace platform::ipc
