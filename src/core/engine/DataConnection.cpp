// Data connections of the engine: PASV and PORT, the listing's data path and the transfer of
// one file in either direction.

#include "core/engine/TFTPThread.h"
#include "core/engine/UniqueFd.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpListener.h"
#include "shared/Trace.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tandrel {

using platform::net::SocketError;
using platform::net::SocketErrorKind;
using platform::net::TcpClient;
using platform::net::TcpListener;

namespace {

// How long the server has to connect back to our listener in active mode before the transfer or
// listing gives up: 30 seconds.
constexpr int kAcceptTimeoutMs = 30000;
// Serves two purposes: the idle time-out on a listing's data socket, and the bounded wait for a
// control reply that may still come after a data connection failed or broke.
constexpr int kDataLineTimeoutMs = 10000;
// Passive connect attempts per transfer; each can take the full reply time-out, so the worst case
// is three times replyTimeoutMs.
constexpr int kPassiveAttempts = 3;

// Steady clock, so the throttles in onWork, which only use differences between two readings,
// cannot be upset by a change of the wall clock.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// compare clamps the count at the string's end, so a string shorter than the prefix, including an
// empty reply code, simply compares unequal.
bool startsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// "a/b/c.txt" gives "c.txt"; a path without a slash comes back whole, and one ending in a slash
// gives an empty string.
std::string lastPart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::optional<PasvAddress> parsePasvReply(const std::string& line) {
    size_t open = line.find('(');
    // The search for ')' starts at '(' so an earlier ')' is skipped; a missing '(' is caught by
    // the check that follows.
    size_t close = line.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
        return std::nullopt;
    std::vector<int> fields;
    std::string inner = line.substr(open + 1, close - open - 1);
    size_t start = 0;
    // The <= lets a trailing comma yield one more, empty field, which the blank check then
    // rejects.
    while (start <= inner.size()) {
        size_t comma = inner.find(',', start);
        std::string f =
            inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Spaces around a field are trimmed; a field made only of spaces has no non-space
        // character and fails here.
        size_t b = f.find_first_not_of(' ');
        size_t e = f.find_last_not_of(' ');
        if (b == std::string::npos)
            return std::nullopt;
        f = f.substr(b, e - b + 1);
        // At most three digits keeps stoi well inside int, and the 255 check then bounds each
        // byte.
        if (f.empty() || f.size() > 3 || f.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        int v = std::stoi(f);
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
    // Both bytes are at most 255, so the sum is at most 65535 and fits the port type.
    a.port = static_cast<std::uint16_t>(fields[4] * 256 + fields[5]);
    return a;
}

// Only an alwaysTYPEI of exactly 1 sends it, before every PASV or PORT; its reply is shown but not
// checked.
void TFTPThread::sendTypeIIfAlways() {
    if (host_.get().alwaysTYPEI != 1)
        return;
    sendMess("TYPE I", PaneColor::Blue);
    csockSendCommand("TYPE I");
    showResponseBuffer();
}

// The answer comes back as std::any; anything but a bool holding true, an empty any included,
// counts as No.
bool TFTPThread::askModeChange(int message, const std::string& reply) {
    // The window asks the user and, on Yes, switches the host record's mode itself.
    std::any answer = window_.ask({message, 0, 0, ModeQuestion{reply}, nullptr});
    const bool* yes = std::any_cast<bool>(&answer);
    return yes && *yes;
}

// On any failure the user is asked about active mode and false goes back, so the caller goes on
// with the active path for this operation.
bool TFTPThread::setupPASV(PasvAddress& address) {
    debugTrace("setupPASV");
    sendTypeIIfAlways();
    sendMess("PASV", PaneColor::Blue);
    csockSendCommand("PASV");
    showResponseBuffer();
    // Only the first reply line is read; with no reply the line is empty and fails the size check.
    const std::string line = reply_.empty() ? std::string() : reply_[0];
    if (line.size() > 2 && startsWith(line, "227")) {
        if (auto parsed = parsePasvReply(line)) {
            address = *parsed;
            debugTrace("Using passive port: " + std::to_string(address.port));
            // The reply's address is only trusted when it is the server we talk to: a server
            // (or a NAT in between) must not send us to another host.
            const std::string peer = csock_->peerAddress();
            // A plain text comparison: whenever the named host differs in any way from the control
            // peer's address string, the peer is used.
            if (address.host != peer) {
                debugTrace("PASV named " + address.host + "; connecting to the control peer " +
                           peer + " instead");
                address.host = peer;
            }
            return true;
        }
        debugTrace("PASV reply without a usable address: " + line);
    }
    askModeChange(MsgPasvToPortChange, line);
    return false;
}

// The local address goes out with commas for dots and the port split into high and low byte, e.g.
// port 5001 becomes ",19,137". Only a reply starting with "200" counts as accepted.
bool TFTPThread::setupPORT(std::uint16_t port) {
    debugTrace("setupPORT()");
    sendTypeIIfAlways();
    std::string address = peerIsLoopback_ ? "127.0.0.1" : csock_->localAddress();
    for (char& c : address)
        if (c == '.')
            c = ',';
    const std::string cmd =
        "PORT " + address + "," + std::to_string(port / 256) + "," + std::to_string(port % 256);
    sendMess(cmd, PaneColor::Blue);
    csockSendCommand(cmd);
    showResponseBuffer();
    if (startsWith(replyCode(), "200"))
        return true;
    askModeChange(MsgPortToPasvChange, reply_.empty() ? std::string() : reply_[0]);
    return false;
}

// Port 0 leaves the choice of a free port to the system; port() then tells the caller which one to
// announce in PORT.
std::unique_ptr<TcpListener> TFTPThread::makeListener() {
    auto listener = std::make_unique<TcpListener>();
    listener->listen(csock_->localAddress(), 0);
    return listener;
}

// The passive data connection of a transfer: a few bounded attempts, so that a server that
// never accepts cannot hold the engine for ever.
std::unique_ptr<TcpClient> TFTPThread::connectPassiveData(const PasvAddress& address) {
    auto data = std::make_unique<TcpClient>();
    // Bound to the control connection's local address with any port, so the data connection leaves
    // from the same interface as the control connection.
    data->setLocalBinding(csock_->localAddress(), 0);
    const int timeout = replyTimeoutMs();
    // Cancel is only seen between attempts; an attempt already under way runs until it connects or
    // times out.
    for (int attempt = 1; attempt <= kPassiveAttempts && !cancelRequested; ++attempt) {
        sendMess("Connecting...", PaneColor::Red);
        try {
            data->connect(address.host, address.port, timeout);
            return data;
        } catch (const SocketError& e) {
            debugTrace(std::string("Passive data connection failed: ") + e.what());
        }
    }
    // Also reached without any attempt when cancel was already requested.
    return nullptr;
}

// The server's connection to our listener; nullptr (with `timedOut` in red) when it does not
// come within the accept time-out.
std::unique_ptr<TcpClient> TFTPThread::acceptData(TcpListener& listener,
                                                  const std::string& timedOut) {
    // Only a time-out becomes nullptr; any other socket error goes on to the caller.
    try {
        return std::make_unique<TcpClient>(listener.accept(kAcceptTimeoutMs));
    } catch (const SocketError& e) {
        if (e.kind() != SocketErrorKind::TimedOut)
            throw;
        sendMess(timedOut, PaneColor::Red);
        return nullptr;
    }
}

// Sends a transfer command without waiting for its reply, opens the passive data connection
// and then reads the reply. No connection: an error box, cancelRequested, and nullptr.
std::unique_ptr<TcpClient> TFTPThread::startPassiveTransfer(const std::string& cmd,
                                                            const PasvAddress& address) {
    // Written without reading the reply, because some servers only open the data port once they
    // know the command; the reply is read after the connect.
    sendMess(cmd, PaneColor::Blue);
    debugTrace("csockSendCommand: " + cmd);
    csock_->writeLine(cmd);
    auto data = connectPassiveData(address);
    if (!data) {
        showErrorAndWait("Cannot open a data connection to " + address.host + ":" +
                         std::to_string(address.port) + ".");
        // The server may still answer the command; that reply is read with a bounded wait so it is
        // not taken for the next command's.
        cancelRequested = true;
        receiveMessageWithoutSend(kDataLineTimeoutMs);
        showResponseBuffer();
        return nullptr;
    }
    // With the connection up, the command's reply is read; the callers judge it by replyCode().
    receiveMessageWithoutSend(-1);
    showResponseBuffer();
    return data;
}

// Reads what the server sends on a listing's data connection; false when the user stopped.
bool TFTPThread::readListingData(TcpClient& data, std::vector<std::string>& folderLines,
                                 std::vector<std::string>& fileLines) {
    // `pending` holds what came after the last newline. Chunks can split a line anywhere: "drw"
    // followed by "xr-x dir\r\n" makes one line once its newline arrives.
    std::string pending;
    bool stopped = false;
    // Moves every complete line out of `pending`, drops one trailing CR and any empty line, and
    // sorts each by isDirectoryLine into folders or files.
    auto takeLines = [&] {
        size_t start = 0;
        for (size_t nl; (nl = pending.find('\n', start)) != std::string::npos; start = nl + 1) {
            size_t end = nl;
            if (end > start && pending[end - 1] == '\r')
                --end;
            if (end > start) {
                std::string line = pending.substr(start, end - start);
                (isDirectoryLine(line) ? folderLines : fileLines).push_back(std::move(line));
            }
        }
        // Erased once per chunk rather than per line, keeping only the unfinished tail.
        pending.erase(0, start);
    };
    data.setIoTimeout(kDataLineTimeoutMs);
    try {
        data.receiveTo(
            [&](const char* bytes, std::size_t n) {
                pending.append(bytes, n);
                takeLines();
            },
            [&](std::uint64_t) {
                // Checked at every block; returning false ends receiveTo.
                if (command.holds("ABORT")) {
                    stopped = true;
                    return false;
                }
                return true;
            });
    } catch (const SocketError& e) {
        // Silence for the line time-out ends the listing like the end of the data does.
        if (e.kind() != SocketErrorKind::TimedOut && e.kind() != SocketErrorKind::Aborted)
            throw;
        debugTrace(std::string("Listing data ended: ") + e.what());
    }
    // A last line without a newline still counts, unless the user stopped.
    if (!pending.empty() && !stopped) {
        if (pending.back() == '\r')
            pending.pop_back();
        if (!pending.empty())
            (isDirectoryLine(pending) ? folderLines : fileLines).push_back(pending);
    }
    data.close();
    // On a stop, lines already sorted are dropped as well, so the caller gets empty lists along
    // with false.
    if (stopped) {
        sendMess("Dirlist aborted by user.", PaneColor::Black);
        folderLines.clear();
        fileLines.clear();
    }
    return !stopped;
}

// Opens the data connection for LIST and reads the lines; false when no listing came about
// (the operation then ends without a list change).
bool TFTPThread::listData(std::vector<std::string>& folderLines,
                          std::vector<std::string>& fileLines) {
    // Passive: PASV, LIST written without waiting, connect, then the reply. Active: PORT, LIST and
    // its reply, then accept. A reply not starting with "1" ends in finishRefusedList either way.
    PasvAddress address;
    const bool passive = host_.get().passive == 1;
    if (passive && setupPASV(address)) {
        sendMess("LIST", PaneColor::Blue);
        debugTrace("csockSendCommand: LIST");
        csock_->writeLine("LIST");
        TcpClient data;
        data.connect(address.host, address.port, replyTimeoutMs());
        // Passive worked, so the host record keeps passive mode; only the in-memory record
        // changes.
        host_.update([](ThostInfo& h) { h.passive = 1; });
        receiveMessageWithoutSend(-1);
        showResponseBuffer();
        if (!startsWith(replyCode(), "1"))
            return finishRefusedList();
        readListingData(data, folderLines, fileLines);
        return true;
    }
    auto listener = makeListener();
    if (!setupPORT(listener->port())) {
        sendMess("PORT command failed, cannot list directory.", PaneColor::Red);
        return false;
    }
    sendMess("LIST", PaneColor::Blue);
    csockSendCommand("LIST");
    showResponseBuffer();
    if (!startsWith(replyCode(), "1"))
        return finishRefusedList();
    TcpClient data;
    try {
        data = listener->accept(kAcceptTimeoutMs);
    } catch (const SocketError& e) {
        if (e.kind() != SocketErrorKind::TimedOut)
            throw;
        sendMess("Server timed out.", PaneColor::Red);
        // The server may still answer the LIST; that reply must not be taken for the next one.
        receiveMessageWithoutSend(kDataLineTimeoutMs);
        showResponseBuffer();
        return false;
    }
    // The listener is dropped once the server's connection is in, before the listing is read.
    listener.reset();
    // Both branches set active mode in memory; only a host that had asked for passive mode is
    // written back, since only there did the setting change.
    if (passive) {
        // The host asked for passive mode, the server refused it, and active mode worked.
        host_.update([](ThostInfo& h) { h.passive = 0; });
        saveHostInfoToReg(host_.get());
    } else {
        host_.update([](ThostInfo& h) { h.passive = 0; });
    }
    readListingData(data, folderLines, fileLines);
    return true;
}

// LIST was answered with an error instead of a transfer: that reply is the final one, and
// there is no data to wait for.
bool TFTPThread::finishRefusedList() {
    // True here means the LIST exchange is over, not that lines came; the flag tells the caller
    // the reply read was the final one.
    listRefused_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// One file

void TFTPThread::CSockDownload(const std::string& name, const std::string& localPath, bool resume) {
    debugTrace("CSockDownload");
    // Resuming starts at the local file's size; without resume or without a file the offset stays
    // 0 and no REST is sent.
    std::int64_t offset = 0;
    struct stat st {};
    const bool exists = ::stat(localPath.c_str(), &st) == 0;
    if (resume && exists) {
        offset = st.st_size;
    } else if (exists) {
        // The file is replaced only once the server has agreed to send it; here we only make
        // sure that we will be able to.
        if (::access(localPath.c_str(), W_OK) != 0) {
            showErrorAndWait("Cannot copy" + localPath +
                             ": It is being used by another person or program.\r\n\r\n"
                             "Close any programs that might be using the file and try again.");
            cancelRequested = true;
            return;
        }
    }
    transferOffset_ = offset;

    auto openLocal = [&](UniqueFd& file) -> bool {
        // On resume the existing bytes stay and new ones are appended; otherwise the file is
        // truncated. Reached only after a 150 or 125 reply.
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (resume && exists ? O_APPEND : O_TRUNC);
        file.fd = ::open(localPath.c_str(), flags, 0644);
        if (file.fd < 0) {
            showErrorAndWait("Cannot create file file '" + localPath +
                             "' Make sure that you have permissions to perform this action.");
            cancelRequested = true;
            return false;
        }
        return true;
    };
    auto sendRest = [&] {
        // REST only when resuming with bytes already on disk; its reply is not checked.
        if (resume && offset > 0) {
            sendMess("REST " + std::to_string(offset), PaneColor::Blue);
            csockSendCommand("REST " + std::to_string(offset));
            showResponseBuffer();
        }
    };
    auto refused = [&] {
        showErrorAndWait("Cannot read from file '" + name +
                         "' Make sure that you have permissions to perform this action.");
        cancelRequested = true;
    };

    UniqueFd file;
    std::unique_ptr<TcpClient> data;
    PasvAddress address;
    // Passive: PASV, REST, RETR with the connect, check the reply, then open the file. Active:
    // PORT, REST, RETR, check the reply, open the file, and only then accept the server's
    // connection.
    if (host_.get().passive == 1 && setupPASV(address)) {
        sendRest();
        data = startPassiveTransfer("RETR " + name, address);
        if (!data)
            return;
        // 150 and 125 are the only replies taken as the transfer starting.
        if (!startsWith(replyCode(), "150") && !startsWith(replyCode(), "125")) {
            refused();
            data.reset();
            return;
        }
        if (!openLocal(file))
            return;
    } else {
        auto listener = makeListener();
        if (!setupPORT(listener->port())) {
            sendMess("PORT command failed, cannot Download.", PaneColor::Red);
            return;
        }
        sendRest();
        sendMess("RETR " + name, PaneColor::Blue);
        csockSendCommand("RETR " + name);
        showResponseBuffer();
        if (!startsWith(replyCode(), "150") && !startsWith(replyCode(), "125")) {
            refused();
            return;
        }
        if (!openLocal(file))
            return;
        data = acceptData(*listener, "Server timed out!");
        if (!data)
            return;
    }
    receiveFile(*data, file, localPath);
}

void TFTPThread::receiveFile(TcpClient& data, UniqueFd& file, const std::string& localPath) {
    // Set by any write that fails or writes nothing, not only a full disk; the progress callback
    // then returns false to end reception.
    bool diskFull = false;
    try {
        data.receiveTo(
            [&](const char* bytes, std::size_t n) {
                // write may take fewer bytes than offered, so the rest of the chunk is offered
                // again; EINTR retries without moving on.
                while (n > 0 && !diskFull) {
                    ssize_t w = ::write(file.fd, bytes, n);
                    if (w < 0 && errno == EINTR)
                        continue;
                    if (w <= 0) {
                        diskFull = true;
                        break;
                    }
                    bytes += w;
                    n -= static_cast<std::size_t>(w);
                }
            },
            [&](std::uint64_t done) { return !diskFull && onWork(done); });
    } catch (const SocketError& e) {
        debugTrace(std::string("CSockDownload data: ") + e.what());
        // A broken connection without a write failure keeps what arrived, closes both ends and
        // reads the server's closing reply with a bounded wait.
        if (!diskFull) {
            // The file keeps what arrived; a later resume completes it.
            file.closeNow();
            data.close();
            receiveMessageWithoutSend(kDataLineTimeoutMs);
            showResponseBuffer();
            return;
        }
    }
    data.close();
    // A failed close counts as a failed write, since buffered data may not have reached the disk.
    if (!file.closeNow())
        diskFull = true;
    if (diskFull) {
        showErrorAndWait("Disk full writing '" + localPath +
                         "'. Free up some diskspace and try again.");
        cancelRequested = true;
        receiveMessageWithoutSend(kDataLineTimeoutMs);
        showResponseBuffer();
        return;
    }
    receiveMessageWithoutSend(-1);
    showResponseBuffer();
}

void TFTPThread::CsockUpload(const std::string& localPath, const std::string& remotePath,
                             bool resume, std::int64_t remoteSize) {
    debugTrace("CsockUpload");
    const std::string name = lastPart(remotePath);
    const std::string localName = lastPart(localPath);
    // Resuming starts at the remote size: with remoteSize 4096 the local file is sought to byte
    // 4096 and APPE adds the rest.
    const std::int64_t offset = resume ? remoteSize : 0;
    transferOffset_ = offset;
    // Only the last path component is sent, so the name is taken relative to the server's current
    // directory.
    const std::string cmd = (resume ? "APPE " : "STOR ") + name;

    UniqueFd file;
    auto openLocal = [&](const char* what) -> bool {
        file.fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
        // A failed open or seek cancels the operation and sets uploadOpenFailed_ for the caller.
        if (file.fd < 0 || (offset > 0 && ::lseek(file.fd, offset, SEEK_SET) < 0)) {
            showErrorAndWait("Cannot transfer " + localName + what);
            cancelRequested = true;
            uploadOpenFailed_ = true;
            return false;
        }
        return true;
    };
    auto denied = [&] {
        showErrorAndWait("Cannot transfer " + localName + ": Access denied.");
        cancelRequested = true;
    };

    std::unique_ptr<TcpClient> data;
    PasvAddress address;
    // Passive opens the local file only after the server agreed; active opens it before STOR or
    // APPE, so a missing file costs no command.
    if (host_.get().passive == 1 && setupPASV(address)) {
        data = startPassiveTransfer(cmd, address);
        if (!data)
            return;
        const std::string code = replyCode();
        // Any reply outside 1xx is treated as access denied.
        if (code == "550" || code == "553" || !startsWith(code, "1")) {
            denied();
            return;
        }
        if (!openLocal(": Cannot find/open the specified file."))
            return;
    } else {
        auto listener = makeListener();
        if (!setupPORT(listener->port())) {
            sendMess("PORT command failed, cannot upload.", PaneColor::Red);
            return;
        }
        if (!openLocal(": Cannot find the specified file."))
            return;
        sendMess(cmd, PaneColor::Blue);
        csockSendCommand(cmd);
        showResponseBuffer();
        const std::string code = replyCode();
        if (code == "550" || code == "553" || code == "425" || !startsWith(code, "1")) {
            denied();
            return;
        }
        data = acceptData(*listener, "Server Timed out!");
        if (!data)
            return;
    }
    try {
        data->sendFrom(
            [&](char* buffer, std::size_t capacity) -> std::size_t {
                for (;;) {
                    // A return of 0 tells sendFrom there is nothing more to send; EINTR retries
                    // the read.
                    ssize_t r = ::read(file.fd, buffer, capacity);
                    if (r < 0 && errno == EINTR)
                        continue;
                    return r > 0 ? static_cast<std::size_t>(r) : 0;
                }
            },
            [&](std::uint64_t done) { return onWork(done); });
    } catch (const SocketError& e) {
        debugTrace(std::string("CsockUpload data: ") + e.what());
        // Like a broken download: close, then read the server's reply with a bounded wait so it is
        // not taken for the next command's.
        data->close();
        receiveMessageWithoutSend(kDataLineTimeoutMs);
        showResponseBuffer();
        return;
    }
    // The data connection is closed before the final reply is awaited, since in stream mode its
    // end marks the end of the file for the server.
    data->close();
    file.closeNow();
    receiveMessageWithoutSend(-1);
    showResponseBuffer();
}

// Progress of the current transfer, for every block; false stops it (Cancel).
bool TFTPThread::onWork(std::uint64_t bytesDone) {
    // Stored before the cancel check, so the count of a stopped transfer is still known.
    lastTransferBytes_ = bytesDone;
    if (cancelRequested) {
        debugTrace("onWork: Cancel detected!");
        return false;
    }
    const std::int64_t now = nowMs();
    std::int32_t newTop = 0;
    // progress_.onWork returns true with a new top speed in newTop; the in-memory host record
    // takes it at once.
    if (progress_.onWork(bytesDone, doneBefore_, filesLeft_, now, host_.get().topSpeed, &newTop)) {
        host_.update([&](ThostInfo& h) { h.topSpeed = newTop; });
        // Remembered at once, written at most once a second: a rising speed would otherwise
        // write the settings for every block.
        if (now - lastTopSave_ >= 1000) {
            saveHostInfoToReg(host_.get());
            lastTopSave_ = now;
        }
    }
    // The window is told ten times a second at most; at loopback speeds a message per block
    // would only fill its queue.
    if (bytesDone == 0 || now - lastProgressPost_ >= 100) {
        postProgress(false);
        lastProgressPost_ = now;
    }
    return true;
}

} // namespace tandrel
