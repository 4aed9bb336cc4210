#include "launcher/UpdateWorker.h"

#include "launcher/UpdateRules.h"
#include "platform/http/HttpClient.h"
#include "platform/process/ChildProcess.h"
#include "platform/registry/Registry.h"
#include "platform/sign/Ed25519Signature.h"
#include "platform/zip/ZipExtractor.h"
#include "shared/GlobalConsts.h"
#include "shared/Trace.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tandrel::launcher {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kProgressStep = std::chrono::milliseconds(100);
constexpr auto kAnswerPoll = std::chrono::milliseconds(100);

void trace(const std::string& text) {
    debugTrace("autoUpdater: " + text);
}

// Reads `autoupdate`, writing 1 when it is absent; false when the check is switched off.
bool checkSwitchedOn() {
    ::platform::Registry reg;
    if (!reg.valueExists(kRootKey, "autoupdate")) {
        reg.writeInt(kRootKey, "autoupdate", 1);
        return true;
    }
    return reg.readInt(kRootKey, "autoupdate") != 0;
}

struct Stopped {};

// The archive can't be trusted: nothing of it is kept, and the user is told why.
struct Unsigned {
    std::string why;
};

} // namespace

UpdateWorker::UpdateWorker(std::string installedVersion, WindowPort& notifyWindow,
                           std::string installDir, std::string signingKey)
    : installedVersion_(std::move(installedVersion)), notifyWindow_(notifyWindow),
      installDir_(std::move(installDir)), signingKey_(std::move(signingKey)) {}

UpdateWorker::~UpdateWorker() {
    stop();
    join();
}

void UpdateWorker::start() {
    thread_ = std::thread([this] { run(); });
}

void UpdateWorker::stop() {
    stopRequested_ = true;
}

void UpdateWorker::join() {
    if (thread_.joinable())
        thread_.join();
}

void UpdateWorker::run() {
    Outcome result = Outcome::Failed;
    try {
        result = execute();
    } catch (const Stopped&) {
        result = Outcome::Stopped;
    } catch (const Unsigned& e) {
        trace("refused the archive: " + e.why);
        notifyWindow_.post(WindowMessage(kAutoUpdateUnsigned, 0, 0, e.why));
        result = Outcome::Failed;
    } catch (const ::platform::http::CertificateError& e) {
        trace(std::string("ended: ") + e.what());
        notifyWindow_.post(WindowMessage(kAutoUpdateRefused, 0, 0, std::string(e.what())));
        result = Outcome::Failed;
    } catch (const std::exception& e) {
        trace(std::string("ended: ") + e.what());
        result = stopRequested_ ? Outcome::Stopped : Outcome::Failed;
        // Before the question the check is a background courtesy and a failure is no reason to
        // disturb the user; after Yes they wait for the update and must learn it is not coming.
        if (result == Outcome::Failed && userWaits_)
            notifyWindow_.post(WindowMessage(kAutoUpdateFailed, 0, 0, std::string(e.what())));
    }
    outcome_ = result;
    finished_ = true;
}

bool UpdateWorker::askUser(const UpdateOffer& offer) {
    auto slot = std::make_shared<AnswerSlot<std::any>>();
    notifyWindow_.post(WindowMessage(kAutoUpdateRequest, 0, 0, offer, slot));
    // The user may take their time; quitting still gets through.
    while (!slot->waitFor(kAnswerPoll)) {
        if (stopRequested_) {
            slot->abandon();
            throw Stopped{};
        }
    }
    const std::optional<std::any> answer = slot->wait();
    const bool* yes = answer ? std::any_cast<bool>(&*answer) : nullptr;
    return yes && *yes;
}

