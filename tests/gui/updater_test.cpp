// The launcher's update check against a local HTTPS service with a test certificate
// authority: the rules it decides by, and whole runs from the first request to the started
// program.
#include "launcher/Hooks.h"
#include "launcher/NewVersionQuestion.h"
#include "launcher/UpdateCheck.h"
#include "launcher/UpdateDownloadProgress.h"
#include "launcher/UpdateRules.h"
#include "launcher/UpdateWorker.h"
#include "platform/http/HttpClient.h"
#include "platform/registry/Registry.h"
#include "platform/sign/Ed25519Signature.h"
#include "shared/GlobalConsts.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"
#include "support/UpdateServer.h"
#include "support/ZipMaker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tandrel::launcher;
using namespace testsupport;
using Outcome = UpdateWorker::Outcome;

// ---------------------------------------------------------------------------------------------
// Rules

TEST(UpdateRules, QueryCarriesMajorMinorAndBuild) {
    // A version must have exactly four numeric parts.
    const auto v = parseVersion("1.2.0.35");
    ASSERT_TRUE(v);
    EXPECT_EQ(serviceQuery("https://u.example/", *v, "file"),
              "https://u.example/patches/tandrel.php?x=1&y=2&z=35&what=file");
    // Refused: empty, three or five parts, a letter, an empty part, a leading blank.
    for (const char* bad : {"", "1.2.0", "1.2.0.35.1", "1.2.x.35", "1..0.35", " 1.2.0.35"})
        EXPECT_FALSE(parseVersion(bad)) << bad;
}

TEST(UpdateRules, AnswersAreTakenExactly) {
    // Only plain decimal digits are taken as a size.
    EXPECT_EQ(parseSize("12345"), 12345);
    EXPECT_EQ(parseSize("0"), 0);
    // A trailing line break, a leading blank, a sign and an exponent are all refused. So is twenty
    // digits, which do not fit a 64-bit size.
    for (const char* bad : {"", "12345\n", " 12", "-1", "1e5", "99999999999999999999"})
        EXPECT_FALSE(parseSize(bad)) << bad;
}

// Only the last part of the address may become a file name, and it must be a visible name ending
// in .zip in any case. Names without that ending are refused, as are anything with a query, an
// encoded slash, a blank or a line break.
TEST(UpdateRules, ArchiveNamesThatMayBeWrittenIntoTheInstallation) {
    const struct {
        const char* address;
        const char* name; // "" when refused
    } cases[] = {
        {"https://h/dl/patch7.zip", "patch7.zip"},
        {"https://h/dl/Tandrel-1.2_1+b.ZIP", "Tandrel-1.2_1+b.ZIP"},
        {"https://h/dl/", ""},
        {"https://h/dl/..", ""},
        {"https://h/dl/.zip", ""},
        {"https://h/dl/.hidden.zip", ""},
        {"https://h/dl/tandrel", ""}, // would replace the launcher with an archive
        {"https://h/dl/tandrel-core.exe", ""},
        {"https://h/get?f=a.zip", ""},
        {"https://h/dl/a%2F..%2Fb.zip", ""},
        {"https://h/dl/a b.zip", ""},
        {"NONEW\n", ""}, // a reply with a line break is an address, a bad one
    };
    for (const auto& c : cases) {
        // An empty result means refused, and the table writes that as "".
        const auto name = archiveFileName(c.address);
        EXPECT_EQ(name.value_or(""), c.name) << c.address;
    }
    // The program to start is the archive name without its .zip.
    EXPECT_EQ(updateProgramName("patch7.zip"), "patch7");
}

// Rounds to the nearest percent and caps at 100. Worked: 5/1000 is 0.5%, giving 1; 994/1000 is
// 99.4%, giving 99. A zero or negative size gives 0. Sizes past 32 bits still work: 3·2^32 of
// 4·2^32 gives 75.
TEST(UpdateRules, ProgressPercentWithUnknownOrWrongSizes) {
    const struct {
        std::int64_t received, size;
        int percent;
    } cases[] = {{0, 1000, 0},      {5, 1000, 1},
                 {994, 1000, 99},   {1000, 1000, 100},
                 {50, 0, 0},        {50, -3, 0},
                 {2000, 1000, 100}, {std::int64_t{3} << 32, std::int64_t{4} << 32, 75}};
    // Each case names its numbers in the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(progressPercent(c.received, c.size), c.percent) << c.received << "/" << c.size;
}

