#pragma once
// Session windows for window tests, their process exit recorded instead of made: the steps a
// fixture takes to open one and to end it, and LoggedInSession for a test that needs a session
// only logged in. A session still running at the end is quit and waited for, so that no
// engine outlives its test.

#include "core/engine/SessionControl.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "shared/HostInfo.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// A new window that begins a session with `login` and shows: its process exit goes to
// `exitCode`, and `boxes`, when given, answer its message boxes. What the session does next
// is the caller's to wait for.
inline std::unique_ptr<tandrel::SessionWindow>
openSessionWindow(const tandrel::ThostInfo& login, std::optional<int>& exitCode,
                  std::optional<tandrel::MessageBoxes> boxes = std::nullopt) {
    auto form = std::make_unique<tandrel::SessionWindow>();
    form->setProcessExit([&exitCode](int code) { exitCode = code; });
    if (boxes)
        form->setMessageBoxes(std::move(*boxes));
    form->beginSession(login, {});
    form->show();
    return form;
}

// loginFor(server) as a user who keeps passwords sends it.
inline tandrel::ThostInfo savingLoginFor(const FtpServer& server) {
    tandrel::ThostInfo h = loginFor(server);
    h.savePasswords = true;
    return h;
}

// The pane has reported the login and the engine is idle again (after the first listing).
inline bool loggedInAndIdle(tandrel::SessionWindow& form) {
    const auto loggedIn = [&] {
        return form.parts().messagePane->toPlainText().split('\n').contains("Login completed.");
    };
    return pumpUntil(loggedIn) && pumpUntil([&] { return form.engine()->idle(); });
}

// Quits the window's session if it still runs and waits up to `limit` for its exit.
inline void endSessionWindow(tandrel::SessionWindow* form, const std::optional<int>& exitCode,
                             std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    if (form && form->engine() && !form->engine()->ended()) {
        form->engine()->quit();
        pumpUntil([&] { return exitCode.has_value(); }, limit);
    }
}

class LoggedInSession {
public:
    explicit LoggedInSession(const FtpServer& server, std::string folder = "/")
        : form(openSessionWindow(loginFor(server, std::move(folder)), exitCode)) {}
    ~LoggedInSession() { endSessionWindow(form.get(), exitCode); }
    LoggedInSession(const LoggedInSession&) = delete;
    LoggedInSession& operator=(const LoggedInSession&) = delete;

    // Logged in, and done with what a session does first (the folder's listing).
    bool settled() {
        return pumpUntil([&] { return form->engine() && form->engine()->connected(); }) &&
               pumpUntil([&] { return form->engine()->idle(); });
    }

    std::optional<int> exitCode; // before the form: the form's exit writes it
    std::unique_ptr<tandrel::SessionWindow> form;
};

} // namespace testsupport
