#pragma once
// A session engine on a recording window, logged in to a test server in passive mode (plain
// FTP unless TLS is asked for): what the transfer benchmarks drive. Each benchmark adds its own way of timing a command.

#include "core/engine/SessionEngine.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/RecordingWindowPort.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

// A fresh work folder under /tmp with a settings tree of its own (the initial integers, no
// keep-alive during a run); empty when the folder cannot be made.
inline std::filesystem::path makeBenchWork() {
    char tmpl[] = "/tmp/tandrel-bench-XXXXXX";
    if (!mkdtemp(tmpl))
        return {};
    const std::filesystem::path work = tmpl;
    setenv("TANDREL_REGISTRY", (work / "registry.sqlite").c_str(), 1);
    platform::Registry reg;
    for (const auto& v : tandrel::kInitialIntegers)
        reg.writeInt(tandrel::kRootKey, v.name, v.value);
    reg.writeInt(tandrel::kRootKey, "NoopInterval", 3600);
    return work;
}

class BenchSession {
public:
    explicit BenchSession(const testsupport::FtpServer& server, bool tls = false) {
        tandrel::ThostInfo h;
        h.host = server.host();
        h.port = server.port();
        h.username = server.user();
        h.password = server.password();
        h.initialDir = "";
        h.passive = 1;
        h.encryption = tls ? tandrel::Encryption::Required : tandrel::Encryption::Off;
        h.trustedCertificate = server.certificateSha256();
        record_.set(h);
        engine_ = std::make_unique<tandrel::SessionEngine>(window_, record_);
        engine_->start();
        window_.waitFor([&] { return engine_->ended || !engine_->busy(); },
                        std::chrono::seconds(60));
    }
    ~BenchSession() {
        engine_->quitRequested = true;
        engine_->join();
    }
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

protected:
    testsupport::RecordingWindowPort window_;
    tandrel::HostRecord record_;
    std::unique_ptr<tandrel::SessionEngine> engine_;
};
