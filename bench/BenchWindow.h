#pragma once
// A session window in a benchmark: opened offscreen on a test server, and waited on as the
// window itself waits for its engine.

#include "core/window/SessionWindow.h"
#include "shared/HostInfo.h"
#include "support/FtpServers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <string>

namespace benchpump {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Handles each event as it arrives (what the engine tells the window), with a short timer
// bounding each wait for what wakes nobody. A fixed sleep here would charge every message the
// engine waits on up to a sleep.
template <class F> bool pumpUntil(F done, double limitSeconds) {
    const auto start = Clock::now();
    QTimer step;
    step.setSingleShot(true);
    while (!done()) {
        if (since(start) > limitSeconds)
            return false;
        step.start(5);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Starts the window's session on `server` in passive mode, opening `folder` first.
inline void openSession(tandrel::SessionWindow& form, const testsupport::FtpServer& server,
                        const std::string& folder) {
    form.setProcessExit([](int) {});
    tandrel::ThostInfo h;
    h.host = server.host();
    h.port = server.port();
    h.username = server.user();
    h.password = server.password();
    h.initialDir = folder;
    h.passive = 1;
    form.beginSession(h, {});
    form.resize(1000, 700);
    form.show();
}

} // namespace benchpump
