// SftpFs and its SSH session against a server that misbehaves on purpose: names that are paths,
// listings without end, channels that drop, answers that never come, a host key that changes.
// Every operation ends, says why in red, and writes nothing outside its target.
#include "core/engine/OpContext.h"
#include "core/engine/ops/ListFolder.h"
#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"
#include "support/ScriptedSshServer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <thread>

using namespace tandrel;
using namespace std::chrono_literals;
using testsupport::readFile;
using testsupport::ScriptedSshServer;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

// Keeps every pane line with its colour.
class PaneRecord : public SilentReporter {
public:
    void message(const std::string& text, PaneColor color) override {
        SilentReporter::message(text, color);
        std::lock_guard guard(lock_);
        lines_.push_back({text, color});
    }
    bool hasRed(const std::string& part) const {
        std::lock_guard guard(lock_);
        for (const auto& [text, color] : lines_)
            if (color == PaneColor::Red && text.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string all() const {
        std::lock_guard guard(lock_);
        std::string out;
        for (const auto& line : lines_)
            out += line.first + "\n";
        return out;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<std::string, PaneColor>> lines_;
};

struct CapGuard {
    explicit CapGuard(ListingCap cap) { setListingCap(cap); }
    ~CapGuard() { setListingCap({}); }
};

std::size_t filesUnder(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::recursive_directory_iterator(dir), fs::recursive_directory_iterator()));
}

class SftpHostile : public ::testing::Test {
protected:
    static constexpr int kTimeout = 2;
    // Far beyond the time-out, far below a hang.
    static constexpr auto kLimit = std::chrono::seconds(kTimeout + 6);

    void serve(const std::string& behaviour) {
        server = std::make_unique<ScriptedSshServer>(behaviour);
        login.port = server->port();
        login.user = server->user();
        login.password = server->password();
        login.keyFolder = keys.str();
        login.knownHostsFile = (keys.path() / "known_hosts").string();
        login.useAgent = false;
        login.timeoutSeconds = kTimeout;
        prompts.hostKey = [](const HostKeyQuestion&) { return HostKeyAnswer::TrustOnce; };
    }
    void connect() {
        ASSERT_TRUE(ssh.open(login, prompts)) << ssh.failure() << "\n" << server->log();
        ASSERT_TRUE(sftp.start(pane));
    }
    // Runs `step`; should it still be waiting at kLimit, the server is stopped so that the
    // test ends, and the wait counts as a failure. Returns the time it took.
    std::chrono::steady_clock::duration bounded(const std::function<void()>& step) {
        std::mutex m;
        std::condition_variable done;
        bool finished = false;
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            step();
            std::lock_guard guard(m);
            finished = true;
            done.notify_one();
        });
        {
            std::unique_lock lock(m);
            if (!done.wait_for(lock, kLimit, [&] { return finished; })) {
                ADD_FAILURE() << "still waiting after " << kLimit.count() << " s";
                lock.unlock();
                server->stop();
            }
        }
        worker.join();
        return std::chrono::steady_clock::now() - start;
    }

    TempDir keys;
    TempDir local;
    std::unique_ptr<ScriptedSshServer> server;
    SshLogin login;
    SshPrompts prompts;
    SshSession ssh;
    SftpFs sftp{ssh};
    PaneRecord pane;
    std::atomic<bool> flag{false};
    CancelToken cancel{flag};
    HostRecord record;
    OpContext ctx{sftp, pane, cancel, record};
};

