#include "support/TestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tandrel-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

TempRegistry::TempRegistry() {
    if (const char* old = std::getenv("TANDREL_REGISTRY")) {
        hadRegistry_ = true;
        oldRegistry_ = old;
    }
    setenv("TANDREL_REGISTRY", file().c_str(), 1);
}

TempRegistry::~TempRegistry() {
    if (hadRegistry_)
        setenv("TANDREL_REGISTRY", oldRegistry_.c_str(), 1);
    else
        unsetenv("TANDREL_REGISTRY");
}

std::string programPath(const std::string& name) {
    const char* dir = std::getenv("TANDREL_BIN_DIR");
    return std::string(dir ? dir : TANDREL_BINARY_DIR "/src") + "/" + name;
}

int runCommand(const std::string& cmd, std::string* out) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        if (out)
            out->append(buf.data(), n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
