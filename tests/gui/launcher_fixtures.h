#pragma once
// What the launcher's window tests share: a prepared settings tree whose installation folder
// holds a stand-in session program that notes each start, a private runtime folder, and hooks
// that record message boxes and program ends instead of blocking or exiting.

#include "launcher/Hooks.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Scramble.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace launchertest {

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Lets queued work (a stand-in session that would start, a socket that would answer) happen.
inline void settle(int ms = 300) {
    waitUntil([] { return false; }, ms);
}

class LauncherEnv {
public:
    LauncherEnv() {
        const std::string setup = testsupport::programPath("tandrel-setup") +
                                  " --quiet --no-desktop --install-dir '" + bin_.str() + "'";
        if (testsupport::runCommand(setup) != 0)
            throw std::runtime_error("tandrel-setup failed");
        const std::string core = bin_.str() + "/tandrel-core";
        std::ofstream(core) << "#!/bin/sh\necho \"$*\" >> '" << startLog() << "'\n";
        std::filesystem::permissions(core, std::filesystem::perms::owner_all);
        std::filesystem::create_directory(runtime_.path() / "tandrel-1.2");
    }

    // XDG_RUNTIME_DIR for a launcher process, and the folder an in-process one uses.
    std::string runtimeDir() const { return runtime_.str(); }
    QString consoleFolder() const {
        return QString::fromStdString(runtime_.str() + "/tandrel-1.2");
    }
    std::string binDir() const { return bin_.str(); }
    std::string startLog() const { return bin_.str() + "/starts.log"; }

    // The argument lines the stand-in session program was started with.
    std::vector<std::string> coreStarts() const {
        std::ifstream in(startLog());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    platform::Registry& reg() { return reg_; }
    std::string handOver(const char* name) { return reg_.readString(tandrel::kConnectKey, name); }
    std::string plainHandOver(const char* name) { return tandrel::unscrambleText(handOver(name)); }

    // A host record as the session program writes one (the texts scrambled).
    void addHost(const std::string& host, const std::string& port, const std::string& user,
                 const std::string& password, const std::string& folder) {
        const std::string key = std::string(tandrel::kConnectKey) + "\\" + host;
        reg_.writeString(key, "port", tandrel::scrambleText(port));
        reg_.writeString(key, "username", tandrel::scrambleText(user));
        reg_.writeString(key, "password", tandrel::scrambleText(password));
        reg_.writeString(key, "initialDir", tandrel::scrambleText(folder));
    }
    void addAccount(const std::string& host, int n, const std::string& user,
                    const std::string& password) {
        const std::string key =
            std::string(tandrel::kConnectKey) + "\\" + host + "\\|" + std::to_string(n) + "|";
        reg_.writeString(key, "username", tandrel::scrambleText(user));
        reg_.writeString(key, "password", tandrel::scrambleText(password));
    }

    // A site link file: host, port, user, password and folder, one scrambled line each.
    std::string writeLinkFile(const std::string& name, const std::vector<std::string>& lines) {
        const std::string path = bin_.str() + "/" + name;
        std::ofstream out(path);
        for (const auto& line : lines)
            out << tandrel::scrambleText(line) << "\r\n";
        return path;
    }

private:
    testsupport::TempRegistry tree_;
    testsupport::TempDir bin_;
    testsupport::TempDir runtime_;
    platform::Registry reg_;
};

struct Recorder {
    std::vector<QString> errors;
    std::vector<QString> infos;
    int ends = 0;
    tandrel::launcher::ScopedHooks hooks{{
        [this](QWidget*, const QString& text) { errors.push_back(text); },
        [this](QWidget*, const QString& text) { infos.push_back(text); },
        [this] { ++ends; },
    }};
};

} // namespace launchertest