// Only a regular, executable file inside the installation may start. Refused: a file without
// execute rights, a link even to an executable file, a folder, a missing file, and a path that
// climbs out with "..".
TEST(UpdateRules, OnlyARegularExecutableInsideTheInstallationStarts) {
    TempDir top;
    const fs::path install = top.path() / "install";
    writeFile(install / "patch7", "#!/bin/sh\n");
    fs::permissions(install / "patch7", fs::perms::owner_all);
    writeFile(install / "plain", "data");
    writeFile(top.path() / "elsewhere", "#!/bin/sh\n");
    fs::permissions(top.path() / "elsewhere", fs::perms::owner_all);
    // The link's target is executable but lies outside the installation, and the link itself is
    // refused.
    fs::create_symlink(top.path() / "elsewhere", install / "linked");
    fs::create_directories(install / "folder");
    const std::string dir = install.string() + "/";
    EXPECT_TRUE(isStartableProgram(dir, dir + "patch7"));
    EXPECT_FALSE(isStartableProgram(dir, dir + "plain"));
    EXPECT_FALSE(isStartableProgram(dir, dir + "linked"));
    EXPECT_FALSE(isStartableProgram(dir, dir + "folder"));
    EXPECT_FALSE(isStartableProgram(dir, dir + "missing"));
    // "../elsewhere" names a real executable file, yet it is outside the folder and is refused.
    EXPECT_FALSE(isStartableProgram(dir, dir + "../elsewhere"));
}

TEST(UpdateRules, TheSignatureLiesBesideTheArchiveAndTheBuiltInKeyIsEd25519OrNone) {
    EXPECT_EQ(signatureAddress("https://h/dl/patch7.zip"), "https://h/dl/patch7.zip.sig");
    const std::string key = builtInUpdateSigningKey();
    // A build either trusts no key, in which case the key is empty, or trusts a valid Ed25519
    // public key.
    EXPECT_TRUE(key.empty() || platform::sign::isEd25519PublicKey(key)) << key;
    EXPECT_TRUE(platform::sign::isEd25519PublicKey(TestSigningKey().publicKeyPem()));
    EXPECT_FALSE(platform::sign::isEd25519PublicKey(""));
    // A key header with no valid key after it is refused.
    EXPECT_FALSE(platform::sign::isEd25519PublicKey("-----BEGIN PUBLIC KEY-----\nAAAA\n"));
}

// The offered version is percent-encoded, so "&x=1" stays inside the version value and cannot add
// a parameter.
TEST(UpdateQuestion, ChangelogAddressEncodesTheOfferedVersion) {
    EXPECT_EQ(
        changelogAddress(QStringLiteral("https://u.example/"), QStringLiteral("1.3 beta&x=1")),
        QStringLiteral("https://u.example/changelog.php?version=1.3%20beta%26x%3D1"));
}

// ---------------------------------------------------------------------------------------------
// Whole runs

