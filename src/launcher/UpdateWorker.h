#pragma once
// The update check's worker thread. It asks the update service whether a newer release
// exists, asks the user through the launcher's window (never touching a widget itself),
// downloads the archive with progress, checks its signature, unpacks it into the installation
// folder and starts the program it brings. A failure before the user said Yes ends the run
// quietly (with a trace line): the check is a background courtesy. Once the user waits for the
// update every failure is told, as is a refused certificate or an archive without a valid
// signature (someone may be posing as the update service or have changed the archive); stop()
// ends a request in progress within about a second and releases an open question.

#include "shared/WindowPort.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace platform::http {
class HttpClient;
}

namespace tandrel::launcher {

// The launcher's messages of the update check (offsets from WM_USER).
inline constexpr int kAutoUpdateRequest = 3;  // asked: UpdateOffer, answered with bool Yes
inline constexpr int kAutoUpdateProgress = 4; // posted: UpdateProgress
inline constexpr int kAutoUpdateRefused = 5;  // posted: std::string, why the certificate failed
inline constexpr int kAutoUpdateUnsigned = 6; // posted: std::string, why the signature failed
inline constexpr int kAutoUpdateFailed = 7;   // posted: std::string, why the accepted update failed

// The service announces the archive's size; a download is ended a little past it (it is what
// the signature was made over, so anything longer is not the announced archive).
inline constexpr std::int64_t kArchiveSizeMargin = 64 * 1024;
inline constexpr std::int64_t kMaxArchiveBytes = std::int64_t{1} << 30;

struct UpdateOffer {
    std::string newVersionText;
    std::string serverAddress;
    // The installation belongs to the system: the user is told where updates come from, and
    // the answer does not matter.
    bool systemWide = false;
};

struct UpdateProgress {
    std::int64_t bytesReceived = 0;
    std::int64_t downloadSize = 0;
};

class UpdateWorker {
public:
    // `installDir` ends with "/". The window must outlive the thread or be shut down first.
    // `signingKey`: the PEM public key whose signature an archive must carry ("": none is
    // trusted, and nothing is asked or downloaded).
    UpdateWorker(std::string installedVersion, WindowPort& notifyWindow, std::string installDir,
                 std::string signingKey);
    ~UpdateWorker(); // stops and joins
    UpdateWorker(const UpdateWorker&) = delete;
    UpdateWorker& operator=(const UpdateWorker&) = delete;

    void start();
    void stop();
    void join();
    bool finished() const { return finished_.load(); }

    // What the last run did, for traces and tests.
    enum class Outcome {
        Running,
        Disabled,
        NoServer,
        NoSigningKey,
        NoUpdate,
        Declined,
        SystemWide,
        Started,
        Failed,
        Stopped
    };
    Outcome outcome() const { return outcome_.load(); }

private:
    void run();
    Outcome execute();
    bool askUser(const UpdateOffer& offer);
    void download(const ::platform::http::HttpClient& http, const std::string& address,
                  const std::string& file, std::int64_t size);

    std::string installedVersion_;
    WindowPort& notifyWindow_;
    std::string installDir_;
    std::string signingKey_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> finished_{false};
    std::atomic<Outcome> outcome_{Outcome::Running};
    bool userWaits_ = false; // the user said Yes and watches the download (worker thread only)
};

} // namespace tandrel::launcher
