#pragma once
// The login sequence of a control connection: connection attempts, the greeting, AUTH TLS,
// USER and PASS, and what the session needs to know about the server afterwards.

#include "core/engine/ControlConnection.h"

namespace tandrel {

class ControlLogin {
public:
    explicit ControlLogin(ControlConnection& connection) : c_(connection) {}

    bool run(HostRecord& host, Reporter& report, const std::atomic<bool>& quit, LoginRecord record);

private:
    bool connectWithAttempts(HostRecord& host, Reporter& report, const std::atomic<bool>& quit,
                             bool counted);
    bool startTls(HostRecord& host, Reporter& report);
    void protectData(Reporter& report);
    bool logIn(HostRecord& host, Reporter& report, const std::atomic<bool>& quit, bool counted);
    void afterLogin(Reporter& report);
    // Asks FEAT and keeps what it says; traced, not shown.
    void readFeatures();
    void askForListingFacts();

    ControlConnection& c_;
};

} // namespace tandrel