namespace {

// The version is used both as the session program's stamp and as the argument to each check.
constexpr const char* kInstalled = "1.2.0.35";

// The update program the archives bring: it leaves a mark in the folder it was started in.
const std::string kStandIn = "#!/bin/sh\necho \"started in $(pwd)\" > started.txt\n";

// Each run gets its own registry, an installation folder inside a temporary folder, a test
// authority the HTTP client is told to trust, a signing key the launcher trusts, and a running
// timer. The timer shows whether the check stops further checks.
class UpdateRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Requests go to a loopback server only, never through a proxy.
        for (const char* proxy : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(proxy); // loopback only, never through a proxy
        // The extra authority is passed to the HTTP client through the environment; TearDown
        // removes it again.
        setenv(platform::http::kExtraCaEnv, authority.caFile().c_str(), 1);
        fs::create_directories(install);
        // The question shows the installed version read from the session program's stamp.
        writeFile(install / "tandrel-core", std::string("\x7f"
                                                        "ELF...TANDREL-FILEVERSION:") +
                                                kInstalled + "\n");
        // The launcher finds the installation through this registry value.
        platform::Registry reg;
        reg.writeString(tandrel::kRootKey, "InstallDir", install.string());
        // The timer is running before each check, so a test can see whether the check stopped it.
        checkTimer.start(60'000);
        // Only archives signed by `publisher` are trusted.
        updates.setSigningKey(publisher.publicKeyPem());
    }
    void TearDown() override { unsetenv(platform::http::kExtraCaEnv); }

    // `hang` is handed to the server; the stalled-service test passes "file".
    void startServer(const TestAuthority& signer, const std::string& hang = "") {
        server = std::make_unique<UpdateServer>(signer, hang);
        // The launcher reads the service address from the registry.
        platform::Registry().writeString(tandrel::kRootKey, "updateServer", server->address());
    }
    // An update on offer: `entries` make the archive patch7.zip, signed with the key the
    // launcher trusts.
    void offer(const std::vector<ZipEntry>& entries, const std::string& name = "patch7.zip") {
        // The archive is built outside the installation, so the installation only gets what the
        // update writes.
        const fs::path zip = top.path() / name;
        makeZip(zip, entries);
        const std::string bytes = readFile(zip);
        // The archive is served together with a signature made by the trusted key.
        server->addSignedFile(name, bytes, publisher);
        server->setAnswer("file", server->address() + "/" + name);
        server->setAnswer("versionString", "1.2.1.40");
        // The announced size is the archive's exact length.
        server->setAnswer("size", std::to_string(bytes.size()));
    }
    // Runs one check to its end; answers the question with `answer` when one comes.
    Outcome runCheck(const std::function<void(NewVersionQuestion*)>& answer = {}) {
        // Starts a worker, which this loop then pumps until it has finished.
        updates.check(QString::fromLatin1(kInstalled));
        EXPECT_TRUE(updates.worker());
        bool asked = false;
        EXPECT_TRUE(pumpUntil([&] {
            // The answer callback runs once, the first time the question is seen.
            if (!asked && updates.newVersionForm()->isVisible()) {
                asked = true;
                if (answer)
                    answer(updates.newVersionForm());
            }
            return updates.worker()->finished();
        }));
        // Records whether a question came during this run.
        questionShown = asked;
        return updates.worker()->outcome();
    }
    // Asking for the size counts as downloading too. The declined run shows that the size is not
    // asked before the user says Yes.
    bool downloaded() const {
        for (const auto& r : server->requests())
            if (r.find("patch7.zip") != std::string::npos ||
                r.find("what=size") != std::string::npos)
                return true;
        return false;
    }

    TempRegistry registry;
    TempDir top;
    fs::path install = top.path() / "install";
    TestAuthority authority{"Tandrel Test CA"};
    TestSigningKey publisher;
    std::unique_ptr<UpdateServer> server;
    QTimer checkTimer;
    // The check is given the timer, so it can stop further checks.
    UpdateCheck updates{&checkTimer};
    bool questionShown = false;
};

// The Yes button is found by its object name.
void clickYes(NewVersionQuestion* f) {
    f->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
}

// Every path below `dir` with the bytes of each file, hidden ones included.
std::map<std::string, std::string> folderContents(const fs::path& dir) {
    // Folders are recorded as "<folder>", so the comparison catches new files, changed bytes and
    // new folders alike.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        out[fs::relative(entry.path(), dir).string()] =
            entry.is_regular_file() ? readFile(entry.path()) : std::string("<folder>");
    return out;
}

} // namespace

// "NONEW" ends the run after a single request, with no question asked.
TEST_F(UpdateRun, NoUpdateAsksOnceAndSwitchesTheCheckOnWhenUnset) {
    startServer(authority);
    server->setAnswer("file", "NONEW");
    EXPECT_EQ(runCheck(), Outcome::NoUpdate);
    EXPECT_FALSE(questionShown);
    EXPECT_EQ(server->requests(),
              std::vector<std::string>{"/patches/tandrel.php?x=1&y=2&z=35&what=file"});
    // An unset autoupdate value is stored as 1 after the check.
    EXPECT_EQ(platform::Registry().readInt(tandrel::kRootKey, "autoupdate"), 1);
    // With no update found, the timer keeps running for later checks.
    EXPECT_TRUE(checkTimer.isActive());

    // An "ERROR" reply also counts as no update, not as a failure.
    server->setAnswer("file", "ERROR");
    EXPECT_EQ(runCheck(), Outcome::NoUpdate);
}

