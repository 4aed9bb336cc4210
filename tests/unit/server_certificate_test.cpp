// Whether a session goes on with a server's certificate: the verdict for each combination of
// what the system and the user trust, and what a connection nobody can ask for does.
#include "core/engine/Reporter.h"
#include "core/engine/ServerCertificate.h"
#include "platform/registry/Registry.h"
#include "shared/HostInfo.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tandrel;

namespace {

// These are two distinct fingerprints in colon-separated upper-case hex; they differ in the first
// and last byte.
const std::string kA = "AA:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:"
                       "88:99:AA:BB:CC:DD:EE:01";
const std::string kB = "BB:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:"
                       "88:99:AA:BB:CC:DD:EE:02";

// Lower-cases ASCII letters only, leaving digits and colons as they are.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

TEST(CertificateVerdict, EachCombinationOfTrust) {
    using V = CertificateVerdict;
    struct Row {
        bool system;
        std::string sha, stored, once;
        V verdict;
        const char* why;
    };
    const Row rows[] = {
        {false, kA, "", "", V::Unknown, "never seen"},
        {false, kA, kA, "", V::TrustedAlways, "stored"},
        {false, kA, lower(kA), "", V::TrustedAlways, "a hand-edited record in lower case"},
        {false, kA, "", kA, V::TrustedOnce, "trusted for this session"},
        {false, kA, "", kB, V::Unknown, "another certificate was trusted once"},
        {false, kA, kB, "", V::Changed, "another fingerprint stored"},
        {false, kA, kB, kA, V::Changed, "stored outranks trusted once"},
        {true, kA, "", "", V::SystemTrusted, "an authority vouches"},
        {true, kA, kB, "", V::SystemTrusted, "the system's word outranks an old fingerprint"},
        {false, "", "", "", V::NoFingerprint, "nothing to compare, and empty never matches"},
        {false, "", kA, kA, V::NoFingerprint, "nothing to compare with what is stored"},
    };
    // The rows fix the ranking. An empty fingerprint is decided first. System trust comes next,
    // even over a stored mismatch. Then a stored fingerprint, compared without regard to case,
    // gives TrustedAlways or Changed before the trusted-once value is looked at. Trusted-once
    // counts only when it matches.
    for (const Row& r : rows) {
        ServerCertificate cert;
        cert.systemTrusted = r.system;
        cert.sha256 = r.sha;
        EXPECT_EQ(judgeCertificate(cert, r.stored, r.once), r.verdict) << r.why;
    }
}

// Subject equals issuer, and systemTrusted is left as default-built.
ServerCertificate selfSigned(const std::string& sha) {
    ServerCertificate cert;
    cert.subject = "CN=127.0.0.1";
    cert.issuer = "CN=127.0.0.1";
    cert.sha256 = sha;
    cert.problem = "self-signed certificate";
    return cert;
}

// A worker of the pool or a walk has nobody to ask: only what was trusted before lets it in,
// and its errors say why it stopped.
TEST(AcceptCertificate, NobodyToAskMeansCancelUnlessTrustedBefore) {
    testsupport::TempRegistry tree;
    ThostInfo info;
    info.host = "127.0.0.1";
    // HostRecord wraps the host info; update() changes it through a lambda, and get() reads it.
    HostRecord host(info);
    SilentReporter quiet;
    EXPECT_FALSE(acceptServerCertificate(selfSigned(kA), host, quiet));
    ASSERT_EQ(quiet.errors().size(), 1u);
    EXPECT_NE(quiet.errors()[0].find("not trusted"), std::string::npos) << quiet.errors()[0];
    // Refusing records no trust of either kind.
    EXPECT_TRUE(host.get().trustedOnceCertificate.empty());
    EXPECT_TRUE(host.get().trustedCertificate.empty());

    host.update([](ThostInfo& h) { h.trustedOnceCertificate = kA; });
    EXPECT_TRUE(acceptServerCertificate(selfSigned(kA), host, quiet));
    host.update([](ThostInfo& h) {
        h.trustedOnceCertificate.clear();
        h.trustedCertificate = kA;
    });
    EXPECT_TRUE(acceptServerCertificate(selfSigned(kA), host, quiet));
    // Both accepted calls added no error; the count is still the refusal's one.
    EXPECT_EQ(quiet.errors().size(), 1u);

    // A changed certificate is refused with both fingerprints named.
    EXPECT_FALSE(acceptServerCertificate(selfSigned(kB), host, quiet));
    ASSERT_EQ(quiet.errors().size(), 2u);
    std::string changed = quiet.errors()[1];
    // Line breaks are removed so a fingerprint the message splits over lines still matches as a
    // whole.
    std::erase(changed, '\n');
    EXPECT_NE(changed.find("has changed"), std::string::npos) << changed;
    EXPECT_NE(changed.find(kA), std::string::npos);
    EXPECT_NE(changed.find(kB), std::string::npos);
    EXPECT_EQ(host.get().trustedCertificate, kA) << "a refusal changes nothing";
}

TEST(TrustedCertificateStore, SavedReadAtTheNextSessionAndForgotten) {
    testsupport::TempRegistry tree;
    ThostInfo first;
    first.host = "ftp.example.org";
    // With nothing stored for the host, no trusted certificate is read.
    getHostInfoFromReg(first);
    EXPECT_TRUE(first.trustedCertificate.empty());

    EXPECT_TRUE(saveTrustedCertificate("ftp.example.org", kA));
    ThostInfo next;
    next.host = "ftp.example.org";
    next.trustedOnceCertificate = kB; // memory only: whatever it holds is not stored
    getHostInfoFromReg(next);
    EXPECT_EQ(next.trustedCertificate, kA);
    EXPECT_EQ(platform::Registry().readString(hostKey("ftp.example.org"), "TrustedCertificate"),
              kA);
    // No stored value holds kB, so the trusted-once fingerprint never reaches the tree.
    for (const auto& name : platform::Registry().valueNames(hostKey("ftp.example.org")))
        EXPECT_NE(platform::Registry().readString(hostKey("ftp.example.org"), name), kB) << name;

    // Saving an empty fingerprint removes the value rather than storing "".
    EXPECT_TRUE(saveTrustedCertificate("ftp.example.org", ""));
    EXPECT_FALSE(
        platform::Registry().valueExists(hostKey("ftp.example.org"), "TrustedCertificate"));
    EXPECT_EQ(readTrustedCertificate("ftp.example.org"), "");
}

} // namespace
