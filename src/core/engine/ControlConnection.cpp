#include "core/engine/ControlConnection.h"

#include "core/engine/ReplyReader.h"
#include "core/engine/Reporter.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/Text.h"
#include "shared/Trace.h"

#include <algorithm>
#include <chrono>

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;

bool hasLineBreak(const std::string& line) {
    return line.find_first_of("\r\n") != std::string::npos;
}

std::string visibleLineBreaks(const std::string& line) {
    std::string shown;
    shown.reserve(line.size());
    for (char c : line) {
        if (c == '\r')
            shown += "<CR>";
        else if (c == '\n')
            shown += "<LF>";
        else
            shown += c;
    }
    return shown;
}

ControlConnection::ControlConnection()
    : features_([this] {
          if (!tls_.encrypted())
              return std::string("none");
          return tls_.description() +
                 (tls_.protectedData() ? ", data connections too" : ", control connection only");
      }) {}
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
    const std::string peer = client.peerAddress();
    peerIsLoopback_ = peer == "127.0.0.1" || peer == "::1";
    // The socket layer shows a v4-mapped peer as IPv4, so a colon means a real IPv6 peer.
    peerIsIpv6_ = peer.find(':') != std::string::npos;
    tls_.reset();
    stream_ = std::make_unique<TcpStream>(std::move(client));
    features_.reset(peerIsIpv6_);
}

bool ControlConnection::isOpen() const {
    return stream_ && stream_->isConnected();
}

void ControlConnection::close() {
    tls_.closed();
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
    using Clock = std::chrono::steady_clock;
    const bool bounded = timeoutMs >= 0;
    const auto wait = std::chrono::milliseconds(bounded ? timeoutMs : replyTimeoutMs_);
    const auto started = Clock::now();
    // The first line must come within the time-out, and the whole reply within the time-out
    // from its first line: a server that sends one line now and then holds nobody for long.
    auto deadline = started + wait;
    // Only a Stop or quit that comes during this wait ends it: the reply that closes an
    // operation already stopped (a listing cut short) is still read in step.
    const bool interruptible = interrupt_ && !interrupt_();
    ReplyReader reader;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Short slices, so that Stop and quit reach a wait on a silent server.
        const int slice = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, kWaitSliceMs));
        std::string line;
        try {
            line = stream_->readLine(slice, platform::net::kDefaultLineCap);
        } catch (const SocketError& e) {
            if (e.kind() != SocketErrorKind::TimedOut)
                throw;
            const auto now = Clock::now();
            if (interruptible && now - started >= std::chrono::milliseconds(kInterruptGraceMs) &&
                interrupt_())
                throw SocketError(SocketErrorKind::Aborted, "stopped while waiting for a reply");
            if (now < deadline)
                continue;
            // A time-out the caller asked for ends the reply with what came; a reply that
            // would otherwise hold the session is a lost connection.
            if (!bounded || reader.lineCount() > 0)
                throw SocketError(SocketErrorKind::TimedOut,
                                  reader.lineCount() > 0 ? "the server's reply did not end in time"
                                                         : "no reply from the server in time");
            return {};
        }
        if (reader.lineCount() == 0)
            deadline = Clock::now() + std::chrono::milliseconds(replyTimeoutMs_);
        switch (reader.add(line)) {
        case ReplyReader::State::Complete:
            return std::move(reader.reply());
        case ReplyReader::State::TooLarge:
            throw SocketError(SocketErrorKind::LineTooLong, "the server's reply is too large (" +
                                                                std::to_string(reader.lineCount()) +
                                                                " lines)");
        case ReplyReader::State::More:
            break;
        }
    }
}

bool ControlConnection::refused(const std::string& line) {
    if (!hasLineBreak(line))
        return false;
    // The password stays out of the pane and the trace even when it is the refused line.
    const std::string shown =
        line.compare(0, 4, "PASS") == 0 ? std::string("PASS *******") : visibleLineBreaks(line);
    debugTrace("csockSendCommand refused a line break: " + shown);
    if (reporter_)
        reporter_->message("Refused to send a command containing a line break: " + shown,
                           PaneColor::Red);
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

} // namespace tandrel
