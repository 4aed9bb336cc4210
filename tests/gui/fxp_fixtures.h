#pragma once
// For the tests of sessions talking to each other: a private runtime folder, and a real
// session program started on a server, its process id being its session id.
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Scramble.h"
#include "support/FtpServers.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>

namespace fxptest {

// Sockets of the tests' sessions go to a folder of their own, not the user's.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old;
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", dir_.str().c_str(), 1);
    }
    ~PrivateRuntimeDir() {
        if (old_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    }
    std::filesystem::path sessions() const { return dir_.path() / "tandrel-1.2"; }

private:
    testsupport::TempDir dir_;
    std::string old_;
};

// tandrel-core started by a hand-over for `server`, in `folder`; killed when it goes.
class CoreProcess {
public:
    CoreProcess(const testsupport::TempRegistry& temp, const testsupport::FtpServer& server,
                const std::string& folder, const std::string& outFile) {
        {
            temp.seed({{"connection_timeout", 5}});
            platform::Registry reg(temp.file());
            using tandrel::kConnectKey;
            using tandrel::scrambleText;
            reg.writeString(kConnectKey, "Host", scrambleText(server.host()));
            reg.writeString(kConnectKey, "Port", scrambleText(std::to_string(server.port())));
            reg.writeString(kConnectKey, "Username", scrambleText(server.user()));
            reg.writeString(kConnectKey, "Password", scrambleText(server.password()));
            reg.writeString(kConnectKey, "InitialDir", scrambleText(folder));
        }
        const std::string pidFile = outFile + ".pid";
        testsupport::runCommand("QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 " +
                                testsupport::programPath("tandrel-core") + " START >" + outFile +
                                " 2>&1 & echo $! >" + pidFile);
        std::ifstream(pidFile) >> pid_;
    }
    ~CoreProcess() { kill(); }
    pid_t pid() const { return pid_; }
    void kill() {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

} // namespace fxptest
