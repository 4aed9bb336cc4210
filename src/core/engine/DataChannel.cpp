#include "core/engine/DataChannel.h"

#include "platform/net/TcpListener.h"
#include "shared/HostInfo.h"
#include "shared/Trace.h"

#include <vector>

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;
using platform::net::TcpClient;
using platform::net::TcpListener;
using Outcome = DataConnection::Outcome;

void DataChannel::sendTypeIIfAlways() {
    if (ctx_.host.get().alwaysTYPEI == 1)
        ctx_.exchange("TYPE I");
}

bool DataChannel::askModeChange(ModeSwitch change, const std::string& reply) {
    // The window asks the user and, on Yes, switches the host record's mode itself; this
    // operation goes on in the other mode either way.
    return ctx_.report.ask(ModeQuestion{change, reply}).value_or(false);
}

std::optional<PasvAddress> DataChannel::setupPassive() {
    sendTypeIIfAlways();
    if (ctx_.control.features().useEpsv()) {
        if (auto address = setupEPSV())
            return address;
    }
    return setupPASV();
}

// EPSV names only a port: the host is always the control peer, so there is no address to check
// and a server behind NAT needs no rewriting.
std::optional<PasvAddress> DataChannel::setupEPSV() {
    debugTrace("setupEPSV");
    const Reply r = ctx_.exchange("EPSV");
    if (r.is(229)) {
        if (auto port = parseEpsvReply(r.first())) {
            debugTrace("Using extended passive port: " + std::to_string(*port));
            return PasvAddress{ctx_.control.peerAddress(), *port};
        }
        debugTrace("EPSV reply without a usable port: " + r.first());
    }
    // A refusal is permanent for this server; anything else (a busy 4xx, a garbled 229) only
    // costs this one attempt. PASV follows either way, without asking the user: EPSV was our
    // choice, not the user's.
    if (r.code >= 500 && r.code < 600)
        ctx_.control.features().epsvWasRefused();
    return std::nullopt;
}

std::optional<PasvAddress> DataChannel::setupPASV() {
    debugTrace("setupPASV");
    const Reply r = ctx_.exchange("PASV");
    const std::string& line = r.first();
    if (line.size() > 2 && line.compare(0, 3, "227") == 0) {
        if (auto address = parsePasvReply(line)) {
            debugTrace("Using passive port: " + std::to_string(address->port));
            // The reply's address is only trusted when it is the server we talk to. On an
            // IPv6 control connection the IPv4 form can never match, and the peer is the
            // right host too.
            const std::string peer = ctx_.control.peerAddress();
            if (!namesControlPeer(*address, peer)) {
                debugTrace("PASV named " + address->host + "; connecting to the control peer " +
                           peer + " instead");
                address->host = peer;
            }
            return address;
        }
        debugTrace("PASV reply without a usable address: " + line);
    }
    askModeChange(ModeSwitch::ToActive, line);
    return std::nullopt;
}

bool DataChannel::setupPORT(const std::string& address, std::uint16_t port) {
    debugTrace("setupPORT()");
    sendTypeIIfAlways();
    Reply r;
    if (ctx_.control.features().useEprt()) {
        r = ctx_.exchange("EPRT " + eprtArgument(address, port));
    } else {
        std::string numbers = address;
        for (char& c : numbers)
            if (c == '.')
                c = ',';
        r = ctx_.exchange("PORT " + numbers + "," + std::to_string(port / 256) + "," +
                          std::to_string(port % 256));
    }
    if (r.first().compare(0, 3, "200") == 0)
        return true;
    askModeChange(ModeSwitch::ToPassive, r.first());
    return false;
}

void DataChannel::sendRest(const DataRequest& request) {
    if (request.restAt > 0)
        ctx_.exchange("REST " + std::to_string(request.restAt));
}

DataConnection DataChannel::open(const DataRequest& request) {
    // Checked before PASV or PORT, so a name that could smuggle a command costs no round trip
    // and leaves nothing half set up on the server.
    if (hasLineBreak(request.command)) {
        const std::size_t space = request.command.find(' ');
        const std::string name =
            space == std::string::npos ? request.command : request.command.substr(space + 1);
        ctx_.report.message("Skipped '" + visibleLineBreaks(name) +
                                "': a name with a line break is never sent to the server.",
                            PaneColor::Red);
        DataConnection result;
        result.outcome = Outcome::Unsafe;
        return result;
    }
    DataConnection result = openChosenMode(request);
    // A server that goes silent in the middle of a transfer is given the connection time-out,
    // like one that goes silent on the control connection.
    if (result.stream)
        result.stream->setIoTimeout(ctx_.control.replyTimeoutMs());
    return result;
}

