#pragma once
// For window tests: keeps the event loop turning until a condition holds, as a user's
// session would while waiting for the engine.

#include <QCoreApplication>
#include <QThread>
#include <chrono>

namespace testsupport {

template <class F>
bool pumpUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

} // namespace testsupport