// Switched off: the service is never asked.
TEST_F(UpdateRun, SwitchedOffMakesNoRequest) {
    startServer(authority);
    platform::Registry().writeInt(tandrel::kRootKey, "autoupdate", 0);
    EXPECT_EQ(runCheck(), Outcome::Disabled);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(UpdateRun, AcceptedUpdateIsDownloadedUnpackedAndStarted) {
    startServer(authority);
    // 0100755 marks a regular file with execute rights.
    offer({{"patch7", kStandIn, 0100755}, {"docs/changes.txt", "what is new"}});
    QString currentLabel, newLabel;
    const Outcome outcome = runCheck([&](NewVersionQuestion* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Tandrel update available!"));
        currentLabel = f->findChild<QLabel*>(QStringLiteral("currentVersion"))->text();
        newLabel = f->findChild<QLabel*>(QStringLiteral("newVersion"))->text();
        // Before any click, the answer reads NONE_SELECTED.
        EXPECT_EQ(f->answer(), QStringLiteral("NONE_SELECTED"));
        clickYes(f);
    });
    ASSERT_EQ(outcome, Outcome::Started) << ::testing::PrintToString(server->requests());
    EXPECT_EQ(currentLabel, QString::fromLatin1(kInstalled));
    EXPECT_EQ(newLabel, QStringLiteral("1.2.1.40"));
    EXPECT_FALSE(updates.newVersionForm()->isVisible());
    // Once Yes is answered the timer stops, so no second question comes in this run.
    EXPECT_FALSE(checkTimer.isActive()); // one question per run of the launcher

    // The archive's size in bytes; the label reads "Downloading: N of N" when the whole archive
    // has arrived.
    const std::string size = std::to_string(fs::file_size(top.path() / "patch7.zip"));
    pumpUntil([&] { return updates.downloadProgress()->percent() == 100; }, 5s);
    EXPECT_TRUE(updates.downloadProgress()->isVisible());
    EXPECT_EQ(updates.downloadProgress()->labelText(),
              QString::fromStdString("Downloading: " + size + " of " + size));
    // The archive's contents are unpacked into the installation, and the archive itself is kept
    // there.
    EXPECT_EQ(readFile(install / "docs/changes.txt"), "what is new");
    EXPECT_EQ(readFile(install / "patch7.zip"), readFile(top.path() / "patch7.zip"));
    // The started program creates its file before it writes the line: wait for the line.
    const std::string startedLine = "started in " + install.string() + "\n";
    pumpUntil(
        [&] {
            return fs::exists(install / "started.txt") &&
                   readFile(install / "started.txt") == startedLine;
        },
        10s);
    ASSERT_TRUE(fs::exists(install / "started.txt"));
    EXPECT_EQ(readFile(install / "started.txt"), startedLine);
}

// TLS only says which server sent the archive; its signature says who made it.
TEST_F(UpdateRun, ArchiveWithoutTheTrustedSignatureIsRefusedAndNothingUnpacked) {
    // A key the launcher does not trust.
    const TestSigningKey stranger;
    // Among the entries is a replacement for the session program, so unpacking anything would
    // change the folder.
    const std::vector<ZipEntry> entries = {{"patch7", kStandIn, 0100755},
                                           {"tandrel-core", "replaced"}};
    const fs::path zip = top.path() / "patch7.zip";
    makeZip(zip, entries);
    const std::string archive = readFile(zip);
    // Each case gives the reason that must appear in the message. "Cut short" serves 32 of the
    // signature's 64 bytes.
    const struct {
        const char* name;
        std::optional<std::string> signature; // nullopt: none is served
        const char* why;
    } cases[] = {
        {"unsigned", std::nullopt, "no signature"},
        {"signed with another key", stranger.sign(archive), "does not match"},
        {"signature of another archive", publisher.sign(archive + "x"), "does not match"},
        {"cut short", publisher.sign(archive).substr(0, 32), "32 bytes instead of 64"},
    };
    startServer(authority);
    // An older archive of the same name stays as it was.
    writeFile(install / "patch7.zip", "the archive of an earlier update");
    const auto before = folderContents(install);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList errors;
        // The first hook collects the error texts shown to the user.
        ScopedHooks hooks({[&](QWidget*, const QString& text) { errors << text; }, {}, {}});
        // offer() serves a correct signature first; the lines below replace it for each case.
        offer(entries);
        server->addFile("patch7.zip", archive);
        if (c.signature)
            server->addFile("patch7.zip.sig", *c.signature);
        else
            server->removeFile("patch7.zip.sig");
        // Each failed run stops the timer, so it is restarted for the next case.
        checkTimer.start(60'000);
        EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
        EXPECT_TRUE(questionShown);
        ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }, 5s));
        EXPECT_TRUE(errors[0].contains(QStringLiteral("nothing was unpacked")))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.why))) << errors[0].toStdString();
        EXPECT_FALSE(updates.downloadProgress()->isVisible());
        EXPECT_FALSE(checkTimer.isActive()); // told once per run of the launcher
        EXPECT_EQ(folderContents(install), before);
    }
}

