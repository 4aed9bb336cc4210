#pragma once
// Small fixtures shared by the tests.

#include <filesystem>
#include <string>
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

private:
    TempDir dir_;
    struct Saved {
        const char* name;
        std::string value;
        bool had = false;
    };
    std::vector<Saved> saved_;
};

// Whole files, and reproducible random content.
std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content); // makes folders
std::string randomBytes(std::size_t size, unsigned seed);

// Where the build put a program ("tandrel-setup", ...).
std::string programPath(const std::string& name);

// Runs a command line through /bin/sh; returns the exit code and fills `out` with stdout.
int runCommand(const std::string& cmd, std::string* out = nullptr);

} // namespace testsupport