UpdateWorker::Outcome UpdateWorker::execute() {
    trace("start, installed version " + installedVersion_);
    if (!checkSwitchedOn())
        return Outcome::Disabled;
    const std::string server = ::platform::Registry().readString(kRootKey, "updateServer");
    if (server.empty()) {
        trace("no update server configured");
        return Outcome::NoServer;
    }
    const auto version = parseVersion(installedVersion_);
    if (!version)
        throw std::runtime_error("the installed version is unknown");
    // Nothing could be installed, so nothing is offered.
    if (signingKey_.empty()) {
        trace("this build trusts no update signing key");
        return Outcome::NoSigningKey;
    }

    const ::platform::http::HttpClient http([this] { return stopRequested_.load(); });
    const std::string address = http.getText(serviceQuery(server, *version, "file"));
    if (address == "ERROR" || address == "NONEW")
        return Outcome::NoUpdate;
    // Checked before the user is asked: an address we would refuse is no offer at all.
    const auto name = archiveFileName(address);
    if (!name)
        throw std::runtime_error("refused archive address: " + address);
    UpdateOffer offer;
    offer.newVersionText = http.getText(serviceQuery(server, *version, "versionString"));
    offer.serverAddress = server;
    offer.systemWide = isSystemWideInstall(installDir_);
    const bool accepted = askUser(offer);
    if (offer.systemWide)
        return Outcome::SystemWide;
    if (!accepted)
        return Outcome::Declined;
    userWaits_ = true;

    const std::string sizeAnswer = http.getText(serviceQuery(server, *version, "size"));
    const auto size = parseSize(sizeAnswer);
    if (!size)
        throw std::runtime_error("The update service announced no valid size for the archive (\"" +
                                 sizeAnswer.substr(0, 40) + "\").");
    if (*size > kMaxArchiveBytes)
        throw std::runtime_error("The update service announced an archive of " +
                                 std::to_string(*size) + " bytes; at most " +
                                 std::to_string(kMaxArchiveBytes) + " are accepted.");
    notifyWindow_.post(WindowMessage(kAutoUpdateProgress, 0, 0, UpdateProgress{0, *size}));

    // Fetched before the archive: an unsigned one is not even downloaded.
    std::string signature;
    try {
        signature = http.getText(signatureAddress(address));
    } catch (const ::platform::http::CertificateError&) {
        throw;
    } catch (const ::platform::http::HttpError& e) {
        if (stopRequested_)
            throw Stopped{};
        throw Unsigned{"The archive has no signature (" + signatureAddress(address) +
                       "): " + e.what()};
    }

    // Downloaded under a hidden name (archive names are never hidden) and given its own name
    // only once its signature is found good: a refused archive leaves the folder as it was.
    const std::string target = installDir_ + *name;
    const std::string part = installDir_ + "." + *name + ".part";
    download(http, address, part, *size);
    try {
        if (stopRequested_)
            throw Stopped{};
        ::platform::sign::verifyFile(signingKey_, part, signature);
    } catch (const ::platform::sign::SignatureError& e) {
        ::unlink(part.c_str());
        throw Unsigned{e.what()};
    } catch (...) {
        ::unlink(part.c_str());
        throw;
    }
    if (::rename(part.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(part.c_str());
        throw std::runtime_error("cannot rename " + part + ": " + std::strerror(error));
    }
    trace("signature of " + *name + " verified");

    std::vector<std::string> written;
    try {
        written = ::platform::zip::extractAll(target, installDir_);
    } catch (const ::platform::zip::ZipError& e) {
        // The unpack has put the folder back; the refused archive goes as well.
        ::unlink(target.c_str());
        throw std::runtime_error(std::string("The archive could not be unpacked: ") + e.what());
    }
    trace("unpacked " + std::to_string(written.size()) + " entries into " + installDir_);
    const std::string program = installDir_ + updateProgramName(*name);
    if (!isStartableProgram(installDir_, program))
        throw std::runtime_error("no program to start: " + program);
    const auto started = tandrel::platform::spawnProgram({program}, installDir_);
    if (started.pid < 0)
        throw std::runtime_error("cannot start " + program + ": " + started.error);
    trace("started " + program);
    return Outcome::Started;
}

void UpdateWorker::download(const ::platform::http::HttpClient& http, const std::string& address,
                            const std::string& file, std::int64_t size) {
    // O_NOFOLLOW: a link of that name must not send the download somewhere else.
    ::unlink(file.c_str());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + file + ": " + std::strerror(errno));
    auto lastPost = Clock::now() - kProgressStep;
    std::int64_t lastCount = -1;
    auto progress = [&](std::int64_t received) {
        // Every step would flood the window with events; a few a second read the same.
        if (Clock::now() - lastPost < kProgressStep)
            return;
        lastPost = Clock::now();
        lastCount = received;
        notifyWindow_.post(
            WindowMessage(kAutoUpdateProgress, 0, 0, UpdateProgress{received, size}));
    };
    try {
        http.getToFile(address, fd, progress, size + kArchiveSizeMargin);
    } catch (const ::platform::http::TooLargeError&) {
        ::close(fd);
        ::unlink(file.c_str());
        throw std::runtime_error("The download was stopped: the archive is larger than the " +
                                 std::to_string(size) + " bytes the update service announced.");
    } catch (...) {
        // Half an archive (or an empty one after a refused certificate) is no download.
        ::close(fd);
        ::unlink(file.c_str());
        throw;
    }
    const off_t total = ::lseek(fd, 0, SEEK_CUR);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(file.c_str());
        throw std::runtime_error("cannot write " + file + ": " + std::strerror(error));
    }
    if (total != lastCount)
        notifyWindow_.post(WindowMessage(kAutoUpdateProgress, 0, 0, UpdateProgress{total, size}));
}

} // namespace tandrel::launcher
