// The engine's pieces on their own, the way a worker of the transfer pool or a walk of a remote
// tree uses them: a control connection of their own, a reporter that shows nothing, no window.
#include "core/engine/ControlConnection.h"
#include "core/engine/OpContext.h"
#include "core/engine/Reporter.h"
#include "core/engine/ops/FileTransfer.h"
#include "core/engine/ops/RemoteWalker.h"
#include "support/EngineFixture.h"
#include "support/ServerTestNames.h"
#include "support/SilentSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace servertest;

namespace {

using Worker = testsupport::SilentSession;

class EngineOps : public testsupport::EngineFixture {};

TEST_F(EngineOps, ASecondConnectionMovesFilesWithNoWindowAtAll) {
    const std::string content = randomBytes(3 * 1024 * 1024 + 17, 7);
    for (int passive : {1, 0}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        VsftpdServer server;
        writeFile(server.root().path() / "data.bin", content);
        useServer(server, "*", passive);
        Worker w(record);
        ASSERT_TRUE(w.login()) << server.log();
        FtpContext ctx = w.ftpContext();
        ASSERT_TRUE(ctx.exchange("CWD " + server.homePath()).positive());
        TempDir local;
        const fs::path target = local.path() / "data.bin";

        std::uint64_t lastProgress = 0;
        auto r = downloadFile(ctx, "data.bin", target.string(), false,
                              [&](std::uint64_t done) { return (lastProgress = done), true; });
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(lastProgress, content.size());
        EXPECT_EQ(readFile(target), content);
        EXPECT_TRUE(w.said("RETR data.bin"));
        EXPECT_TRUE(w.said("226"));

        // Resume a partial file: REST from its size, the rest appended.
        fs::resize_file(target, 1000000);
        r = downloadFile(ctx, "data.bin", target.string(), true);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.offset, 1000000);
        EXPECT_EQ(r.bytes, content.size() - 1000000);
        EXPECT_EQ(readFile(target), content);

        // A refused RETR leaves an existing local file alone and says why.
        writeFile(local.path() / "keep.txt", "precious");
        r = downloadFile(ctx, "missing.bin", (local.path() / "keep.txt").string(), false);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(w.cancel.requested());
        w.cancel.reset();
        EXPECT_EQ(readFile(local.path() / "keep.txt"), "precious");
        ASSERT_EQ(w.silent.errors().size(), 1u);
        EXPECT_EQ(w.silent.errors()[0].rfind("Cannot read from file 'missing.bin'", 0), 0u);

        // Upload, then an append of the rest.
        r = uploadFile(ctx, target.string(), server.homePath() + "/up.bin", false, 0);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(readFile(server.root().path() / "up.bin"), content);
        fs::resize_file(server.root().path() / "up.bin", 12345);
        r = uploadFile(ctx, target.string(), server.homePath() + "/up.bin", true, 12345);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(readFile(server.root().path() / "up.bin"), content);
        EXPECT_TRUE(w.said("APPE up.bin"));
        EXPECT_TRUE(window.kinds().empty());
    }
}

// A tree with a link back to its root and a folder the account may list but not enter.
TEST_F(EngineOps, TheWalkerListsANestedTreeQuietly) {
    PyFtpOptions options;
    options.noEntry = {"tree/locked"};
    PyFtpServer server(options);
    const fs::path root = server.root().path();
    writeFile(root / "tree/a.txt", "a");
    writeFile(root / "tree/sub/b.txt", "b");
    writeFile(root / "tree/sub/deeper/c.txt", "c");
    writeFile(root / "tree/locked/secret.txt", "s");
    fs::create_directory_symlink("..", root / "tree/sub/up");
    useServer(server);
    Worker w(record);
    ASSERT_TRUE(w.login());
    OpContext ctx = w.context();

    std::vector<std::string> started;
    const WalkResult walk = RemoteWalker(ctx).walk("/tree/", [&](const std::string& folder) {
        started.push_back(folder);
        return true;
    });
    std::vector<std::string> folders;
    for (const auto& f : walk.folders)
        folders.push_back(f.path);
    EXPECT_EQ(folders, (std::vector<std::string>{"/tree/", "/tree/sub/", "/tree/sub/deeper/"}));
    EXPECT_EQ(started.size(), 4u); // the locked folder was tried
    EXPECT_EQ(walk.skipped, (std::vector<std::string>{"/tree/locked/ (cannot enter)"}));
    EXPECT_FALSE(walk.cancelled);
    // The link is listed as what it is, and not walked into.
    const Listing& sub = *walk.folders[1].listing;
    const int up = sub.getDirListID("up");
    ASSERT_GE(up, 0);
    EXPECT_TRUE(sub.isLink(up));
    EXPECT_EQ(walk.folders[2].listing->count(), 1);
    EXPECT_TRUE(window.kinds().empty());
}

// Cancel stops the walk before its next folder.
TEST_F(EngineOps, ACancelledWalkStopsAtTheNextFolder) {
    PyFtpServer server;
    writeFile(server.root().path() / "t/x/y/z.txt", "z");
    useServer(server);
    Worker w(record);
    ASSERT_TRUE(w.login());
    OpContext ctx = w.context();
    const WalkResult walk = RemoteWalker(ctx).walk("/t/", [&](const std::string& folder) {
        if (folder == "/t/x/")
            w.cancel.request();
        return true;
    });
    EXPECT_TRUE(walk.cancelled);
    EXPECT_EQ(walk.folders.size(), 1u);
}

TEST_F(EngineOps, FeaturesOfBothServersAreReadAndTraced) {
    struct Case {
        const char* name;
        bool mlsd, utf8, epsv, eprt, restStream, size, mdtm;
    };
    for (const Case& c : {Case{"pyftpdlib", true, true, true, true, true, true, true},
                          Case{"vsftpd", false, false, true, true, true, true, true}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<testsupport::FtpServer> server;
        if (std::string(c.name) == "vsftpd")
            server = std::make_unique<VsftpdServer>();
        else
            server = std::make_unique<PyFtpServer>();
        useServer(*server);
        Trace::instance().clear();
        Worker w(record);
        ASSERT_TRUE(w.login());
        const ServerCapabilities& caps = w.control.features().server();
        EXPECT_TRUE(caps.featAnswered);
        EXPECT_EQ(caps.mlsd, c.mlsd);
        EXPECT_EQ(caps.utf8, c.utf8);
        EXPECT_EQ(caps.epsv, c.epsv);
        EXPECT_EQ(caps.eprt, c.eprt);
        EXPECT_EQ(caps.restStream, c.restStream);
        EXPECT_EQ(caps.size, c.size);
        EXPECT_EQ(caps.mdtm, c.mdtm);
        EXPECT_FALSE(caps.authTls); // neither test server offers TLS
        const auto trace = Trace::instance().debugLines();
        EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [&](const std::string& l) {
            return l.find("Server features: " + caps.describe()) != std::string::npos;
        }));
        // FEAT is the engine's own business: the pane never shows it.
        EXPECT_FALSE(w.said("FEAT"));
    }
}

} // namespace
