/*
 * Checks the per-host records in the registry store. getHostInfoFromReg fills a ThostInfo from the
 * host's key under kConnectKey, or creates that record from defaults on a first visit and then
 * returns true. saveHostInfoToReg, saveGeometryToReg and registerAccount write the record, its
 * geometry and its numbered "|n|" account sub-keys. KnownPaths keeps a host's visited folders as
 * nested sub-keys. Each fixture test opens a fresh TempRegistry and reads back through reg what
 * the tandrel functions wrote, so the tests rely on both reaching that same temporary store.
 */
#include "platform/registry/Registry.h"
#include "shared/ConnectProtocol.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "support/TestSupport.h"

#include <QDate>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using platform::Registry;
using tandrel::KnownPaths;
using tandrel::ThostInfo;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

namespace {

const std::string kHost = "ftp.example.org";
// Backslash separates key levels here, as in accountKey and the folder sub-keys below. This path
// equals hostKey(kHost) only because kHost has no backslash, which hostKey would turn into a
// slash.
const std::string kHostKey = std::string(tandrel::kConnectKey) + "\\" + kHost;

// Gives each test its own empty store, so no record, account or DefaultPassive value carries over
// between tests.
class HostRecordsTest : public ::testing::Test {
protected:
    // Only the connection texts and the port are set; every other field keeps ThostInfo's
    // defaults, so each test sets just the fields it checks.
    ThostInfo sessionInfo() const {
        ThostInfo info;
        info.host = kHost;
        info.port = 2121;
        info.username = "alice";
        info.password = "secret";
        return info;
    }
    // Keeps only values of type Int, so the scrambled text values and anything else are left out.
    // Comparing the whole map then proves that no integer value was added or dropped.
    std::map<std::string, std::int32_t> integersOf(const std::string& key) {
        std::map<std::string, std::int32_t> out;
        for (const auto& v : reg.values(key))
            if (v.type == platform::ValueType::Int)
                out[v.name] = v.number;
        return out;
    }

