#pragma once
// A local HTTPS update service for the launcher's update check (https_update_fixture.py),
// with certificate authorities made at test time by the openssl command.

#include "support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// A certificate authority of its own and a server certificate it signed for 127.0.0.1.
class TestAuthority {
public:
    explicit TestAuthority(const std::string& name);
    std::filesystem::path caFile() const { return dir_.path() / "ca.pem"; }
    std::filesystem::path serverCert() const { return dir_.path() / "server.pem"; }
    std::filesystem::path serverKey() const { return dir_.path() / "server.key"; }

private:
    TempDir dir_;
};

// An Ed25519 key pair made at test time, the kind that signs update archives.
class TestSigningKey {
public:
    TestSigningKey();
    // The public key as the launcher is given it (PEM).
    std::string publicKeyPem() const;
    // The detached signature of `content`: 64 raw bytes.
    std::string sign(const std::string& content) const;

private:
    TempDir dir_;
};

class UpdateServer {
public:
    // `hang`: the service answers this query (what=...) only after a minute.
    explicit UpdateServer(const TestAuthority& authority, const std::string& hang = "");
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    std::string address() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The answer to what=`what`, byte for byte.
    void setAnswer(const std::string& what, const std::string& body);
    // A file served as address() + "/" + name.
    void addFile(const std::string& name, const std::string& content);
    // The same, with its signature by `key` beside it as name + ".sig".
    void addSignedFile(const std::string& name, const std::string& content,
                       const TestSigningKey& key);
    void removeFile(const std::string& name);
    // The request paths so far, in order.
    std::vector<std::string> requests() const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace testsupport