DataConnection DataChannel::openChosenMode(const DataRequest& request) {
    if (ctx_.host.get().passive == 1) {
        if (auto address = setupPassive())
            return openPassive(request, *address);
    }
    return openActive(request);
}

DataConnection DataChannel::openPassive(const DataRequest& request, const PasvAddress& address) {
    DataConnection result;
    result.passive = true;
    sendRest(request);
    // The command goes first: some servers only open the data port once they know what for.
    ctx_.report.message(request.command, PaneColor::Blue);
    if (!ctx_.control.sendOnly(request.command)) {
        result.outcome = Outcome::Refused;
        return result;
    }
    TcpClient data;
    const int timeout = ctx_.control.replyTimeoutMs();
    if (request.listing) {
        try {
            data.connect(address.host, address.port, timeout);
        } catch (const SocketError& e) {
            debugTrace(std::string("Passive listing connection failed: ") + e.what());
            result.outcome = Outcome::PassiveFailed;
            result.reply = ctx_.finish(kLateReplyMs);
            return result;
        }
    } else {
        // A few bounded attempts, so a server that never accepts cannot hold the engine.
        data.setLocalBinding(ctx_.control.localAddress(), 0);
        for (int attempt = 1; attempt <= kPassiveAttempts && !ctx_.cancel.requested(); ++attempt) {
            ctx_.report.message("Connecting...", PaneColor::Red);
            try {
                data.connect(address.host, address.port, timeout);
                break;
            } catch (const SocketError& e) {
                debugTrace(std::string("Passive data connection failed: ") + e.what());
            }
        }
        if (!data.isConnected()) {
            ctx_.report.errorBox("Cannot open a data connection to " + address.host + ":" +
                                 std::to_string(address.port) + ".");
            ctx_.cancel.request();
            ctx_.finish(kLateReplyMs);
            result.outcome = Outcome::NoConnection;
            return result;
        }
    }
    result.reply = ctx_.finish();
    if (!result.reply.preliminary()) {
        result.outcome = Outcome::Refused;
        return result;
    }
    // TLS only once the server has said the transfer goes ahead: a refused command has no
    // handshake waiting on the other end.
    if (!secure(std::move(data), result))
        return result;
    result.outcome = Outcome::Open;
    return result;
}

bool DataChannel::secure(TcpClient data, DataConnection& result) {
    try {
        result.stream =
            ctx_.control.tls().dataStream(std::move(data), ctx_.control.replyTimeoutMs());
        return true;
    } catch (const SocketError& e) {
        if (e.kind() == SocketErrorKind::Aborted)
            throw;
        ctx_.report.message(std::string("The data connection could not be encrypted: ") +
                                e.what(),
                            PaneColor::Red);
        result.stream.reset();
        // The server ends the transfer with an error of its own; it must not be taken for the
        // reply to the next command.
        ctx_.finish(kLateReplyMs);
        result.outcome = Outcome::NoConnection;
        return false;
    }
}

DataConnection DataChannel::openActive(const DataRequest& request) {
    DataConnection result;
    TcpListener listener;
    listener.listen(ctx_.control.localAddress(), 0);
    // A loopback peer is told the loopback address of its own family.
    std::string address = ctx_.control.localAddress();
    if (ctx_.control.peerIsLoopback())
        address = ctx_.control.peerIsIpv6() ? "::1" : "127.0.0.1";
    if (!setupPORT(address, listener.port())) {
        ctx_.report.message(request.portFailed, PaneColor::Red);
        return result;
    }
    if (request.beforeActiveCommand && !request.beforeActiveCommand()) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    sendRest(request);
    result.reply = ctx_.exchange(request.command);
    if (!result.reply.preliminary()) {
        result.outcome = Outcome::Refused;
        return result;
    }
    TcpClient data;
    try {
        data = listener.accept(kAcceptTimeoutMs);
    } catch (const SocketError& e) {
        if (e.kind() != SocketErrorKind::TimedOut)
            throw;
        ctx_.report.message(request.acceptTimeout, PaneColor::Red);
        // The server may still answer the command; that reply must not be taken for the next.
        ctx_.finish(kLateReplyMs);
        return result;
    }
    if (!secure(std::move(data), result))
        return result;
    result.outcome = Outcome::Open;
    return result;
}

} // namespace tandrel
