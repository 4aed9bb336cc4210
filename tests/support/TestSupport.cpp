/*
 * Gives tests a throwaway environment and ways to drive outside processes. Temporary folders and
 * environment overrides undo themselves on destruction, and TempRegistry points the registry
 * variable and the XDG folders at paths under its own folder. File and shell-command helpers sit
 * alongside a /proc sweep that kills processes whose environment carries a marker.
 */
#include "support/TestSupport.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tandrel-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder; throwing here means no TempDir
    // exists without its folder.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder already gone or not
    // removable is left as it is.
    fs::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)) {
    // Whether the variable was set at all is remembered, so the destructor can unset it rather
    // than leave it set to an empty string.
    if (const char* old = std::getenv(name_.c_str()))
        old_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

TempRegistry::TempRegistry() {
    env_.emplace_back("TANDREL_REGISTRY", file());
    env_.emplace_back("XDG_DATA_HOME", (dir_.path() / "data").string());
    env_.emplace_back("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    env_.emplace_back("XDG_CACHE_HOME", (dir_.path() / "cache").string());
}

TempRegistry::~TempRegistry() = default;

// The defaults are written first and `own` after, so a name in both ends with the value from
// `own`.
void TempRegistry::seed(std::initializer_list<IntSetting> own) const {
    platform::Registry reg(file());
    for (const auto& v : tandrel::kInitialIntegers)
        reg.writeInt(tandrel::kRootKey, v.name, v.value);
    for (const auto& v : own)
        reg.writeInt(tandrel::kRootKey, v.name, v.value);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& content) {
    // Missing folders are created; a bare file name has no parent and skips this step.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    // A failed write is not reported.
    std::ofstream(path, std::ios::binary) << content;
}

void textFilesOpenWith(const fs::path& program) {
    // Both variables must be set, as TempRegistry sets them.
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    writeFile(data / "applications" / "standin.desktop",
              "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" + program.string() +
                  " %f\nMimeType=text/plain;\n");
    // This makes the new desktop entry the default for text/plain, so opening a text file runs
    // `program` with the file as its %f argument.
    writeFile(config / "mimeapps.list", "[Default Applications]\ntext/plain=standin.desktop\n");
}

std::string randomBytes(std::size_t size, unsigned seed) {
    // The same seed always gives the same bytes; each char keeps the low 8 bits of one 32-bit
    // draw.
    std::mt19937 gen(seed);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen());
    return s;
}

std::string programPath(const std::string& name) {
    const char* dir = std::getenv("TANDREL_BIN_DIR");
    // TANDREL_BIN_DIR, when set, takes the place of the build folder's src.
    return std::string(dir ? dir : TANDREL_BINARY_DIR "/src") + "/" + name;
}

int runCommand(const std::string& cmd, std::string* out) {
    // popen runs the command through the shell and captures only stdout, which is why callers
    // append 2>&1.
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    std::array<char, 4096> buf{};
    size_t n;
    // Output is read to the end even when `out` is null, so the child never blocks on a full pipe
    // while pclose waits for it.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        if (out)
            out->append(buf.data(), n);
    int status = pclose(p);
    // A child killed by a signal also gives -1, the same as a popen failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<pid_t> processesMarkedWith(const std::string& marker) {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only entries named by digits alone are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // An environ that cannot be read, such as another user's or one whose process just ended,
        // reads as empty and matches nothing.
        std::ifstream env(entry.path() / "environ", std::ios::binary);
        std::stringstream text;
        text << env.rdbuf();
        if (text.str().find(marker) != std::string::npos)
            pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

MarkedProcesses::~MarkedProcesses() {
    // The first round sends SIGTERM and the second sends SIGKILL to whatever still carries the
    // marker, with half a second after each round. The test process itself is skipped, since it
    // may carry the marker too.
    for (int round = 0; round < 2; ++round) {
        for (pid_t pid : processesMarkedWith(marker_))
            if (pid != getpid())
                kill(pid, round == 0 ? SIGTERM : SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

} // namespace testsupport
