#pragma once
// For window tests that need a session only logged in: a session window begun on a server,
// its process exit recorded instead of made. A session still running when the object goes is
// quit and waited for, so that no engine outlives its test.

#include "core/engine/TFTPThread.h"
#include "core/window/TTandrelForm.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

class SessionWindow {
public:
    explicit SessionWindow(const FtpServer& server, std::string folder = "/") {
        form->setProcessExit([this](int code) { exitCode = code; });
        form->beginSession(loginFor(server, std::move(folder)), {});
        form->show();
    }
    ~SessionWindow() {
        if (form->engine() && !form->engine()->ended) {
            form->engine()->quitRequested = true;
            pumpUntil([&] { return exitCode.has_value(); }, std::chrono::seconds(15));
        }
    }
    SessionWindow(const SessionWindow&) = delete;
    SessionWindow& operator=(const SessionWindow&) = delete;

    // Logged in, and done with what a session does first (the folder's listing).
    bool settled() {
        return pumpUntil([&] { return form->engine() && form->engine()->connected; }) &&
               pumpUntil([&] { return form->engine()->command.isIdle(); });
    }

    std::unique_ptr<tandrel::TTandrelForm> form = std::make_unique<tandrel::TTandrelForm>();
    std::optional<int> exitCode;
};

} // namespace testsupport