// Every listed item is downloaded into a folder two levels down: whatever the server named, no
// file appears outside it. Names that are paths are never rows, and the pane names each.
TEST_F(SftpHostile, NamesThatArePathsNeverReachOutsideTheTarget) {
    serve("hostile-names");
    writeFile(server->root().path() / "ok.txt", "hello");
    connect();
    const ListResult r = sftp.list(ctx);
    ASSERT_TRUE(r.listed) << pane.all();
    std::vector<std::string> names;
    for (const ListingRow& row : r.listing->rows()) {
        names.push_back(row.name);
        EXPECT_TRUE(row.name.find('/') == std::string::npos && row.name != "." &&
                    row.name != ".." && !row.name.empty())
            << row.name;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "ok.txt"), names.end()) << pane.all();
    EXPECT_NE(std::find(names.begin(), names.end(), "dots.."), names.end());
    for (const char* name : {"a/b", "../escape", "/abs", "sub/../../up"})
        EXPECT_TRUE(pane.hasRed("Skipping unsafe name: " + std::string(name))) << name;

    const fs::path target = local.path() / "a" / "b";
    fs::create_directories(target);
    for (const ListingRow& row : r.listing->rows()) {
        if (row.isFolder())
            continue;
        cancel.reset();
        sftp.download(ctx, row.name, (target / row.name).string(), false);
    }
    EXPECT_EQ(readFile(target / "ok.txt"), "hello");
    EXPECT_EQ(filesUnder(local.path()), filesUnder(target) + 2); // a and a/b
    EXPECT_TRUE(sftp.connected());
}

TEST_F(SftpHostile, AHundredThousandEntriesListFully) {
    serve("many");
    connect();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    ListResult r;
    const auto took = bounded([&] { r = sftp.list(ctx); });
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    ASSERT_TRUE(r.listed) << pane.all();
    ASSERT_EQ(r.listing->count(), 100000) << pane.all() << server->log();
    EXPECT_EQ(r.listing->row(99999).name, "f099999");
    const long grownMb = (after.ru_maxrss - before.ru_maxrss) / 1024;
    EXPECT_LT(grownMb, 100);
    std::cout << "[ figures  ] 100,000 entries in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
              << " ms, peak memory grew " << grownMb << " MB\n";
}

// A folder whose entries never end is cut where an FTP listing would be, and says so.
TEST_F(SftpHostile, AnEndlessFolderIsCutAtTheListingCap) {
    struct Case {
        const char* what;
        ListingCap cap;
        const char* line;
    };
    const Case cases[] = {
        {"rows",
         {1000, ListingCap{}.bytes},
         "Listing cut: the folder lists more than 1000 entries; only the first 1000 were read."},
        {"bytes",
         {ListingCap{}.rows, 1 << 20},
         "Listing cut: the listing is larger than 1 MB; only its first 1 MB were read."},
    };
    serve("endless");
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CapGuard guard(c.cap);
        ListResult r;
        bounded([&] { r = sftp.list(ctx); });
        ASSERT_TRUE(r.listed);
        EXPECT_GT(r.listing->count(), 0);
        if (c.cap.rows == 1000) {
            EXPECT_EQ(r.listing->count(), 1000);
        }
        EXPECT_TRUE(pane.hasRed(c.line)) << pane.all();
        EXPECT_TRUE(sftp.connected());
    }
}

// The server goes away halfway through a file: the transfer fails in red, what arrived stays
// for a resume, and the session no longer counts as connected.
TEST_F(SftpHostile, ADroppedChannelFailsTheTransferAndKeepsWhatArrived) {
    const std::string data = testsupport::randomBytes(1 << 20, 3);
    for (const char* behaviour : {"drop-channel", "drop-session"}) {
        for (const bool down : {true, false}) {
            SCOPED_TRACE(std::string(behaviour) + (down ? " download" : " upload"));
            SshSession session;
            SftpFs files(session);
            PaneRecord lines;
            OpContext op{files, lines, cancel, record};
            serve(behaviour);
            writeFile(server->root().path() / "big.bin", data);
            writeFile(local.path() / "big.bin", data);
            ASSERT_TRUE(session.open(login, prompts)) << session.failure();
            ASSERT_TRUE(files.start(lines));
            cancel.reset();
            const fs::path kept =
                down ? local.path() / "part.bin" : server->root().path() / "up.bin";
            FileTransferResult r;
            bounded([&] {
                r = down
                        ? files.download(op, "big.bin", kept.string(), false)
                        : files.upload(op, (local.path() / "big.bin").string(), "up.bin", false, 0);
            });
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.failure.empty());
            EXPECT_TRUE(lines.hasRed(r.failure)) << lines.all();
            EXPECT_TRUE(cancel.requested());
            EXPECT_FALSE(files.connected());
            if (down) {
                ASSERT_TRUE(fs::exists(kept));
                EXPECT_EQ(fs::file_size(kept), r.bytes);
                EXPECT_GT(r.bytes, 0u);
                EXPECT_EQ(readFile(kept), data.substr(0, r.bytes));
            }
        }
    }
}