// With no trusted key, the check ends before any request and asks no question.
TEST_F(UpdateRun, ABuildThatTrustsNoKeyOffersNothing) {
    startServer(authority);
    offer({{"patch7", kStandIn, 0100755}});
    updates.setSigningKey("");
    EXPECT_EQ(runCheck(clickYes), Outcome::NoSigningKey);
    EXPECT_FALSE(questionShown);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(UpdateRun, CloseBoxMeansNoAndNothingIsDownloaded) {
    startServer(authority);
    offer({{"patch7", kStandIn, 0100755}});
    QString answer;
    // The close box is read as NO, and the run ends Declined.
    EXPECT_EQ(runCheck([&](NewVersionQuestion* f) {
                  f->close();
                  answer = f->answer();
              }),
              Outcome::Declined);
    EXPECT_TRUE(questionShown);
    EXPECT_EQ(answer, QStringLiteral("NO"));
    EXPECT_FALSE(downloaded());
    EXPECT_FALSE(updates.downloadProgress()->isVisible());
    EXPECT_FALSE(checkTimer.isActive());
    EXPECT_FALSE(fs::exists(install / "patch7"));
}

// The server's certificate comes from an authority the client was not told to trust.
TEST_F(UpdateRun, CertificateFromAnotherAuthorityIsRefusedAndTheUserToldWhy) {
    QStringList errors;
    ScopedHooks hooks({[&](QWidget*, const QString& text) { errors << text; }, {}, {}});
    const TestAuthority rogue("Rogue CA");
    startServer(rogue);
    offer({{"patch7", kStandIn, 0100755}});
    EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
    EXPECT_FALSE(questionShown);
    // The service is not even asked which file to fetch.
    EXPECT_TRUE(server->requests().empty()); // the handshake failed before any request
    ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }, 5s));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("nothing was downloaded")))
        << errors[0].toStdString();
    // The reason as the TLS library gave it.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("certificate problem")))
        << errors[0].toStdString();
    EXPECT_FALSE(checkTimer.isActive()); // told once per run of the launcher

    // Without the extra authority only the system's count: refused as well.
    unsetenv(platform::http::kExtraCaEnv);
    // The second run fails the same way, and the error hook hears of it a second time.
    EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(pumpUntil([&] { return errors.size() == 2; }, 5s));
}

// The service itself is trusted, but it names an archive on a server whose certificate is refused.
TEST_F(UpdateRun, ArchiveOnAServerWithARefusedCertificateLeavesNoFile) {
    QStringList errors;
    ScopedHooks hooks({[&](QWidget*, const QString& text) { errors << text; }, {}, {}});
    const TestAuthority rogue("Rogue CA");
    // Served from a server whose certificate comes from the untrusted authority.
    UpdateServer elsewhere(rogue);
    elsewhere.addFile("patch7.zip", "not an archive");
    startServer(authority);
    offer({{"patch7", kStandIn, 0100755}});
    server->setAnswer("file", elsewhere.address() + "/patch7.zip");
    EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
    EXPECT_TRUE(questionShown);
    // That server never received a request, so the refusal came before any download.
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_FALSE(fs::exists(install / "patch7.zip"));
    EXPECT_FALSE(fs::exists(install / "started.txt"));
    ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }, 5s));
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(elsewhere.address())))
        << errors[0].toStdString();
}

