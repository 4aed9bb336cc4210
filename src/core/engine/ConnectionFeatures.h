#pragma once
// What the server of one control connection offers (FEAT) and which of the modern commands
// the connection therefore uses. Each choice is offered by FEAT and dropped for the rest of
// the connection when the server refuses it once, so a server that announces more than it
// does costs one refused command, not one per listing or transfer.

#include "core/engine/ServerCapabilities.h"

#include <functional>
#include <mutex>
#include <string>

namespace tandrel {

class ConnectionFeatures {
public:
    // The "Encryption: " line of text(), asked whenever the text is rebuilt.
    explicit ConnectionFeatures(std::function<std::string()> encryption)
        : encryption_(std::move(encryption)) {}

    // A new connection: what a refused command taught us belongs to the old one, and the new
    // one may be another server behind the same name.
    void reset(bool peerIsIpv6);
    void setServer(ServerCapabilities caps);
    // After "OPTS UTF8 ON": names on the wire are UTF-8 (shown decoded, sent as bytes).
    void setUtf8Names();

    // The engine thread's own view; other threads use text().
    const ServerCapabilities& server() const { return caps_; }
    bool useMlsd() const { return caps_.mlsd && !mlsdRefused_; }
    void mlsdWasRefused();
    // IPv6 has no PASV address form, so EPSV is tried there even when FEAT does not say so.
    bool useEpsv() const { return (caps_.epsv || peerIsIpv6_) && !epsvRefused_; }
    void epsvWasRefused();
    // EPRT only where PORT cannot name the address: an IPv4 session keeps PORT.
    bool useEprt() const { return peerIsIpv6_; }

    // What the server offers and which commands this connection therefore uses, one line each;
    // safe from any thread (the connection options window shows it while the engine works).
    // Empty before the first connection.
    std::string text() const;

private:
    // Rebuilds text(); the engine thread calls it whenever a choice changes.
    void publish();

    std::function<std::string()> encryption_;
    bool connected_ = false;
    ServerCapabilities caps_;
    bool mlsdRefused_ = false;
    bool epsvRefused_ = false;
    bool utf8Names_ = false;
    bool peerIsIpv6_ = false;
    mutable std::mutex shownMutex_;
    std::string shown_;
};

} // namespace tandrel
