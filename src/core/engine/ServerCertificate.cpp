#include "core/engine/ServerCertificate.h"

#include "shared/HostInfo.h"

namespace tandrel {

// For now: what the system trusts, or what the user trusted before.
bool acceptServerCertificate(const ServerCertificate& cert, HostRecord& host, Reporter&) {
    if (cert.systemTrusted)
        return true;
    const ThostInfo info = host.get();
    return !cert.sha256.empty() &&
           (cert.sha256 == info.trustedCertificate || cert.sha256 == info.trustedOnceCertificate);
}

} // namespace tandrel