// Refused before the first byte is written or half-way through: either way the user hears why,
// and the installation folder is as it was, the archive gone too.
TEST_F(UpdateRun, HostileArchivesAreToldAndLeaveTheFolderAsItWas) {
    startServer(authority);
    // Nothing may ever be written at this path.
    const fs::path outside = top.path() / "evil";
    // Each case tries to write outside the installation: through "..", through an absolute name,
    // or through a link chain where x points to d and d/l to patch7, before "x/evil" is written.
    const struct {
        const char* what;
        std::vector<ZipEntry> entries;
        const char* why;
    } cases[] = {
        {"parent folder", {{"patch7", kStandIn, 0100755}, {"../evil", "escaped"}}, "../evil"},
        {"absolute name", {{"patch7", kStandIn, 0100755}, {outside.string(), "escaped"}}, "evil"},
        {"through a link of its own",
         {{"patch7", kStandIn, 0100755},
          {"tandrel-core", "replaced"},
          zipLink("x", "d"),
          zipLink("d/l", "patch7"),
          {"x/evil", "escaped"}},
         "x/evil"},
    };
    // Taken once: every case must leave the folder exactly as this, the archive included.
    const auto before = folderContents(install);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList errors;
        ScopedHooks hooks({[&](QWidget*, const QString& text) { errors << text; }, {}, {}});
        offer(c.entries);
        EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
        EXPECT_TRUE(questionShown);
        ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }, 5s));
        EXPECT_TRUE(errors[0].contains(QStringLiteral("could not be unpacked")))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.why))) << errors[0].toStdString();
        EXPECT_FALSE(updates.downloadProgress()->isVisible());
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(install / "started.txt"));
        // The archive is removed as well, since the folder must match its state before the run.
        EXPECT_EQ(folderContents(install), before);
    }
}

// The archive is what the service announced: a longer one is cut off a little past the
// announced size instead of at the client's overall limit, and the user is told.
TEST_F(UpdateRun, ADownloadLongerThanAnnouncedIsStoppedAndTold) {
    startServer(authority);
    // 300000 bytes of noise that zip cannot shrink, so the archive is far longer than 1000 bytes.
    std::string noise(300'000, '\0'); // does not compress: the archive stays this long
    std::uint32_t x = 12345;
    for (char& ch : noise) {
        // Each byte takes the top 8 bits of a multiply-add step.
        x = x * 1103515245u + 12345u;
        ch = static_cast<char>(x >> 24);
    }
    offer({{"patch7", kStandIn, 0100755}, {"data.bin", noise}});
    const std::uint64_t archiveSize = fs::file_size(top.path() / "patch7.zip");
    // The archive must be longer than 1000 bytes plus the margin; otherwise the "1000" case would
    // not be cut off.
    ASSERT_GT(archiveSize, 1000u + kArchiveSizeMargin);
    const auto before = folderContents(install);
    // An announced 1000 bytes is fetched and cut short. 2000000000 is above the 1073741824-byte
    // limit and is refused before fetching. A size that is not a number is refused outright.
    const struct {
        const char* announced;
        const char* told;
        bool fetched; // the archive was asked for at all
    } cases[] = {
        {"1000", "larger than the 1000 bytes the update service announced", true},
        {"2000000000", "at most 1073741824 are accepted", false},
        {"about a megabyte", "no valid size", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        QStringList errors;
        ScopedHooks hooks({[&](QWidget*, const QString& text) { errors << text; }, {}, {}});
        // Counts only the requests made in this case.
        const std::size_t requestsBefore = server->requests().size();
        server->setAnswer("size", c.announced);
        EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
        ASSERT_TRUE(pumpUntil([&] { return errors.size() == 1; }, 5s));
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.told))) << errors[0].toStdString();
        EXPECT_FALSE(updates.downloadProgress()->isVisible());
        EXPECT_EQ(folderContents(install), before);
        const auto requests = server->requests();
        // Whether this case asked for the archive itself.
        const bool fetched = std::any_of(requests.begin() + requestsBefore, requests.end(),
                                         [](const std::string& r) { return r == "/patch7.zip"; });
        EXPECT_EQ(fetched, c.fetched);
        if (c.fetched) {
            // The last progress shown stopped near the announced size.
            const QString label = updates.downloadProgress()->labelText();
            // The label reads "Downloading: N of M", so words[1] is the number of bytes received.
            const QStringList words = label.split(QLatin1Char(' '));
            ASSERT_EQ(words.size(), 4) << label.toStdString();
            // The download stopped within the margin past the announced size.
            EXPECT_LE(words[1].toLongLong(), 1000 + kArchiveSizeMargin) << label.toStdString();
        }
    }
}

