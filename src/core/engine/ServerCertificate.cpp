#include "core/engine/ServerCertificate.h"

#include "core/engine/Reporter.h"
#include "shared/HostInfo.h"
#include "shared/Text.h"

namespace tandrel {

namespace {

bool sameFingerprint(const std::string& a, const std::string& b) {
    return !a.empty() && toUpperAscii(a) == toUpperAscii(b);
}

std::string changedText(const std::string& host, const std::string& stored,
                        const std::string& now) {
    return "The certificate of " + host +
           " has changed.\n\n"
           "SHA-256 fingerprint you trusted:\n" +
           fingerprintInLines(stored) +
           "\n\n"
           "SHA-256 fingerprint the server sent now:\n" +
           fingerprintInLines(now) +
           "\n\n"
           "The server's administrator may have replaced the certificate, but someone between "
           "you and the server may also be pretending to be it (an attack). The connection was "
           "closed before your user name and password were sent.\n\n"
           "If the administrator confirms the new fingerprint, open Tools > Connection "
           "Options..., press \"Forget\" beside the trusted certificate and reconnect: you will "
           "then be asked about the new certificate.";
}

CertificateQuestion questionFor(const ServerCertificate& cert, const std::string& host) {
    CertificateQuestion q;
    q.host = host;
    q.subject = cert.subject;
    q.issuer = cert.issuer;
    q.validFrom = cert.validFrom;
    q.validUntil = cert.validUntil;
    q.sha256 = cert.sha256;
    q.problem =
        cert.problem.empty() ? "it is not signed by an authority this system trusts" : cert.problem;
    return q;
}

} // namespace

std::string fingerprintInLines(std::string sha256) {
    // Sixteen pairs with their colons are 48 characters.
    if (sha256.size() > 48 && sha256[47] == ':')
        sha256.insert(48, "\n");
    return sha256;
}

// The system's word comes first: a server that moved from a self-signed certificate to one an
// authority signed would otherwise be refused as "changed" at every renewal. A fingerprint
// stored for the host is left as it is: should the server ever fall back to a certificate the
// system does not trust, it is still compared with the one the user trusted, and a different
// one is refused rather than merely asked about. For the same reason a stored fingerprint
// outranks one trusted for this session only.
CertificateVerdict judgeCertificate(const ServerCertificate& cert, const std::string& stored,
                                    const std::string& trustedOnce) {
    if (cert.systemTrusted)
        return CertificateVerdict::SystemTrusted;
    if (cert.sha256.empty())
        return CertificateVerdict::NoFingerprint;
    if (sameFingerprint(stored, cert.sha256))
        return CertificateVerdict::TrustedAlways;
    if (!stored.empty())
        return CertificateVerdict::Changed;
    if (sameFingerprint(trustedOnce, cert.sha256))
        return CertificateVerdict::TrustedOnce;
    return CertificateVerdict::Unknown;
}

bool acceptServerCertificate(const ServerCertificate& cert, HostRecord& host, Reporter& report) {
    const ThostInfo info = host.get();
    switch (judgeCertificate(cert, info.trustedCertificate, info.trustedOnceCertificate)) {
    case CertificateVerdict::SystemTrusted:
        report.message("Certificate verified: " + cert.subject, PaneColor::Green);
        return true;
    case CertificateVerdict::TrustedAlways:
        report.message("Certificate accepted: you trusted it always (" + cert.subject + ")",
                       PaneColor::Green);
        return true;
    case CertificateVerdict::TrustedOnce:
        report.message("Certificate accepted: you trusted it for this session (" + cert.subject +
                           ")",
                       PaneColor::Green);
        return true;
    case CertificateVerdict::Changed:
        report.message("The server's certificate has changed: possibly an attack. Connection "
                       "refused.",
                       PaneColor::Red);
        report.errorBox(changedText(info.host, info.trustedCertificate, cert.sha256));
        return false;
    case CertificateVerdict::NoFingerprint:
        report.message("The server's certificate could not be read. Connection refused.",
                       PaneColor::Red);
        report.errorBox("The certificate of " + info.host +
                        " could not be read, so it cannot be checked. The connection was closed "
                        "before your user name and password were sent.");
        return false;
    case CertificateVerdict::Unknown:
        break;
    }

    report.message("The server's certificate is not trusted: " +
                       questionFor(cert, info.host).problem,
                   PaneColor::Fuchsia);
    const std::optional<CertificateChoice> choice = report.ask(questionFor(cert, info.host));
    if (!choice) {
        // A worker of the pool or a walk: nobody to ask. Its error says why it failed.
        report.message("Nobody is there to decide about the server's certificate. Login "
                       "cancelled.",
                       PaneColor::Red);
        report.errorBox("The certificate of " + info.host +
                        " is not trusted, and it could not be shown to you. Connect in the "
                        "session window first and choose whether to trust it.");
        return false;
    }
    switch (*choice) {
    case CertificateChoice::TrustOnce:
        host.update([&](ThostInfo& h) { h.trustedOnceCertificate = cert.sha256; });
        report.message("Certificate trusted for this session.", PaneColor::Green);
        return true;
    case CertificateChoice::TrustAlways:
        host.update([&](ThostInfo& h) { h.trustedCertificate = cert.sha256; });
        saveTrustedCertificate(info.host, cert.sha256);
        report.message("Certificate trusted always; its fingerprint is stored for " + info.host +
                           ".",
                       PaneColor::Green);
        return true;
    case CertificateChoice::Cancel:
        break;
    }
    report.message("Certificate not trusted. Login cancelled.", PaneColor::Red);
    return false;
}

} // namespace tandrel
