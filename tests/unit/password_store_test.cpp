// Where saved passwords go, with a keyring that answers as each test wants (the real one is
// tested under tests/keyring/).
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "shared/PasswordStore.h"
#include "shared/Scramble.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

using platform::Registry;
using tandrel::PasswordKey;

namespace {

// Held as a std::string so registry key paths can be built with + below.
const std::string kConnect(tandrel::kConnectKey);

class FakeKeyring : public tandrel::PasswordKeeper {
public:
    std::optional<std::string> read(const PasswordKey& key) override {
        const auto it = entries.find(tandrel::passwordEntryName(key));
        return it == entries.end() ? std::nullopt : std::optional(it->second);
    }
    // beforeWrite runs even when the write will be refused, so a test can look at the tree, or
    // change it, at the moment the keyring is written.
    bool write(const PasswordKey& key, const std::string& password) override {
        if (beforeWrite)
            beforeWrite(key);
        if (refuse)
            return false;
        entries[tandrel::passwordEntryName(key)] = password;
        return true;
    }
    // The entry is erased even when refuse is set. Only the returned result reports the refusal.
    bool remove(const PasswordKey& key) override {
        entries.erase(tandrel::passwordEntryName(key));
        return !refuse;
    }
    // Held back until the test runs them, as the window thread would run them later.
    void post(std::function<void()> task) override { queued.push_back(std::move(task)); }
    // The queue is moved out before running, so any task posted while these run waits for the next
    // call. The clear() leaves the moved-from vector surely empty.
    void runQueued() {
        auto tasks = std::move(queued);
        queued.clear();
        for (auto& task : tasks)
            task();
    }

    bool refuse = false;
    std::function<void(const PasswordKey&)> beforeWrite;
    std::map<std::string, std::string> entries;
    std::vector<std::function<void()>> queued;
};

class PasswordStoreTest : public ::testing::Test {
protected:
    // Uninstalls the keeper so a later test starts with no keyring, as WithoutAKeyring... needs.
    void TearDown() override { tandrel::installPasswordKeeper(nullptr); }

    // A record as an older version left it: every text scrambled, the password too.
    void addRecord(const std::string& host, const std::string& port, const std::string& user,
                   const std::string& password) {
        // A host record lives at "<connect key>\<host>", for example "...\a.example".
        const std::string key = kConnect + "\\" + host;
        reg.writeString(key, "host", tandrel::scrambleText(host));
        reg.writeString(key, "port", tandrel::scrambleText(port));
        reg.writeString(key, "username", tandrel::scrambleText(user));
        reg.writeString(key, "password", tandrel::scrambleText(password));
    }
    void addAccount(const std::string& host, int n, const std::string& user,
                    const std::string& password) {
        // Account n lives under its host's record as "\|n|"; with n = 1 that is
        // "...\a.example\|1|".
        const std::string key = kConnect + "\\" + host + "\\|" + std::to_string(n) + "|";
        reg.writeString(key, "username", tandrel::scrambleText(user));
        reg.writeString(key, "password", tandrel::scrambleText(password));
    }
    // Returns the raw stored text (scrambled, or "" when absent), not the password.
    std::string treePassword(const std::string& key) {
        return reg.readString(kConnect + "\\" + key, "password");
    }