// A server that takes a request and never answers it: the call ends within the login's
// time-out, says so, and the session is over.
TEST_F(SftpHostile, AServerThatStopsAnsweringIsLeftWithinTheTimeout) {
    const std::string data = testsupport::randomBytes(1 << 20, 5);
    for (const char* behaviour :
         {"stall-login", "stall-start", "stall-list", "stall-read", "stall-write"}) {
        SCOPED_TRACE(behaviour);
        const std::string b = behaviour;
        serve(behaviour);
        writeFile(server->root().path() / "big.bin", data);
        writeFile(local.path() / "big.bin", data);
        SshSession session;
        SftpFs files(session);
        PaneRecord lines;
        OpContext op{files, lines, cancel, record};
        cancel.reset();
        if (b == "stall-login") {
            bool opened = true;
            const auto took = bounded([&] { opened = session.open(login, prompts); });
            EXPECT_FALSE(opened);
            EXPECT_LT(took, std::chrono::seconds(kTimeout + 4));
            EXPECT_NE(session.failure().find("no answer"), std::string::npos) << session.failure();
            continue;
        }
        ASSERT_TRUE(session.open(login, prompts)) << session.failure();
        if (b == "stall-start") {
            bool started = true;
            const auto took = bounded([&] { started = files.start(lines); });
            EXPECT_FALSE(started);
            EXPECT_LT(took, std::chrono::seconds(kTimeout + 4));
            EXPECT_TRUE(lines.hasRed("no answer")) << lines.all();
            EXPECT_FALSE(files.connected());
            continue;
        }
        ASSERT_TRUE(files.start(lines));
        const auto took = bounded([&] {
            if (b == "stall-list")
                files.list(op);
            else if (b == "stall-read")
                files.download(op, "big.bin", (local.path() / "part.bin").string(), false);
            else
                files.upload(op, (local.path() / "big.bin").string(), "up.bin", false, 0);
        });
        EXPECT_LT(took, std::chrono::seconds(kTimeout + 4));
        EXPECT_TRUE(lines.hasRed("no answer")) << lines.all();
        EXPECT_FALSE(files.connected());
    }
}

// The key is trusted for good on the first connection; the server then comes back on the same
// port with another key, and the second connection is refused without a question.
TEST_F(SftpHostile, AHostKeyThatChangesBetweenConnectionsIsRefused) {
    serve("files");
    int asked = 0;
    prompts.hostKey = [&](const HostKeyQuestion&) {
        ++asked;
        return HostKeyAnswer::TrustAlways;
    };
    ASSERT_TRUE(ssh.open(login, prompts)) << ssh.failure();
    ssh.close();
    server->changeHostKey();
    EXPECT_FALSE(ssh.open(login, prompts));
    EXPECT_EQ(asked, 1);
    const std::string label = "[127.0.0.1]:" + std::to_string(server->port());
    EXPECT_NE(ssh.failure().find("(line 1)"), std::string::npos) << ssh.failure();
    EXPECT_NE(ssh.failure().find("ssh-keygen -R '" + label + "' -f '" + login.knownHostsFile + "'"),
              std::string::npos)
        << ssh.failure();
}

} // namespace
