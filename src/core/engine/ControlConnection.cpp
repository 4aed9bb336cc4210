#include "core/engine/ControlConnection.h"

#include "core/engine/Reporter.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <cctype>

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;

ControlConnection::ControlConnection() = default;
ControlConnection::~ControlConnection() = default;

void ControlConnection::setStatusCallback(platform::net::TcpClient::StatusCallback callback) {
    statusCallback_ = std::move(callback);
}

void ControlConnection::connect(const std::string& host, std::uint16_t port, int timeoutMs) {
    close();
    platform::net::TcpClient client;
    if (statusCallback_)
        client.setStatusCallback(statusCallback_);
    client.connect(host, port, timeoutMs);
    peerIsLoopback_ = client.peerAddress() == "127.0.0.1";
    stream_ = std::make_unique<TcpStream>(std::move(client));
}

bool ControlConnection::isOpen() const {
    return stream_ && stream_->isConnected();
}

void ControlConnection::close() {
    if (stream_)
        stream_->close();
}

std::string ControlConnection::localAddress() const {
    return stream_ ? stream_->localAddress() : std::string();
}

std::string ControlConnection::peerAddress() const {
    return stream_ ? stream_->peerAddress() : std::string();
}

// Reading the settings for every reply would cost a small transfer more than its data, so the
// time-out is read at each login and at the start of each command.
void ControlConnection::refreshReplyTimeout() {
    std::int32_t seconds = 60;
    try {
        platform::Registry reg;
        if (reg.valueExists(kRootKey, "connection_timeout"))
            seconds = reg.readInt(kRootKey, "connection_timeout");
    } catch (const platform::RegistryError&) {
    }
    replyTimeoutMs_ = (seconds <= 0 ? 60 : seconds) * 1000;
}

Reply ControlConnection::readReply(int timeoutMs) {
    debugTrace("receiveMessageWithoutSend");
    if (!stream_)
        throw SocketError(SocketErrorKind::NotConnected, "The control connection is not open");
    Reply reply;
    const bool bounded = timeoutMs >= 0;
    const int wait = bounded ? timeoutMs : replyTimeoutMs_;
    for (;;) {
        std::string line;
        try {
            line = stream_->readLine(wait, platform::net::kDefaultLineCap);
        } catch (const SocketError& e) {
            // A time-out the caller asked for ends the reply; any other failure, and a time-out
            // on a read that would otherwise wait for ever, is a lost connection.
            if (!bounded || e.kind() != SocketErrorKind::TimedOut)
                throw;
        }
        reply.lines.push_back(trimmedText(line));
        if (reply.lines.back().empty())
            break;
        if (line.size() >= 4 && line[3] == ' ' &&
            std::isdigit(static_cast<unsigned char>(line[0])) &&
            std::isdigit(static_cast<unsigned char>(line[1])) &&
            std::isdigit(static_cast<unsigned char>(line[2]))) {
            reply.code = std::stoi(line.substr(0, 3));
            break;
        }
    }
    return reply;
}

bool ControlConnection::refused(const std::string& line) {
    if (line.find_first_of("\r\n") == std::string::npos)
        return false;
    debugTrace("csockSendCommand refused a line break");
    if (reporter_)
        reporter_->message("Refused to send a command containing a line break.", PaneColor::Red);
    return true;
}

bool ControlConnection::sendOnly(const std::string& line) {
    if (refused(line))
        return false;
    if (!stream_)
        throw SocketError(SocketErrorKind::NotConnected, "The control connection is not open");
    debugTrace(line.compare(0, 4, "PASS") == 0 ? "csockSendCommand: PASS <MASKED PASSWORD>"
                                               : "csockSendCommand: " + line);
    stream_->writeLine(line);
    return true;
}

Reply ControlConnection::send(const std::string& line) {
    if (!sendOnly(line))
        return {};
    return readReply();
}

void ControlConnection::readFeatures() {
    const Reply reply = send("FEAT");
    caps_ = parseFeatures(reply);
    debugTrace("Server features: " + caps_.describe());
    for (const auto& f : caps_.features)
        debugTrace("FEAT: " + f);
}

} // namespace tandrel