TEST_F(UpdateRun, BadArchiveNameOrNoProgramStartsNothing) {
    startServer(authority);
    QStringList errors;
    ScopedHooks hooks({[&](QWidget*, const QString& text) { errors << text; }, {}, {}});
    offer({{"patch7", kStandIn, 0100755}});
    // archiveFileName refuses this name, so the run fails before asking any question.
    server->setAnswer("file", server->address() + "/tandrel"); // would overwrite the launcher
    EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
    // With no question shown, the user is not told of this failure either.
    EXPECT_FALSE(questionShown); // no offer at all, so nothing to tell either
    EXPECT_FALSE(fs::exists(install / "tandrel"));

    // 0100644 has no execute rights, so the program is not started.
    offer({{"patch7", kStandIn, 0100644}}); // not executable
    EXPECT_EQ(runCheck(clickYes), Outcome::Failed);
    ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }, 5s));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("no program to start")))
        << errors[0].toStdString();
    EXPECT_FALSE(fs::exists(install / "started.txt"));
}

TEST_F(UpdateRun, SystemWideInstallationIsToldAndDownloadsNothing) {
    startServer(authority);
    offer({{"patch7", kStandIn, 0100755}});
    // Not ours: as the superuser hand the folder to "nobody", otherwise take our write access.
    if (::chown(install.c_str(), 65534, 65534) != 0)
        fs::permissions(install, fs::perms::owner_read | fs::perms::owner_exec);
    QString told;
    ScopedHooks hooks({{}, [&](QWidget*, const QString& text) { told = text; }, {}});
    EXPECT_EQ(runCheck(clickYes), Outcome::SystemWide);
    // Write access is restored so the temporary folder can be removed.
    fs::permissions(install, fs::perms::owner_all);
    EXPECT_FALSE(questionShown);
    EXPECT_TRUE(told.contains(QStringLiteral("package manager"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("1.2.1.40")));
    EXPECT_FALSE(downloaded());
    EXPECT_FALSE(checkTimer.isActive());
}

TEST_F(UpdateRun, QuitInterruptsAStalledServiceAndAnOpenQuestion) {
    // The service never answers the "file" question.
    startServer(authority, "file");
    updates.check(QString::fromLatin1(kInstalled));
    ASSERT_TRUE(pumpUntil([&] { return !server->requests().empty(); }, 10s));
    auto begin = std::chrono::steady_clock::now();
    // The shutdown must interrupt the request that is still waiting.
    updates.shutdown();
    // Well under the wait it would take without the interruption.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    EXPECT_EQ(updates.worker()->outcome(), Outcome::Stopped);
}

TEST_F(UpdateRun, QuitWhileTheQuestionIsOpenAnswersNo) {
    startServer(authority);
    offer({{"patch7", kStandIn, 0100755}});
    updates.check(QString::fromLatin1(kInstalled));
    // Quits while the question is still open.
    ASSERT_TRUE(pumpUntil([&] { return updates.newVersionForm()->isVisible(); }, 20s));
    updates.shutdown();
    // The worker has finished once shutdown() returns, and nothing was downloaded.
    EXPECT_TRUE(updates.worker()->finished());
    EXPECT_FALSE(downloaded());
}
