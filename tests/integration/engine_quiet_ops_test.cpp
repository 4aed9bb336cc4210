// Operations that change the server's tree on a connection with nobody watching: permissions
// changed with SITE CHMOD (the properties window's engine side), and the missing folders an
// upload makes on its way.
#include "core/engine/ops/ChangeMode.h"
#include "core/engine/ops/MakeFolders.h"
#include "support/EngineFixture.h"
#include "support/ServerTestNames.h"
#include "support/SilentSession.h"

#include <filesystem>
#include <sys/stat.h>

using namespace servertest;

namespace {

using Session = testsupport::SilentSession;

// Reads the permission bits with lstat, so a symlink reports its own mode and not its target's.
// The 07777 mask keeps setuid, setgid and sticky along with rwx. A failed lstat records a test
// failure naming the path and then returns 0, because the struct was zeroed.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

class EngineChangeMode : public testsupport::EngineFixture {};

// changeMode on a single file, then changeModeRecursive on a tree holding a file link and an empty
// folder, then on a root-level link to a folder; none of the links may carry the change to the
// keep folder.
TEST_F(EngineChangeMode, OneFileAndAWholeTreeButNeverThroughALink) {
    PyFtpServer server;
    const fs::path root = server.root().path();
    writeFile(root / "single.txt", "s");
    writeFile(root / "tree/a.txt", "a");
    writeFile(root / "tree/sub/b.txt", "b");
    writeFile(root / "keep/precious.txt", "p");
    fs::create_directories(root / "tree/sub/empty");
    // The target is relative to tree/sub, so "../../keep/precious.txt" resolves to
    // root/keep/precious.txt, which lies outside the tree being changed.
    fs::create_symlink("../../keep/precious.txt", root / "tree/sub/link");
    // A known mode on the file behind the link, so a followed link would show up as a mode other
    // than 0644.
    fs::permissions(root / "keep/precious.txt", fs::perms(0644));
    useServer(server);
    Session s(record);
    ASSERT_TRUE(s.login()) << server.log();
    OpContext ctx = s.context();

    const ChangeModeResult one = changeMode(ctx, "/single.txt", "600");
    EXPECT_EQ(one.changed, 1);
    EXPECT_EQ(modeOf(root / "single.txt"), 0600u);

    // The count of 5 is tree, tree/sub and tree/sub/empty plus a.txt and b.txt. The link is
    // neither changed nor counted.
    const ChangeModeResult tree = changeModeRecursive(ctx, "/tree/", "750");
    EXPECT_EQ(tree.changed, 5); // two files, three folders
    EXPECT_EQ(tree.refused, 0);
    for (const char* p : {"tree", "tree/a.txt", "tree/sub", "tree/sub/b.txt", "tree/sub/empty"})
        EXPECT_EQ(modeOf(root / p), 0750u) << p;
    EXPECT_EQ(modeOf(root / "keep/precious.txt"), 0644u);
    // The tree was walked without a word; only the changes are in the conversation.
    EXPECT_EQ(s.sent("SITE CHMOD 750 /tree/sub/link"), 0);
    // All five commands begin with this text, so the count equals the number of changed paths.
    EXPECT_EQ(s.sent("SITE CHMOD 750 /tree"), 5);

    // A link to a folder, which pyftpdlib's MLSD shows as a folder, is not walked either.
    fs::create_directory_symlink("keep", root / "keeplink");
    // The test never sets keep's mode, so it is read first and compared afterwards.
    const auto keepMode = modeOf(root / "keep");
    const ChangeModeResult link = changeModeRecursive(ctx, "/keeplink/", "700");
    EXPECT_EQ(link.changed, 0);
    EXPECT_EQ(modeOf(root / "keep"), keepMode);
    EXPECT_EQ(modeOf(root / "keep/precious.txt"), 0644u);
}

TEST_F(EngineChangeMode, WhatIsNotAModeIsNeverSent) {
    PyFtpServer server;
    writeFile(server.root().path() / "f.txt", "f");
    fs::permissions(server.root().path() / "f.txt", fs::perms(0644));
    useServer(server);
    Session s(record);
    ASSERT_TRUE(s.login()) << server.log();
    OpContext ctx = s.context();
    // Each value is rejected before anything is sent: empty, a non-octal digit, a trailing letter,
    // five digits, a second path after a space, and a CR LF that would otherwise put a DELE on the
    // control connection.
    for (const char* mode : {"", "8", "64a", "75501", "644 /other", "7\r\nDELE f.txt"}) {
        SCOPED_TRACE(mode);
        const ChangeModeResult r = changeMode(ctx, "/f.txt", mode);
        EXPECT_EQ(r.changed + r.refused, 0);
        // Each rejection writes one message that quotes the mode exactly as given.
        EXPECT_EQ(s.sent("Not a permission mode: " + std::string(mode)), 1);
    }
    // Checked after all six values: no SITE CHMOD of any kind reached the server.
    EXPECT_EQ(s.sent("SITE CHMOD"), 0);
    EXPECT_EQ(modeOf(server.root().path() / "f.txt"), 0644u);
}

TEST_F(EngineChangeMode, ARefusalIsCountedAndChangesNothing) {
    // vsftpd never lets an anonymous user change modes.
    VsftpdServer server;
    writeFile(server.root().path() / "f.txt", "f");
    fs::permissions(server.root().path() / "f.txt", fs::perms(0644));
    useServer(server);
    Session s(record);
    ASSERT_TRUE(s.login()) << server.log();
    OpContext ctx = s.context();
    // Paths on vsftpd are built from homePath(), while the pyftpdlib tests here use paths from
    // "/".
    const ChangeModeResult r = changeMode(ctx, server.homePath() + "/f.txt", "600");
    EXPECT_EQ(r.changed, 0);
    // A server refusal counts in refused, apart from changed, and the file keeps its mode.
    EXPECT_EQ(r.refused, 1);
    EXPECT_EQ(modeOf(server.root().path() / "f.txt"), 0644u);
}

class EngineMakeFolders : public testsupport::EngineFixture {};

TEST_F(EngineMakeFolders, MakesWhatIsMissingAndComesBackOrSaysWhyNot) {
    // current is the folder entered before the call. made lists folders that must exist
    // afterwards; "p/q" is listed to show the existing folder survives. error is the exact error
    // box expected, and when it is set a cancel must be requested too.
    struct Case {
        const char* what;
        const char* current;
        const char* target;
        bool ok;
        std::vector<std::string> made; // folders that exist afterwards
        const char* error;             // the error box, if any
    };
    // The cases share one server and run in order. The third expects a/b to exist already because
    // the first case made a/b/c.
    const Case cases[] = {
        {"below the current folder", "/", "/a/b/c/", true, {"a/b/c"}, nullptr},
        {"beside the current folder", "/p/q/", "/p/r/s/", true, {"p/r/s", "p/q"}, nullptr},
        {"all there already", "/p/q/", "/a/b/", true, {"a/b"}, nullptr},
        {"a file in the way",
         "/",
         "/f/x/",
         false,
         {},
         "Cannot replace f: There is already a file with the same name as the folder name you "
         "specified. Specify a different name."},
        {"a folder that cannot be entered",
         "/",
         "/closed/x/",
         false,
         {},
         "Can't create remote directories, no permission, aborting."},
    };
    PyFtpOptions options;
    // "closed" is the folder the fifth case expects the permission error for.
    options.noEntry = {"closed"};
    PyFtpServer server(options);
    const fs::path root = server.root().path();
    fs::create_directories(root / "a");
    fs::create_directories(root / "p/q");
    // A regular file named f blocks /f/x/ and must not be replaced.
    writeFile(root / "f", "a file");
    useServer(server);
    Session s(record);
    ASSERT_TRUE(s.login()) << server.log();
    OpContext ctx = s.context();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own folder, whatever folder the previous case left the server
        // in.
        ASSERT_TRUE(ctx.fs.changeFolder(ctx, c.current));
        // The error count is read first so each case checks only the errors it produced itself.
        const std::size_t errors = s.silent.errors().size();
        const MakeFoldersResult r = makeFolders(ctx, c.current, c.target);
        EXPECT_EQ(r.ok, c.ok);
        for (const auto& f : c.made)
            EXPECT_TRUE(fs::is_directory(root / f)) << f;
        if (c.error) {
            ASSERT_EQ(s.silent.errors().size(), errors + 1);
            EXPECT_EQ(s.silent.errors().back(), c.error);
            EXPECT_TRUE(s.cancel.requested());
        } else {
            EXPECT_EQ(s.silent.errors().size(), errors);
            EXPECT_FALSE(s.cancel.requested());
        }
        // A failing case leaves a cancel requested. Resetting it keeps the next case from starting
        // cancelled.
        s.cancel.reset();
        // Wherever the folders led, the server is back where it was.
        EXPECT_EQ(ctx.fs.currentFolder(ctx).path, c.current);
    }
    // After all cases, closed/x was never made and f is still a file.
    EXPECT_FALSE(fs::exists(root / "closed/x"));
    EXPECT_TRUE(fs::is_regular_file(root / "f"));
}

} // namespace