    // temp is declared before reg on purpose: members are built in declaration order, so the
    // TempRegistry exists before reg opens its file.
    testsupport::TempRegistry temp;
    Registry reg{temp.file()};
};

TEST_F(HostRecordsTest, FirstVisitTakesDefaultsKeepsGeometryAndCreatesTheRecord) {
    // A stored default of 0 differs from the session's passive of 1, so the result shows the value
    // came from the store.
    reg.writeInt(tandrel::kRootKey, "DefaultPassive", 0);
    ThostInfo info = sessionInfo();
    // Whatever the session held before must give way to the defaults, except the geometry
    // the window chose for itself.
    info.passive = 1;
    // Non-zero counters make any value kept from the session visible after the read.
    info.failedLogins = 7;
    info.successfulLogins = 8;
    info.topSpeed = 9;
    info.folderView = 250;
    info.alwaysTYPEI = 1;
    info.posHeight = 480;
    info.posWidth = 640;
    info.posTop = 10;
    info.posLeft = 20;

    // True marks a first visit, when the record was just created; reads of an existing record
    // below expect false.
    EXPECT_TRUE(tandrel::getHostInfoFromReg(info));

    EXPECT_EQ(info.passive, 0);
    EXPECT_EQ(info.failedLogins, 0);
    EXPECT_EQ(info.successfulLogins, 0);
    EXPECT_EQ(info.topSpeed, 0);
    // folderView falls back to -1 on a first visit, while the four position values keep what the
    // session had.
    EXPECT_EQ(info.folderView, -1);
    EXPECT_EQ(info.alwaysTYPEI, 0);
    EXPECT_EQ(info.posHeight, 480);
    EXPECT_EQ(info.posLeft, 20);

    // Exactly ten integers: the counters, passive, alwaysTYPEI, folderView and the four positions.
    const std::map<std::string, std::int32_t> expected{
        {"passive", 0},     {"failedLogins", 0}, {"SucessfulLogins", 0}, {"topSpeed", 0},
        {"posHeight", 480}, {"posWidth", 640},   {"posTop", 10},         {"posLeft", 20},
        {"folderView", -1}, {"alwaysTYPEI", 0}};
    EXPECT_EQ(integersOf(kHostKey), expected);
    // The texts come with the first save, not before.
    EXPECT_FALSE(reg.valueExists(kHostKey, "host"));
}

// The first visit takes its data mode from DefaultPassive; from then on the host's own value
// counts, whatever DefaultPassive says later.
TEST_F(HostRecordsTest, FirstVisitTakesTheDataModeFromDefaultPassive) {
    struct Row {
        std::optional<std::int32_t> defaultPassive; // absent when empty
        std::int32_t firstVisit;
    };
    // Only an absent value or 1 gives passive (1); both 0 and the meaningless 2 give 0.
    for (const Row& row : {Row{std::nullopt, 1}, Row{1, 1}, Row{0, 0}, Row{2, 0}}) {
        SCOPED_TRACE(row.defaultPassive ? std::to_string(*row.defaultPassive) : "absent");
        // Both the host records and DefaultPassive are cleared, so each row starts as a first
        // visit.
        reg.deleteTree(tandrel::kConnectKey);
        reg.deleteValue(tandrel::kRootKey, "DefaultPassive");
        if (row.defaultPassive)
            reg.writeInt(tandrel::kRootKey, "DefaultPassive", *row.defaultPassive);

        ThostInfo first = sessionInfo();
        // 1 - x flips 0 and 1, so the session always holds the wrong answer and cannot pass the
        // check by chance.
        first.passive = 1 - row.firstVisit; // what the session held before must not count
        EXPECT_TRUE(tandrel::getHostInfoFromReg(first));
        EXPECT_EQ(first.passive, row.firstVisit);
        EXPECT_EQ(reg.readInt(kHostKey, "passive"), row.firstVisit);

        // Row {0, 0}: the first visit stores 0, DefaultPassive then becomes 1, and the second read
        // still gives 0 because the record now exists.
        reg.writeInt(tandrel::kRootKey, "DefaultPassive", 1 - row.firstVisit);
        ThostInfo later = sessionInfo();
        EXPECT_FALSE(tandrel::getHostInfoFromReg(later));
        EXPECT_EQ(later.passive, row.firstVisit);
    }
}

TEST_F(HostRecordsTest, ExistingRecordIsReadBack) {
    const std::map<std::string, std::int32_t> stored{
        {"passive", 1},      {"failedLogins", 3}, {"SucessfulLogins", 12}, {"topSpeed", 90000},
        {"posHeight", -1},   {"posWidth", -1},    {"posTop", -1},          {"posLeft", -1},
        {"folderView", 180}, {"alwaysTYPEI", 1}};
    for (const auto& [name, value] : stored)
        reg.writeInt(kHostKey, name, value);

    ThostInfo info = sessionInfo();
    // Unlike on a first visit, an existing record's geometry wins: the session's 33 becomes the
    // stored -1.
    info.posTop = 33;
    EXPECT_FALSE(tandrel::getHostInfoFromReg(info));

    EXPECT_EQ(info.passive, 1);
    EXPECT_EQ(info.failedLogins, 3);
    EXPECT_EQ(info.successfulLogins, 12);
    EXPECT_EQ(info.topSpeed, 90000);
    EXPECT_EQ(info.posTop, -1);
    EXPECT_EQ(info.folderView, 180);
    EXPECT_EQ(info.alwaysTYPEI, 1);
    // Reading leaves every stored integer as it was and adds none.
    EXPECT_EQ(integersOf(kHostKey), stored);
}

TEST_F(HostRecordsTest, MissingOrTextIntegerKeepsTheSessionValueAndRepairsTheRecord) {
    // The record exists, so this read is not a first visit and returns false.
    reg.writeInt(kHostKey, "passive", 1);
    // A text value under an integer name must read as missing.
    reg.writeString(kHostKey, "topSpeed", "fast");

    ThostInfo info = sessionInfo();
    info.topSpeed = 5000;
    info.folderView = 200;
    EXPECT_FALSE(tandrel::getHostInfoFromReg(info));

    EXPECT_EQ(info.passive, 1);
    // With no usable stored value, the session's 5000 is kept instead of a default.
    EXPECT_EQ(info.topSpeed, 5000);
    EXPECT_EQ(info.folderView, 200);
    // The repair rewrites the value as an Int with the session's number.
    EXPECT_EQ(reg.readInt(kHostKey, "topSpeed"), 5000);
    EXPECT_EQ(reg.readInt(kHostKey, "folderView"), 200);
    // After the read, all ten integer names exist, so every missing one was filled from the
    // session.
    EXPECT_EQ(integersOf(kHostKey).size(), 10u);
}

TEST_F(HostRecordsTest, SavePasswordsIsTrueOnlyForTheGlobalValueOne) {
    struct Case {
        std::optional<std::int32_t> global;
        bool expected;
    };
    // Absent, 0 and 2 all give false; only 1 gives true.
    for (const Case& c :
         {Case{std::nullopt, false}, Case{0, false}, Case{1, true}, Case{2, false}}) {
        if (c.global)
            reg.writeInt(tandrel::kRootKey, "savePasswords", *c.global);
        else
            reg.deleteValue(tandrel::kRootKey, "savePasswords");
        ThostInfo info = sessionInfo();
        // Starting from the opposite value shows that the result came from the store.
        info.savePasswords = !c.expected;
        // The return value is ignored: the first pass creates the record and later passes find it.
        tandrel::getHostInfoFromReg(info);
        EXPECT_EQ(info.savePasswords, c.expected) << (c.global ? *c.global : -99);
    }
}

TEST_F(HostRecordsTest, SaveStoresScrambledTextsAndTheIntegers) {
    ThostInfo info = sessionInfo();
    // Host and password are both "abc" and both store "606060", so the stored text follows the
    // plain text whichever value it is written to.
    info.host = "abc";
    info.port = 21;
    // An empty username is still written, as an existing empty value.
    info.username = "";
    info.password = "abc";
    info.savePasswords = true;
    info.initialDir = "/";
    info.passive = 1;
    info.alwaysTYPEI = 1;
    info.failedLogins = 4;
    info.successfulLogins = 6;
    info.topSpeed = 123456;

    // Days from 1899-12-30, taken as a Julian day difference; for example, 1900-01-01 gives 2. It
    // is taken before the save, so the save's date can only be the same day or the next.
    const std::int32_t dayBefore = static_cast<std::int32_t>(QDate::currentDate().toJulianDay() -
                                                             QDate(1899, 12, 30).toJulianDay());
    tandrel::saveHostInfoToReg(info);

    // The record is looked up by the saved host, not kHost, because info.host was changed to
    // "abc".
    const std::string key = tandrel::hostKey("abc");
    EXPECT_EQ(reg.readString(key, "host"), "606060");
    // The port is stored as scrambled text, not as an integer.
    EXPECT_EQ(reg.readString(key, "port"), "312F"); // "21"
    EXPECT_TRUE(reg.valueExists(key, "username"));
    EXPECT_EQ(reg.readString(key, "username"), "");
    EXPECT_EQ(reg.readString(key, "password"), "606060");
    EXPECT_EQ(reg.readString(key, "initialDir"), "2E"); // "/"
    EXPECT_EQ(reg.readInt(key, "passive"), 1);
    EXPECT_EQ(reg.readInt(key, "alwaysTYPEI"), 1);
    EXPECT_EQ(reg.readInt(key, "failedLogins"), 4);
    EXPECT_EQ(reg.readInt(key, "SucessfulLogins"), 6);
    EXPECT_EQ(reg.readInt(key, "topSpeed"), 123456);
    // A save that straddles midnight may see the next day.
    const std::int32_t lastAcc = reg.readInt(key, "lastAcc");
    EXPECT_TRUE(lastAcc == dayBefore || lastAcc == dayBefore + 1) << lastAcc;
    EXPECT_GT(dayBefore, 45000); // 2023 or later: counted from 1899-12-30, not 1970

    // A later save without savePasswords empties the stored password instead of keeping the
    // earlier one.
    info.savePasswords = false;
    tandrel::saveHostInfoToReg(info);
    EXPECT_EQ(reg.readString(key, "password"), "");
}

// The encryption choice survives a save; a record from before TLS, or one edited to a value
// that means nothing, asks for TLS when offered rather than switching it off.
TEST_F(HostRecordsTest, EncryptionIsSavedAndReadBackWithASafeDefault) {
    struct Row {
        std::optional<std::int32_t> stored; // absent: a record from before TLS
        std::int32_t read;
    };
    // Required and Off survive unchanged; an absent value and the meaningless 7 both read as
    // WhenOffered.
    for (const Row& row : {Row{tandrel::Encryption::Required, tandrel::Encryption::Required},
                           Row{tandrel::Encryption::Off, tandrel::Encryption::Off},
                           Row{std::nullopt, tandrel::Encryption::WhenOffered},
                           Row{7, tandrel::Encryption::WhenOffered}}) {
        SCOPED_TRACE(row.stored ? std::to_string(*row.stored) : "absent");
        // Each row starts without any host record.
        reg.deleteTree(tandrel::kConnectKey);
        ThostInfo saved = sessionInfo();
        // An absent row saves WhenOffered and then deletes the value, which leaves a record like
        // one from before TLS.
        saved.encryption = row.stored.value_or(tandrel::Encryption::WhenOffered);
        tandrel::saveHostInfoToReg(saved);
        if (!row.stored)
            reg.deleteValue(kHostKey, "Encryption");
        else
            EXPECT_EQ(reg.readInt(kHostKey, "Encryption"), *row.stored);

        ThostInfo info = sessionInfo();
        // False because the record was just saved, so the encryption comes from the stored record.
        EXPECT_FALSE(tandrel::getHostInfoFromReg(info));
        EXPECT_EQ(info.encryption, row.read);
    }
}

// The protocol survives a save; a record from before SFTP, or one with a value that means
// nothing, is FTP. Choosing plain FTP for a host keeps its "plain FTP only" but drops "TLS
// required", which is what choosing FTP over TLS sets.
TEST_F(HostRecordsTest, ProtocolIsSavedAndChoosingOneKeepsTheEncryptionThatStillFits) {
    // Stored Sftp reads back as Sftp; an absent value and the meaningless 5 both read as Ftp.
    for (const auto& [stored, read] :
         {std::pair{std::optional<std::int32_t>{tandrel::Protocol::Sftp}, tandrel::Protocol::Sftp},
          std::pair{std::optional<std::int32_t>{}, tandrel::Protocol::Ftp},
          std::pair{std::optional<std::int32_t>{5}, tandrel::Protocol::Ftp}}) {
        reg.deleteTree(tandrel::kConnectKey);
        ThostInfo saved = sessionInfo();
        // Each pass saves Sftp first, so reading Ftp for the other rows shows the fallback at work
        // and not a value left behind.
        saved.protocol = tandrel::Protocol::Sftp;
        tandrel::saveHostInfoToReg(saved);
        if (stored)
            reg.writeInt(kHostKey, "Protocol", *stored);
        else
            reg.deleteValue(kHostKey, "Protocol");
        ThostInfo info = sessionInfo();
        tandrel::getHostInfoFromReg(info);
        EXPECT_EQ(info.protocol, read) << (stored ? std::to_string(*stored) : "absent");
    }

    using tandrel::ConnectProtocol;
    namespace E = tandrel::Encryption;
    struct Row {
        std::int32_t encryption;
        ConnectProtocol chosen;
        std::int32_t protocol, encryptionAfter;
    };
    // Ftp keeps Off but lowers Required to WhenOffered; FtpOverTls sets protocol Ftp with
    // Required; Sftp keeps the encryption as it was.
    for (const Row& row :
         {Row{E::Off, ConnectProtocol::Ftp, tandrel::Protocol::Ftp, E::Off},
          Row{E::Required, ConnectProtocol::Ftp, tandrel::Protocol::Ftp, E::WhenOffered},
          Row{E::Off, ConnectProtocol::FtpOverTls, tandrel::Protocol::Ftp, E::Required},
          Row{E::Off, ConnectProtocol::Sftp, tandrel::Protocol::Sftp, E::Off}}) {
        // A default ThostInfo with only the encryption set, so the result depends only on the row.
        ThostInfo info;
        info.encryption = row.encryption;
        tandrel::applyProtocol(info, row.chosen);
        EXPECT_EQ(info.protocol, row.protocol);
        EXPECT_EQ(info.encryption, row.encryptionAfter);
        // protocolOfRecord maps the pair back, for example protocol Ftp with Required gives
        // FtpOverTls.
        EXPECT_EQ(tandrel::protocolOfRecord(info), row.chosen);
    }
}

TEST_F(HostRecordsTest, HostWithBackslashStaysOneKey) {
    ThostInfo info = sessionInfo();
    // The C++ literal holds one backslash: evil\pub.
    info.host = "evil\\pub";
    tandrel::saveHostInfoToReg(info);
    tandrel::registerAccount(info);

    // The backslash becomes a slash in the key name, so no key "evil" with "pub" below it is
    // created.
    EXPECT_EQ(reg.subKeyNames(tandrel::kConnectKey), std::vector<std::string>{"evil/pub"});
    // The account lands under hostKey(info.host) as "|1|", so hostKey applies the same slash
    // mapping.
    EXPECT_EQ(reg.subKeyNames(tandrel::hostKey(info.host)), std::vector<std::string>{"|1|"});
}

// The key of account number n under kHostKey, named "|n|".
std::string accountKey(int n) {
    return kHostKey + "\\|" + std::to_string(n) + "|";
}

TEST_F(HostRecordsTest, AccountsAreAddedAtTheFirstFreeNumberOnce) {
    ThostInfo alice = sessionInfo();
    alice.username = "abc";
    alice.password = "abc";
    alice.savePasswords = true;
    ThostInfo bob = sessionInfo();
    bob.username = "bob";
    bob.password = "other";
    bob.savePasswords = true;

    // alice takes |1| and bob takes |2|. The third call finds alice by her username and neither
    // adds |3| nor stores the changed password.
    tandrel::registerAccount(alice);
    tandrel::registerAccount(bob);
    alice.password = "changed";
    tandrel::registerAccount(alice); // already there: left as it was

    EXPECT_EQ(reg.subKeyNames(kHostKey), (std::vector<std::string>{"|1|", "|2|"}));
    // The password is still the first one, "abc", scrambled as in the save test.
    EXPECT_EQ(reg.readString(accountKey(1), "username"), "606060");
    EXPECT_EQ(reg.readString(accountKey(1), "password"), "606060");
    EXPECT_EQ(reg.readString(accountKey(2), "username"), "616D5F"); // "bob"
}

TEST_F(HostRecordsTest, AccountPasswordIsStoredOnlyWithSavePasswords) {
    for (bool save : {false, true}) {
        // A new TempRegistry on each pass, so each pass starts without accounts and writes |1|.
        testsupport::TempRegistry fresh;
        Registry store{fresh.file()};
        ThostInfo info = sessionInfo();
        info.password = "abc";
        info.savePasswords = save;
        tandrel::registerAccount(info);
        // The password value exists in both cases; without savePasswords it is empty.
        EXPECT_TRUE(store.valueExists(accountKey(1), "password"));
        EXPECT_EQ(store.readString(accountKey(1), "password"), save ? "606060" : "") << save;
    }
}

TEST_F(HostRecordsTest, CorruptAccountNameReadsAsEmpty) {
    // "ZZ" is not a text this store produces, while |2| holds the scrambled "abc".
    reg.writeString(accountKey(1), "username", "ZZ");
    reg.writeString(accountKey(2), "username", "606060");

    ThostInfo info = sessionInfo();
    info.username = "abc";
    // The unreadable name must not throw; "abc" matches |2|, so no third account is added.
    EXPECT_NO_THROW(tandrel::registerAccount(info));
    EXPECT_EQ(reg.subKeyNames(kHostKey).size(), 2u); // found at |2|

    // An empty username matches |1|, whose unreadable name counts as empty, so again nothing is
    // added.
    info.username = "";
    tandrel::registerAccount(info);
    EXPECT_EQ(reg.subKeyNames(kHostKey).size(), 2u); // the corrupt one counts as ""
}

TEST(HostRecordsStoreTest, UnusableStoreNeverThrows) {
    testsupport::TempRegistry temp;
    // 4096 bytes of 'x' overwrite the store file; ASSERT_THROW confirms that the Registry cannot
    // open it.
    std::ofstream(temp.file()) << std::string(4096, 'x');
    ASSERT_THROW(Registry{temp.file()}, platform::RegistryError);

    ThostInfo info;
    info.host = kHost;
    info.username = "alice";
    info.passive = 0;
    info.posTop = 5;
    EXPECT_NO_THROW(tandrel::saveHostInfoToReg(info));
    EXPECT_NO_THROW(tandrel::saveGeometryToReg(info));
    // Nothing can be read, so this is handled as a first visit and returns true.
    EXPECT_TRUE(tandrel::getHostInfoFromReg(info));
    EXPECT_EQ(info.passive, 1); // DefaultPassive can't be read either: passive
    // As on any first visit, the session's position is kept.
    EXPECT_EQ(info.posTop, 5);
    // The savePasswords value cannot be read, which gives false as an absent value does.
    EXPECT_FALSE(info.savePasswords);
    KnownPaths paths(kHost);
    // remember still reports a change to the list in memory, even though nothing can be stored.
    EXPECT_TRUE(paths.remember("/pub/", true));
    EXPECT_NO_THROW(paths.loadFromReg());
}

TEST_F(HostRecordsTest, GeometryIsWrittenToTheRecord) {
    ThostInfo info = sessionInfo();
    info.posHeight = 300;
    info.posWidth = 400;
    info.posTop = -1;
    info.posLeft = 7;
    info.folderView = 150;
    // Only the four positions and folderView are written, -1 among them as it stands; the exact
    // five-entry map shows that no counter or passive value was written.
    tandrel::saveGeometryToReg(info);

    const std::map<std::string, std::int32_t> expected{
        {"posHeight", 300}, {"posWidth", 400}, {"posTop", -1}, {"posLeft", 7}, {"folderView", 150}};
    EXPECT_EQ(integersOf(kHostKey), expected);
}

// Known folders -----------------------------------------------------------------------------

TEST_F(HostRecordsTest, KnownFolderRules) {
    struct Case {
        const char* name;
        std::vector<std::string> visits;
        bool lastChanged;
        std::vector<std::string> expected;
    };
    // Paths gain a leading and trailing slash, and backslashes count as separators. A deeper
    // folder replaces a known ancestor. A known folder or its parent adds nothing, which is
    // checked ignoring case, while replacing an ancestor matches case exactly. "/pubs/" is no
    // child of "/pub/", since paths are compared by whole segments. Root counts as everyone's
    // parent, and an empty path is ignored.
    const std::vector<Case> cases{
        {"deeper replaces its parent",
         {"/pub/linux/", "/pub/linux/kernel/"},
         true,
         {"/pub/linux/kernel/"}},
        {"parent of a known folder", {"/pub/linux/", "/pub/"}, false, {"/pub/linux/"}},
        {"same folder again", {"/pub/linux/", "/pub/linux/"}, false, {"/pub/linux/"}},
        {"containment ignores case", {"/pub/linux/", "/PUB/"}, false, {"/pub/linux/"}},
        {"removal is exact", {"/pub/", "/Pub/x/"}, true, {"/pub/", "/Pub/x/"}},
        {"sibling is added", {"/pub/linux/", "/pub/gnu/"}, true, {"/pub/linux/", "/pub/gnu/"}},
        {"prefix by text is not a parent", {"/pub/", "/pubs/"}, true, {"/pub/", "/pubs/"}},
        {"slashes are added", {"pub/linux"}, true, {"/pub/linux/"}},
        {"backslashes are separators", {"\\pub\\linux\\"}, true, {"/pub/linux/"}},
        {"mixed separators", {"/pub/", "pub\\linux"}, true, {"/pub/linux/"}},
        {"root then a folder", {"/", "/pub/"}, true, {"/pub/"}},
        {"root when something is known", {"/pub/", "/"}, false, {"/pub/"}},
        {"empty path records nothing", {""}, false, {}},
        {"empty path after a folder", {"/pub/", ""}, false, {"/pub/"}},
    };
    for (const Case& c : cases) {
        KnownPaths paths(kHost);
        bool changed = false;
        for (const auto& visit : c.visits)
            changed = paths.remember(visit, false);
        EXPECT_EQ(changed, c.lastChanged) << c.name;
        // The comparison is ordered: the list keeps insertion order, so "/pub/linux/" comes before
        // "/pub/gnu/".
        EXPECT_THAT(paths.list(), ElementsAreArray(c.expected)) << c.name;
    }
}

TEST_F(HostRecordsTest, VisitedFolderBecomesNestedKeysAndIsLoadedNextSession) {
    {
        // This session ends at the closing brace, before the keys are checked.
        KnownPaths session(kHost);
        EXPECT_TRUE(session.remember("/pub/linux/", true));
    }
    // Each path segment becomes one nested key: pub, then linux below it, with nothing under
    // linux.
    EXPECT_EQ(reg.subKeyNames(kHostKey), std::vector<std::string>{"pub"});
    EXPECT_EQ(reg.subKeyNames(kHostKey + "\\pub"), std::vector<std::string>{"linux"});
    EXPECT_TRUE(reg.subKeyNames(kHostKey + "\\pub\\linux").empty());

    // A new session rebuilds the folder path from the nested keys.
    KnownPaths next(kHost);
    next.loadFromReg();
    EXPECT_THAT(next.list(), ElementsAre("/pub/linux/"));
}

TEST_F(HostRecordsTest, AFolderGoneFromTheServerIsForgottenAndItsParentStaysKnown) {
    KnownPaths session(kHost);
    session.remember("/pub/linux/kernel/", true);
    session.remember("/pub/gnu/", true);
    // Without a trailing slash this still names /pub/linux/ and drops /pub/linux/kernel/ below it.
    session.forget("/pub/linux");
    EXPECT_THAT(session.list(), ElementsAre("/pub/gnu/"));
    // The key kept for /pub/gnu/ still covers /pub/, so pub stays with only gnu below it.
    EXPECT_EQ(reg.subKeyNames(kHostKey + "\\pub"), std::vector<std::string>{"gnu"});
    session.forget("/pub/gnu/");
    // Forgetting the last folder under /pub/ leaves /pub/ itself known.
    EXPECT_THAT(session.list(), ElementsAre("/pub/")) << "the parent takes its place";
    // Forgetting a path that is not known changes nothing.
    session.forget("/elsewhere/");
    EXPECT_THAT(session.list(), ElementsAre("/pub/"));
}

TEST_F(HostRecordsTest, FolderCoveredByAKnownOneWritesNoKey) {
    KnownPaths session(kHost);
    session.remember("/pub/linux/", false);
    // /pub/ is the parent of a known folder, so it is covered and writes nothing.
    EXPECT_FALSE(session.remember("/pub/", true));
    // The same folder in other case is covered as well.
    EXPECT_FALSE(session.remember("/PUB/LINUX/", true));
    // Not even the host key was created, so none of the three calls wrote anything.
    EXPECT_FALSE(reg.keyExists(kHostKey));
}

TEST_F(HostRecordsTest, LoadingWalksAllFoldersAndSkipsAccountKeys) {
    // "|" alone and "|9|" one level deeper look like account names but are folders.
    for (const char* folder : {"pub\\linux\\kernel", "pub\\gnu", "incoming", "|", "pub\\|9|"})
        reg.createKey(kHostKey + "\\" + folder);
    ThostInfo info = sessionInfo();
    // Creates the account key |1| with its values.
    tandrel::registerAccount(info); // |1|
    // A key below an account must not show up as a folder either, so whole account subtrees are
    // skipped.
    reg.createKey(accountKey(2) + "\\nested");

    KnownPaths paths(kHost);
    paths.loadFromReg();
    // Only direct sub-keys named "|..." are accounts; a lone "|" and deeper names are folders.
    EXPECT_THAT(paths.list(), UnorderedElementsAre("/incoming/", "/pub/gnu/", "/pub/|9|/",
                                                   "/pub/linux/kernel/", "/|/"));
}

TEST_F(HostRecordsTest, LoadingAnUnknownHostGivesNothing) {
    KnownPaths paths("nowhere.example.org");
    paths.loadFromReg();
    EXPECT_TRUE(paths.list().empty());
    // Loading only reads: it creates no key for the unknown host.
    EXPECT_FALSE(reg.keyExists(tandrel::hostKey("nowhere.example.org")));
}

} // namespace

