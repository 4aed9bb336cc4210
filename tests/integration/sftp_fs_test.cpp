// SftpFs and its SSH session against OpenSSH's sshd on 127.0.0.1: host keys known, unknown and
// changed, the ways to log in, and every file operation the features build on.
#include "core/engine/OpContext.h"
#include "core/engine/sftp/SftpFs.h"
#include "core/engine/sftp/SshSession.h"
#include "support/SshServer.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tandrel;
using testsupport::readFile;
using testsupport::SshServer;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {

// Each test gets its own sshd from SshServer, a local temp folder holding known_hosts, and one
// SshSession with an SftpFs bound to it. ctx bundles the file system, the silent reporter, the
// cancel token and the host record for every SftpFs call.
class SftpTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty reason means sshd can run. Otherwise the test is skipped before any server is
        // made, and the test body never runs.
        const std::string why = SshServer::skipReason();
        if (!why.empty())
            GTEST_SKIP() << why;
        server = std::make_unique<SshServer>();
        login.port = server->port();
        login.user = server->user();
        login.keyFolder = server->keyFolder();
        login.knownHostsFile = (local.path() / "known_hosts").string();
        // With the agent off, logins depend only on the key folder and password set here.
        login.useAgent = false;
        login.timeoutSeconds = 10;
        // Seeds known_hosts with the server's own line so that connect() opens without a host key
        // question. The host key tests overwrite this file.
        std::ofstream(login.knownHostsFile) << server->knownHostsLine();
    }
    // Logged in with the key and the SFTP channel open, in the home folder.
    void connect() {
        // ASSERT_TRUE inside a helper leaves only connect(). The calling test carries on after a
        // failure, and its later checks fail as well.
        ASSERT_TRUE(ssh.open(login, prompts)) << ssh.failure() << "\n" << server->log();
        ASSERT_TRUE(sftp.start(silent));
    }
    fs::path home(const std::string& relative = {}) const {
        return fs::path(server->homePath()) / relative;
    }
    // A file the account owns, as if it had uploaded it.
    void serverFile(const std::string& relative, const std::string& content) {
        writeFile(home(relative), content);
        // writeFile runs as the test's own user, so the whole home folder is handed to the
        // server's account; only then can SFTP rename, chmod and delete there.
        testsupport::runCommand("chown -R " + server->user() + " '" + server->homePath() + "'");
    }

    std::unique_ptr<SshServer> server;
    TempDir local;
    SshLogin login;
    SshPrompts prompts;
    SshSession ssh;
    // Members are built in declaration order. ssh comes before sftp, flag before cancel, and all
    // of them before ctx, which refers to them.
    SftpFs sftp{ssh};
    SilentReporter silent;
    std::atomic<bool> flag{false};
    CancelToken cancel{flag};
    HostRecord record;
    OpContext ctx{sftp, silent, cancel, record};
};

TEST_F(SftpTest, LogsInWithAKeyOrThePasswordAndNamesWhatFailed) {
    const TempDir noKeys;
    struct Case {
        const char* name;
        bool withKeys;
        std::string password;
        bool ok;
        const char* said;
    };
    const Case cases[] = {
        {"key", true, "", true, ""},
        {"password", false, server->password(), true, ""},
        {"wrong password", false, "wrong", false, "(tried: password)"},
        {"nothing to try", false, "", false, "no key, no password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // noKeys is an empty folder, so the password cases have no key to try.
        login.keyFolder = c.withKeys ? server->keyFolder() : noKeys.str();
        login.password = c.password;
        // A fresh session per case, so no earlier login carries over.
        SshSession session;
        EXPECT_EQ(session.open(login, prompts), c.ok) << session.failure();
        EXPECT_NE(session.failure().find(c.said), std::string::npos) << session.failure();
        EXPECT_EQ(session.isOpen(), c.ok);
    }
}

TEST_F(SftpTest, UnknownHostKeyIsPutToTheUserAndTrustedOnceOrAlways) {
    // The bracketed host:port form is how known_hosts names a host on a non-default port.
    const std::string label = "[127.0.0.1]:" + std::to_string(server->port());
    for (const HostKeyAnswer answer :
         {HostKeyAnswer::Cancel, HostKeyAnswer::TrustOnce, HostKeyAnswer::TrustAlways}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // Emptying known_hosts makes the key unknown again for each answer.
        std::ofstream(login.knownHostsFile, std::ios::trunc) << "";
        std::vector<HostKeyQuestion> asked;
        prompts.hostKey = [&](const HostKeyQuestion& q) {
            asked.push_back(q);
            return answer;
        };
        SshSession first;
        EXPECT_EQ(first.open(login, prompts), answer != HostKeyAnswer::Cancel) << first.failure();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].host, "127.0.0.1");
        EXPECT_EQ(asked[0].port, server->port());
        EXPECT_EQ(asked[0].keyType, "ssh-ed25519");
        // rfind with position 0 checks that the fingerprint starts with "SHA256:".
        EXPECT_EQ(asked[0].sha256Fingerprint.rfind("SHA256:", 0), 0u);
        if (answer == HostKeyAnswer::Cancel) {
            EXPECT_NE(first.failure().find("not accepted"), std::string::npos);
        }

        // Only a key trusted always is known the next time.
        SshSession second;
        second.open(login, prompts);
        // The second open asks again unless the key was saved. That gives 1 question in all for
        // TrustAlways and 2 for the other answers. The second open's own result is not checked.
        EXPECT_EQ(asked.size(), answer == HostKeyAnswer::TrustAlways ? 1u : 2u);
        EXPECT_EQ(readFile(login.knownHostsFile).find(label) != std::string::npos,
                  answer == HostKeyAnswer::TrustAlways);
    }
}

