#pragma once
// A control connection with nobody watching, the way a worker of the transfer pool or a walk
// has one: its own login, a silent reporter, its own cancel token. Header-only: only engine
// tests include it.

#include "core/engine/ControlConnection.h"
#include "core/engine/FtpFs.h"
#include "core/engine/OpContext.h"
#include "core/engine/Reporter.h"
#include "shared/HostInfo.h"

#include <atomic>
#include <string>

namespace testsupport {

struct SilentSession {
    explicit SilentSession(tandrel::HostRecord& record) : host(record) {
        control.setReporter(&silent);
    }
    bool login() { return control.login(host, silent, quit); }
    tandrel::OpContext context() { return {fs, silent, cancel, host}; }
    // The same connection for the FTP operations themselves.
    tandrel::FtpContext ftpContext() { return {control, silent, cancel, host}; }
    // How many lines the operations "said" that start with `prefix`.
    int sent(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : silent.lines())
            n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    bool said(const std::string& prefix) const { return sent(prefix) > 0; }

    tandrel::HostRecord& host;
    tandrel::SilentReporter silent;
    tandrel::ControlConnection control;
    tandrel::FtpFs fs{control};
    std::atomic<bool> quit{false};
    std::atomic<bool> flag{false};
    tandrel::CancelToken cancel{flag};
};

} // namespace testsupport