    // temp is declared before reg so its file name exists when reg is built from it.
    testsupport::TempRegistry temp;
    Registry reg{temp.file()};
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
};

TEST_F(PasswordStoreTest, MigrationEmptiesTheTreeOnlyAfterTheKeyringConfirmed) {
    addRecord("a.example", "2121", "ann", "record-pw");
    addAccount("a.example", 1, "bob", "bob-pw");
    addAccount("a.example", 2, "ann", "older-ann-pw"); // the record's user: the record wins
    addRecord("b.example", "not a port", "cy", "cy-pw");
    reg.writeString(kConnect + "\\c.example", "password", "not hex"); // left for the user
    std::map<std::string, std::string> treeDuringWrite;
    // This captures what the tree held when each keyring write happened. The record path is
    // "a.example\|1|" for bob and the host record for anyone else. It shows the scrambled copy is
    // still there during the write and is only cleared afterwards.
    keyring->beforeWrite = [&](const PasswordKey& key) {
        const std::string record = key.host + (key.username == "bob" ? "\\|1|" : "");
        treeDuringWrite[tandrel::passwordEntryName(key)] = treePassword(record);
    };

    const auto moved = tandrel::moveScrambledPasswords(*keyring);

    EXPECT_EQ(moved.moved, 4);
    EXPECT_EQ(moved.failed, 0);
    EXPECT_EQ(keyring->entries,
              (std::map<std::string, std::string>{{"ann@a.example:2121", "record-pw"},
                                                  {"bob@a.example:2121", "bob-pw"},
                                                  {"cy@b.example:21", "cy-pw"}}));
    EXPECT_EQ(treeDuringWrite["ann@a.example:2121"], tandrel::scrambleText("record-pw"));
    EXPECT_EQ(treeDuringWrite["bob@a.example:2121"], tandrel::scrambleText("bob-pw"));
    for (const char* key : {"a.example", "a.example\\|1|", "a.example\\|2|", "b.example"})
        EXPECT_EQ(treePassword(key), "") << key;
    EXPECT_EQ(treePassword("c.example"), "not hex");

    // A second run finds no scrambled passwords left, so both counts are zero.
    const auto again = tandrel::moveScrambledPasswords(*keyring);
    EXPECT_EQ(again.moved, 0);
    EXPECT_EQ(again.failed, 0);
}

TEST_F(PasswordStoreTest, MigrationKeepsWhatTheKeyringRefusedOrAnotherProcessChanged) {
    addRecord("a.example", "21", "ann", "ann-pw");
    keyring->refuse = true;
    EXPECT_EQ(tandrel::moveScrambledPasswords(*keyring).failed, 1);
    EXPECT_EQ(treePassword("a.example"), tandrel::scrambleText("ann-pw"));

    // A session saves a new password while the old one is on its way to the keyring: the new
    // one is not thrown away, and the next start moves it.
    keyring->refuse = false;
    // This stands in for another process saving a new password mid-migration. Because the tree no
    // longer holds what was sent to the keyring, the migration leaves the new value in place.
    keyring->beforeWrite = [&](const PasswordKey&) {
        reg.writeString(kConnect + "\\a.example", "password", tandrel::scrambleText("new-pw"));
    };
    tandrel::moveScrambledPasswords(*keyring);
    EXPECT_EQ(treePassword("a.example"), tandrel::scrambleText("new-pw"));
    keyring->beforeWrite = nullptr;
    EXPECT_EQ(tandrel::moveScrambledPasswords(*keyring).moved, 1);
    EXPECT_EQ(keyring->entries["ann@a.example:21"], "new-pw");
    EXPECT_EQ(treePassword("a.example"), "");
}

TEST_F(PasswordStoreTest, SavedRecordsPutThePasswordInTheKeyringOnTheKeepersThread) {
    tandrel::installPasswordKeeper(keyring);
    addRecord("a.example", "21", "ann", "old-pw"); // as a failed earlier write left it
    tandrel::ThostInfo info;
    info.host = "a.example";
    info.port = 990;
    info.username = "ann";
    info.password = "new-pw";
    info.savePasswords = true;

    // The save only posts a task to the keeper, so until runQueued the tree keeps the stale
    // "old-pw" copy and the keyring stays empty.
    tandrel::saveHostInfoToReg(info);
    // Nothing changes until the keeper's thread has written the keyring.
    EXPECT_EQ(treePassword("a.example"), tandrel::scrambleText("old-pw"));
    EXPECT_TRUE(keyring->entries.empty());
    keyring->runQueued();
    // The entry name uses the saved port, 990, not the port of the old record (21).
    EXPECT_EQ(keyring->entries["ann@a.example:990"], "new-pw");
    EXPECT_EQ(treePassword("a.example"), "");

    // A keyring that refuses: the password is kept scrambled, as without a keyring.
    keyring->refuse = true;
    info.password = "newer-pw";
    tandrel::saveHostInfoToReg(info);
    keyring->runQueued();
    EXPECT_EQ(treePassword("a.example"), tandrel::scrambleText("newer-pw"));
    // A default-path Registry reaches the TempRegistry file. storedPassword finds no keyring entry
    // that is accepted, so it falls back to the scrambled copy in the tree.
    Registry r;
    EXPECT_EQ(tandrel::storedPassword(r, kConnect + "\\a.example", {"a.example", 990, "ann"}),
              "newer-pw");

    // Saving passwords switched off forgets the entry.
    keyring->refuse = false;
    info.savePasswords = false;
    tandrel::saveHostInfoToReg(info);
    keyring->runQueued();
    EXPECT_TRUE(keyring->entries.empty());
    EXPECT_EQ(treePassword("a.example"), "");
}

// No keeper is installed here, so both the host record and the account written by registerAccount
// keep the password scrambled.
TEST_F(PasswordStoreTest, WithoutAKeyringPasswordsStayScrambledInTheTree) {
    tandrel::ThostInfo info;
    info.host = "a.example";
    info.username = "ann";
    info.password = "pw";
    info.savePasswords = true;
    tandrel::saveHostInfoToReg(info);
    tandrel::registerAccount(info);
    EXPECT_EQ(treePassword("a.example"), tandrel::scrambleText("pw"));
    EXPECT_EQ(treePassword("a.example\\|1|"), tandrel::scrambleText("pw"));
    Registry r;
    EXPECT_EQ(tandrel::storedPassword(r, kConnect + "\\a.example", {"a.example", 21, "ann"}), "pw");
}

} // namespace