TEST_F(SftpTest, ChangedHostKeyIsRefusedWithoutAskingAndNamesTheLine) {
    const std::string label = "[127.0.0.1]:" + std::to_string(server->port());
    std::ofstream(login.knownHostsFile, std::ios::trunc)
        << "[127.0.0.1]:1 " << server->otherHostKey() << label << " " << server->otherHostKey();
    bool asked = false;
    prompts.hostKey = [&](const HostKeyQuestion&) {
        asked = true;
        return HostKeyAnswer::TrustAlways;
    };
    EXPECT_FALSE(ssh.open(login, prompts));
    // A changed key is refused before the prompt, even though the prompt here would trust it
    // always.
    EXPECT_FALSE(asked);
    EXPECT_NE(ssh.failure().find("(line 2)"), std::string::npos) << ssh.failure();
    // The failure carries the ssh-keygen -R command that removes the stale entry from this very
    // file.
    EXPECT_NE(ssh.failure().find("ssh-keygen -R '" + label + "' -f '" + login.knownHostsFile + "'"),
              std::string::npos)
        << ssh.failure();
}

TEST_F(SftpTest, ListsAndMovesBetweenFolders) {
    serverFile("a/b/file.txt", "12345");
    serverFile("a/top.bin", std::string(70000, 'x'));
    // The link target is relative to folder a, so it points at a/b/file.txt.
    fs::create_symlink("b/file.txt", home("a/link"));
    ::chmod(home("a/top.bin").c_str(), 04750);
    connect();
    EXPECT_EQ(sftp.currentFolder(ctx).path, server->homePath() + "/");

    // "a/b/../." resolves to a. The current folder is reported with a trailing slash.
    ASSERT_TRUE(sftp.changeFolder(ctx, "a/b/../."));
    EXPECT_EQ(sftp.currentFolder(ctx).path, server->homePath() + "/a/");
    const ListResult r = sftp.list(ctx);
    ASSERT_TRUE(r.listed);
    // The rows checked below come in the order b, link, top.bin.
    ASSERT_EQ(r.listing->count(), 3);
    const ListingRow& b = r.listing->row(0);
    const ListingRow& link = r.listing->row(1);
    const ListingRow& top = r.listing->row(2);
    EXPECT_EQ(b.name, "b");
    EXPECT_TRUE(b.isFolder());
    EXPECT_EQ(link.name, "link");
    EXPECT_TRUE(link.isLink());
    EXPECT_EQ(link.linkTarget, "b/file.txt");
    EXPECT_EQ(top.size, 70000);
    EXPECT_EQ(permissionsText(top), "-rwsr-x---");
    EXPECT_TRUE(top.time.utc);

    // A file and a missing name both fail, and the current folder stays /a/.
    EXPECT_FALSE(sftp.changeFolder(ctx, "top.bin"));
    EXPECT_FALSE(sftp.changeFolder(ctx, "missing"));
    EXPECT_EQ(sftp.currentFolder(ctx).path, server->homePath() + "/a/");
    sftp.changeToParent(ctx);
    EXPECT_EQ(sftp.currentFolder(ctx).path, server->homePath() + "/");
}

