#pragma once
// A server's certificate as the session shows and judges it: what the TLS layer read from the
// handshake, and whether the session goes on with it.

#include <string>

namespace tandrel {

class HostRecord;
class Reporter;

struct ServerCertificate {
    std::string subject;    // one line, "CN=ftp.example.org, O=Example"
    std::string issuer;     // the same form
    std::string validFrom;  // "2026-01-01 00:00:00 UTC"
    std::string validUntil;
    std::string sha256;     // of the DER form, upper-case hex pairs joined by ":"
    // The chain verified against the system's trust store and the name matches the host.
    bool systemTrusted = false;
    // Why it is not trusted (the TLS library's verify text); empty when trusted.
    std::string problem;
};

// Called right after the TLS handshake of a control connection (the session's and each pool
// worker's). True: the login goes on. False: the caller closes the connection and the login
// fails; the reason is already reported. May ask the user (trust once, trust always, cancel)
// and store the answer in `host`.
bool acceptServerCertificate(const ServerCertificate& cert, HostRecord& host, Reporter& report);

// The fingerprint as two lines of sixteen pairs: a window or a message box would otherwise break
// its 95 characters wherever it likes, and two fingerprints broken alike are easier to compare.
std::string fingerprintInLines(std::string sha256);

// What acceptServerCertificate makes of a certificate before anyone is asked.
enum class CertificateVerdict {
    SystemTrusted, // the system's authorities vouch for it
    TrustedAlways, // its fingerprint is the one stored with the host
    TrustedOnce,   // trusted earlier in this session
    Changed,       // another fingerprint is stored with the host: refused
    NoFingerprint, // the TLS layer read none, so nothing can be compared: refused
    Unknown,       // the user decides
};
// `stored` and `trustedOnce` are the host's fingerprints (empty when none); fingerprints are
// compared ignoring case, since a record may have been edited by hand.
CertificateVerdict judgeCertificate(const ServerCertificate& cert, const std::string& stored,
                                    const std::string& trustedOnce);

} // namespace tandrel
