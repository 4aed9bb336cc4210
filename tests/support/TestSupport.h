#pragma once
// Small fixtures shared by the tests.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Sets an environment variable, or with std::nullopt removes it, for the lifetime of the
// object; then puts back what was there before.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// An integer setting a test wants at a value of its own.
struct IntSetting {
    std::string_view name;
    std::int32_t value;
};

// Points TANDREL_REGISTRY and the XDG data, config and cache folders at private temporary
// folders for the lifetime of the object, so tests never touch the user's settings or desktop
// files and never see each other's.
class TempRegistry {
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;
    std::string file() const { return (dir_.path() / "registry.sqlite").string(); }
    const std::filesystem::path& dir() const { return dir_.path(); }

    // Writes the integers the programs read without checking, at a new user's values, as the
    // installer would; then `own` over them. Sessions want a short connection_timeout so that
    // a failing test does not sit out the default; each test says so itself.
    void seed(std::initializer_list<IntSetting> own = {}) const;

private:
    TempDir dir_;
    std::list<ScopedEnv> env_;
};

// Whole files, and reproducible random content.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content); // makes folders
std::string randomBytes(std::size_t size, unsigned seed);

// The desktop of the XDG folders in the environment (a TempRegistry's) opens text files with
// `program`, through a desktop entry of its own and the user's default for text/plain.
void textFilesOpenWith(const std::filesystem::path& program);

// Where the build put a program ("tandrel-setup", ...).
std::string programPath(const std::string& name);

// Runs a command line through /bin/sh; returns the exit code and fills `out` with stdout.
int runCommand(const std::string& cmd, std::string* out = nullptr);

// Every process whose environment holds `marker` ("NAME=value"): programs a test started and
// those they started in turn, which may have detached and so are no children of the test.
std::vector<pid_t> processesMarkedWith(const std::string& marker);

// Ends every process but this one marked with `marker` when it goes: asked first, then killed.
class MarkedProcesses {
public:
    explicit MarkedProcesses(std::string marker) : marker_(std::move(marker)) {}
    ~MarkedProcesses();
    MarkedProcesses(const MarkedProcesses&) = delete;
    MarkedProcesses& operator=(const MarkedProcesses&) = delete;

private:
    std::string marker_;
};

// Looks at `done` every 100 ms until it holds (true) or `limit` has passed (false): for what
// other processes do, where no event loop of this one needs to turn.
template <class F> bool eventually(F done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace testsupport
