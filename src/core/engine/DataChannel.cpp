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

std::optional<PasvAddress> parsePasvReply(const std::string& line) {
    const std::size_t open = line.find('(');
    const std::size_t close = line.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return std::nullopt;
    std::vector<int> fields;
    const std::string inner = line.substr(open + 1, close - open - 1);
    for (std::size_t start = 0; start <= inner.size();) {
        const std::size_t comma = inner.find(',', start);
        std::string f =
            inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t b = f.find_first_not_of(' ');
        const std::size_t e = f.find_last_not_of(' ');
        if (b == std::string::npos)
            return std::nullopt;
        f = f.substr(b, e - b + 1);
        if (f.empty() || f.size() > 3 || f.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const int v = std::stoi(f);
        if (v > 255)
            return std::nullopt;
        fields.push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() != 6)
        return std::nullopt;
    PasvAddress a;
    a.host = std::to_string(fields[0]) + "." + std::to_string(fields[1]) + "." +
             std::to_string(fields[2]) + "." + std::to_string(fields[3]);
    a.port = static_cast<std::uint16_t>(fields[4] * 256 + fields[5]);
    return a;
}

void DataChannel::sendTypeIIfAlways() {
    if (ctx_.host.get().alwaysTYPEI == 1)
        ctx_.exchange("TYPE I");
}

bool DataChannel::askModeChange(int message, const std::string& reply) {
    // The window asks the user and, on Yes, switches the host record's mode itself; this
    // operation goes on in the other mode either way.
    std::any answer = ctx_.report.ask({message, 0, 0, ModeQuestion{reply}, nullptr});
    const bool* yes = std::any_cast<bool>(&answer);
    return yes && *yes;
}

std::optional<PasvAddress> DataChannel::setupPASV() {
    debugTrace("setupPASV");
    sendTypeIIfAlways();
    const Reply r = ctx_.exchange("PASV");
    const std::string& line = r.first();
    if (line.size() > 2 && line.compare(0, 3, "227") == 0) {
        if (auto address = parsePasvReply(line)) {
            debugTrace("Using passive port: " + std::to_string(address->port));
            // The reply's address is only trusted when it is the server we talk to: a server
            // (or a NAT in between) must not send us to another host.
            const std::string peer = ctx_.control.peerAddress();
            if (address->host != peer) {
                debugTrace("PASV named " + address->host + "; connecting to the control peer " +
                           peer + " instead");
                address->host = peer;
            }
            return address;
        }
        debugTrace("PASV reply without a usable address: " + line);
    }
    askModeChange(MsgPasvToPortChange, line);
    return std::nullopt;
}

bool DataChannel::setupPORT(std::uint16_t port) {
    debugTrace("setupPORT()");
    sendTypeIIfAlways();
    std::string address = ctx_.control.peerIsLoopback() ? "127.0.0.1" : ctx_.control.localAddress();
    for (char& c : address)
        if (c == '.')
            c = ',';
    const Reply r = ctx_.exchange("PORT " + address + "," + std::to_string(port / 256) + "," +
                                  std::to_string(port % 256));
    if (r.first().compare(0, 3, "200") == 0)
        return true;
    askModeChange(MsgPortToPasvChange, r.first());
    return false;
}

void DataChannel::sendRest(const DataRequest& request) {
    if (request.restAt > 0)
        ctx_.exchange("REST " + std::to_string(request.restAt));
}

DataConnection DataChannel::open(const DataRequest& request) {
    if (ctx_.host.get().passive == 1) {
        if (auto address = setupPASV())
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
    result.stream = std::make_unique<TcpStream>(std::move(data));
    result.outcome = result.reply.preliminary() ? Outcome::Open : Outcome::Refused;
    if (result.outcome != Outcome::Open)
        result.stream.reset();
    return result;
}

DataConnection DataChannel::openActive(const DataRequest& request) {
    DataConnection result;
    TcpListener listener;
    listener.listen(ctx_.control.localAddress(), 0);
    if (!setupPORT(listener.port())) {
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
    try {
        result.stream = std::make_unique<TcpStream>(listener.accept(kAcceptTimeoutMs));
    } catch (const SocketError& e) {
        if (e.kind() != SocketErrorKind::TimedOut)
            throw;
        ctx_.report.message(request.acceptTimeout, PaneColor::Red);
        // The server may still answer the command; that reply must not be taken for the next.
        ctx_.finish(kLateReplyMs);
        return result;
    }
    result.outcome = Outcome::Open;
    return result;
}

} // namespace tandrel
