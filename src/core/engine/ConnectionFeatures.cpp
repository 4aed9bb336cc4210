/*
 * Holds one connection's server features and refusals as engine-thread state, and after each
 * change rebuilds a text summary through publish(). reset() clears the capabilities and every
 * learned refusal for a new connection; the setters and the two refusal calls each change one fact
 * and republish. Only the summary string sits behind the mutex, so text() may be read from other
 * threads.
 */
#include "core/engine/ConnectionFeatures.h"

#include "shared/Trace.h"

namespace tandrel {

void ConnectionFeatures::reset(bool peerIsIpv6) {
    connected_ = true;
    peerIsIpv6_ = peerIsIpv6;
    caps_ = {};
    mlsdRefused_ = epsvRefused_ = utf8Names_ = false;
    publish();
}

void ConnectionFeatures::setServer(ServerCapabilities caps) {
    caps_ = std::move(caps);
    debugTrace("Server features: " + caps_.describe());
    for (const auto& f : caps_.features)
        debugTrace("FEAT: " + f);
    publish();
}

void ConnectionFeatures::setUtf8Names() {
    utf8Names_ = true;
    publish();
}

void ConnectionFeatures::mlsdWasRefused() {
    debugTrace("MLSD refused; listing with LIST for the rest of the session");
    mlsdRefused_ = true;
    publish();
}

void ConnectionFeatures::epsvWasRefused() {
    debugTrace("EPSV refused; using PASV for the rest of the session");
    epsvRefused_ = true;
    publish();
}

void ConnectionFeatures::publish() {
    std::string text;
    // Before the first reset() connected_ is false, so the summary stays empty.
    if (connected_) {
        text = "Server features: " + caps_.describe() + "\n";
        text += std::string("Folder listings: ") + (useMlsd() ? "MLSD" : "LIST") +
                (caps_.mlsd && mlsdRefused_ ? " (MLSD refused)" : "") + "\n";
        text += std::string("Passive connections: ") + (useEpsv() ? "EPSV, then PASV" : "PASV") +
                (epsvRefused_ ? " (EPSV refused)" : "") + "\n";
        text += std::string("Active connections: ") + (useEprt() ? "EPRT" : "PORT") + "\n";
        text += std::string("File names: ") + (utf8Names_ ? "UTF-8" : "as the server sends them") +
                "\n";
        text += std::string("Address family: ") + (peerIsIpv6_ ? "IPv6" : "IPv4") + "\n";
        // Asked on each rebuild, so this line shows the TLS state at the last change.
        text += "Encryption: " + encryption_();
    }
    std::lock_guard lock(shownMutex_);
    shown_ = std::move(text);
}

std::string ConnectionFeatures::text() const {
    std::lock_guard lock(shownMutex_);
    return shown_;
}

} // namespace tandrel