TEST_F(SftpTest, ChangesFilesAndReadsTheirFacts) {
    serverFile("f.txt", "hello");
    connect();
    EXPECT_TRUE(sftp.makeFolder(ctx, "made").ok);
    EXPECT_TRUE(fs::is_directory(home("made")));
    // Making a folder that already exists fails.
    EXPECT_FALSE(sftp.makeFolder(ctx, "made").ok);

    const RenameResult missing = sftp.rename(ctx, "nothing", "x");
    // A missing source is flagged as the old name being refused, apart from other failures.
    EXPECT_TRUE(missing.oldNameRefused);
    EXPECT_TRUE(sftp.rename(ctx, "f.txt", "made/g.txt").ok);
    EXPECT_EQ(readFile(home("made/g.txt")), "hello");

    // "640" is octal: owner read and write, group read, others nothing.
    EXPECT_TRUE(sftp.changeMode(ctx, "made/g.txt", "640").ok);
    EXPECT_EQ(fs::status(home("made/g.txt")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // "9x" is not an octal mode and is refused.
    EXPECT_FALSE(sftp.changeMode(ctx, "made/g.txt", "9x").ok);

    EXPECT_TRUE(sftp.setModifiedTime(ctx, "made/g.txt", 1709294400).ok);
    const ItemFacts facts = sftp.facts(ctx, "made/g.txt", kFactSize | kFactModified);
    EXPECT_EQ(facts.size, 5);
    EXPECT_EQ(facts.modified, 1709294400);
    // A missing name yields no size.
    EXPECT_FALSE(sftp.facts(ctx, "gone", kFactSize).size);

    // A folder that still holds g.txt cannot be deleted.
    EXPECT_FALSE(sftp.deleteFolder(ctx, "made").ok); // not empty
    EXPECT_TRUE(sftp.deleteFile(ctx, "made/g.txt").ok);
    EXPECT_TRUE(sftp.deleteFolder(ctx, "made").ok);
    EXPECT_FALSE(fs::exists(home("made")));
    EXPECT_FALSE(sftp.deleteFile(ctx, "made/g.txt").ok);

    // SFTP takes no raw commands. keepAlive with an FTP verb must still leave the session
    // connected.
    EXPECT_FALSE(sftp.rawCommand(ctx, "SITE HELP"));
    sftp.keepAlive(ctx, "NOOP");
    EXPECT_TRUE(sftp.connected());
    for (const FsFeature f : {FsFeature::RawCommands, FsFeature::ServerHelp,
                              FsFeature::ServerToServer, FsFeature::ListingHidesLinks})
        EXPECT_FALSE(sftp.offers(f));
    for (const FsFeature f :
         {FsFeature::ChangeMode, FsFeature::ModifiedTime, FsFeature::SetModifiedTime})
        EXPECT_TRUE(sftp.offers(f));
}

TEST_F(SftpTest, TransfersResumeAndStop) {
    // Forty full reads plus 321 bytes, so the last read is a short one.
    const std::string data = testsupport::randomBytes(40 * SftpFs::kReadSize + 321, 7);
    serverFile("big.bin", data);
    connect();
    const fs::path target = local.path() / "big.bin";

    FileTransferResult r = sftp.download(ctx, "big.bin", target.string(), false);
    EXPECT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.bytes, data.size());
    EXPECT_EQ(readFile(target), data);

    // Stopped after three reads: what arrived stays for the resume.
    int calls = 0;
    // ++calls < 3 is true on calls 1 and 2 and false on call 3. The download stops there, keeping
    // three reads: 3 * kReadSize bytes.
    r = sftp.download(ctx, "big.bin", target.string(), false,
                      [&](std::uint64_t) { return ++calls < 3; });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failure, "stopped");
    ASSERT_EQ(fs::file_size(target), 3 * SftpFs::kReadSize);
    // With resume on, the download starts from the local file's size, which is the offset
    // reported.
    r = sftp.download(ctx, "big.bin", target.string(), true, {},
                      static_cast<std::int64_t>(data.size()));
    EXPECT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.offset, 3 * SftpFs::kReadSize);
    EXPECT_EQ(readFile(target), data);

    // Fewer bytes than announced is a failure, whatever the server says.
    r = sftp.download(ctx, "big.bin", target.string(), false, {},
                      static_cast<std::int64_t>(data.size()) + 1);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(cancel.requested());
    cancel.reset();

    ASSERT_TRUE(sftp.makeFolder(ctx, "up").ok);
    ASSERT_TRUE(sftp.changeFolder(ctx, "up"));
    calls = 0;
    // The remote name carries /elsewhere/, yet the file is checked in up/, the current folder.
    // ++calls < 2 stops it after two writes.
    r = sftp.upload(ctx, target.string(), "/elsewhere/big.bin", false, 0,
                    [&](std::uint64_t) { return ++calls < 2; });
    EXPECT_EQ(r.failure, "stopped");
    ASSERT_EQ(fs::file_size(home("up/big.bin")), 2 * SftpFs::kWriteSize);
    // Resume continues from the given offset, 2 * kWriteSize, up to the whole file.
    r = sftp.upload(ctx, target.string(), "big.bin", true, 2 * SftpFs::kWriteSize);
    EXPECT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(r.offset, 2 * SftpFs::kWriteSize);
    EXPECT_EQ(readFile(home("up/big.bin")), data);

    // A missing remote file fails, sets the cancel token, and the last reported error carries the
    // server's "No such file" text.
    r = sftp.download(ctx, "missing.bin", (local.path() / "m").string(), false);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(cancel.requested());
    EXPECT_NE(silent.errors().back().find("No such file"), std::string::npos);
}

} // namespace
