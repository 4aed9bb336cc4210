#pragma once
// The one place that opens a data connection for one command: passive (EPSV where the server
// offers it, else PASV) or active (PORT, or EPRT on IPv6) by the host's mode, the questions when
// the server refuses the mode, and the bounded waits. What flows over the connection is the
// operation's business.

#include "core/engine/ByteStream.h"
#include "core/engine/FtpContext.h"
#include "core/engine/PassiveReply.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tandrel {

struct DataRequest {
    std::string command;       // "LIST", "RETR name", "STOR name", "APPE name"
    std::int64_t restAt = -1;  // >= 0: "REST n" goes first
    std::string portFailed;    // red line when PORT is refused
    std::string acceptTimeout; // red line when the server does not connect back
    // Transfers try the passive connect a few times and end with an error box; a listing makes
    // one attempt, and a failure there is the listing's to handle.
    bool listing = false;
    // Active mode only: runs after PORT was accepted and before the command (an upload opens
    // its file here, so a missing file costs no STOR). False ends the request.
    std::function<bool()> beforeActiveCommand;
};

struct DataConnection {
    enum class Outcome {
        Open,          // `stream` is connected and the server's reply is preliminary
        Refused,       // the server answered the command with something else (in `reply`)
        NoConnection,  // no data connection came about; already reported
        PassiveFailed, // listing only: the passive data connection could not be opened
        Stopped,       // beforeActiveCommand said no
        Unsafe,        // the command holds a line break: nothing was sent; already reported
    };
    Outcome outcome = Outcome::NoConnection;
    std::unique_ptr<ByteStream> stream;
    Reply reply;
    bool passive = false;
};

class DataChannel {
public:
    explicit DataChannel(FtpContext& ctx) : ctx_(ctx) {}

    // Passive when the host is set to passive and the server takes PASV; otherwise active.
    DataConnection open(const DataRequest& request);
    // The active path alone (the listing's fall-back).
    DataConnection openActive(const DataRequest& request);

    static constexpr int kAcceptTimeoutMs = 30000;
    static constexpr int kLateReplyMs = 10000;
    static constexpr int kPassiveAttempts = 3;

private:
    void sendTypeIIfAlways();
    std::optional<PasvAddress> setupPassive();
    std::optional<PasvAddress> setupEPSV();
    std::optional<PasvAddress> setupPASV();
    bool setupPORT(const std::string& address, std::uint16_t port);
    bool askModeChange(ModeSwitch change, const std::string& reply);
    void sendRest(const DataRequest& request);
    DataConnection openChosenMode(const DataRequest& request);
    DataConnection openPassive(const DataRequest& request, const PasvAddress& address);
    // The data socket as the stream of `result` (TLS under PROT P). False: reported, and the
    // server's closing reply read.
    bool secure(platform::net::TcpClient data, DataConnection& result);

    FtpContext& ctx_;
};

} // namespace tandrel