// The store held a record the session could not read when it started: it runs on defaults,
// writes nothing over the record while the store stays unreadable, and its first save once it
// can be read again adds its counts to the stored ones and takes the stored settings, once.
TEST_F(HostRecordsTest, RecordUnreadAtStartIsMergedNotOverwritten) {
    for (const bool recordThere : {true, false}) {
        SCOPED_TRACE(recordThere ? "record there" : "record gone meanwhile");
        // Each pass starts without the host record.
        reg.deleteTree(kHostKey);
        ThostInfo before = sessionInfo();
        // These stored values differ from both the defaults and the later session values, so the
        // merge result shows where each value came from.
        before.passive = 0;
        before.encryption = tandrel::Encryption::Off;
        before.successfulLogins = 7;
        before.failedLogins = 2;
        before.topSpeed = 90000;
        tandrel::saveHostInfoToReg(before);

        const std::string garbage = (temp.dir() / "garbage.sqlite").string();
        std::ofstream(garbage) << std::string(4096, 'x');
        // The test switches the store under test to the unreadable file through TANDREL_REGISTRY,
        // and later back to temp.file().
        setenv("TANDREL_REGISTRY", garbage.c_str(), 1);
        ThostInfo info = sessionInfo();
        // Returns true as on a first visit, running on defaults, and marks the record as unread.
        EXPECT_TRUE(tandrel::getHostInfoFromReg(info));
        EXPECT_TRUE(info.recordUnread);
        tandrel::HostRecord host(info);
        // The session counts one more login and records its own top speed.
        host.update([](ThostInfo& h) {
            h.successfulLogins += 1;
            h.topSpeed = 5000;
        });
        tandrel::saveHostRecord(host); // still unreadable: nothing to write, flag kept
        EXPECT_TRUE(host.get().recordUnread);
        setenv("TANDREL_REGISTRY", temp.file().c_str(), 1);

        // The second pass removes the record, so the merge finds nothing to take.
        if (!recordThere)
            reg.deleteTree(kHostKey);
        tandrel::saveHostRecord(host);
        // The flag is cleared by the first save, so the second one neither adds the counts again
        // nor reads the record again.
        tandrel::saveHostRecord(host); // a second save adds nothing more
        const ThostInfo merged = host.get();
        EXPECT_FALSE(merged.recordUnread);
        // 7 stored plus the session's 1 gives 8; without the record, the session's 0 plus 1 gives
        // 1.
        EXPECT_EQ(merged.successfulLogins, recordThere ? 8 : 1);
        EXPECT_EQ(merged.failedLogins, recordThere ? 2 : 0);
        // The stored 90000 is kept over the session's 5000; without a record the session value
        // stands.
        EXPECT_EQ(merged.topSpeed, recordThere ? 90000 : 5000);
        EXPECT_EQ(merged.passive, recordThere ? 0 : 1);
        EXPECT_EQ(merged.encryption,
                  recordThere ? tandrel::Encryption::Off : tandrel::Encryption::WhenOffered);
        // The store holds the merged values after the save.
        EXPECT_EQ(reg.readInt(kHostKey, "SucessfulLogins"), merged.successfulLogins);
        EXPECT_EQ(reg.readInt(kHostKey, "passive"), merged.passive);
        EXPECT_EQ(reg.readInt(kHostKey, "topSpeed"), merged.topSpeed);
    }
}
