// The session window's small dialogs as the menus use them: the commands each one sends, the
// settings each one writes, and the buttons that refuse what would make no command. The
// modal loop is replaced by an answer that works the dialog's controls and closes it.
#include "core/dialogs/DirectDownloadDialog.h"
#include "core/dialogs/DirectUploadDialog.h"
#include "core/dialogs/ExecuteCommandDialog.h"
#include "core/dialogs/HiddenItemsDialog.h"
#include "core/dialogs/HideItemDialog.h"
#include "core/dialogs/ServerHelpWindow.h"
#include "core/dialogs/ServerOptionsDialog.h"
#include "core/window/SmallPrompts.h"
#include "platform/registry/Registry.h"
#include "shared/HostInfo.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace tandrel;

namespace {

// The single host every test works with; its key holds the options and the hidden lists.
const std::string kHost = "ftp.example.test";

using Values = std::map<std::string, std::string>;

// Reads every value under the key into a map from name to text. The map sorts by name, so
// comparisons ignore the order the registry keeps.
Values valuesOf(const std::string& key) {
    Values out;
    platform::Registry reg;
    for (const auto& v : reg.values(key))
        out[v.name] = v.text;
    return out;
}

// The subkey for hidden names under the host's key. Value names are "index|name", and the data is
// a folder or "*".
std::string filesKey() {
    return hostKey(kHost) + "\\|bannedFiles|";
}
// The subkey for hidden extensions; value names are extensions such as ".bak".
std::string typesKey() {
    return hostKey(kHost) + "\\|bannedExtensions|";
}

// A session window as far as the dialogs see it: a host whose key exists, a current folder
// that CDUP changes, the engine's hidden lists, and every command it was given.
struct Session {
    // Declared first, so it is in place before the constructor body writes the host's key.
    testsupport::TempRegistry registry;
    QWidget window;
    // A record holding only the host name. Protocol, options and certificate start at ThostInfo's
    // defaults, and the tests change them through update.
    HostRecord host{[] {
        ThostInfo info;
        info.host = kHost;
        return info;
    }()};
    // The current folder; the doCommand hook keeps it ending in a slash.
    std::string path = "/pub/";
    HiddenItems hidden;
    std::vector<SessionCommand> sent;
    std::vector<QString> errors;
    std::deque<std::optional<QString>> typed; // answers to the one-line questions
    // Runs in place of the modal loop; by default it rejects the dialog untouched.
    std::function<void(QDialog*)> answer = [](QDialog* d) { d->reject(); };
    // When this is empty, the options window shows "Not connected.".
    std::string capabilities; // what the engine would say of the connected server
    SmallPrompts* prompts = nullptr;

    // The host's key is made with passive and alwaysTYPEI off, so the option tests start from
    // known stored values.
    Session() {
        platform::Registry reg;
        reg.createKey(hostKey(kHost));
        reg.writeInt(hostKey(kHost), "passive", 0);
        reg.writeInt(hostKey(kHost), "alwaysTYPEI", 0);

        SmallPrompts::Hooks h;
        // Records every command and moves path as a server would. It then reports success for each
        // one, a refused folder included.
        h.doCommand = [this](const SessionCommand& c) {
            sent.push_back(c);
            // Up cuts the last folder. From "/pub/" the last slash before the trailing one is at
            // index 0, giving "/"; "/" itself stays.
            if (std::holds_alternative<cmd::Up>(c) && path.size() > 1)
                path = path.substr(0, path.find_last_of('/', path.size() - 2) + 1);
            // A server with every folder but "refused".
            if (const auto* cd = std::get_if<cmd::ChangeDir>(&c); cd && cd->path != "refused")
                path = cd->path[0] == '/' ? cd->path + "/" : path + cd->path + "/";
            return true;
        };
        h.addressText = [this] { return path; };
        h.currentPath = [this] { return path; };
        h.host = &host;
        h.hiddenItems = [this] { return hidden; };
        h.setHiddenItems = [this](HiddenItems items) { hidden = std::move(items); };
        h.capabilitiesText = [this] { return capabilities; };
        // The browse buttons get these fixed answers.
        h.pickFolder = [](QWidget*) { return QString("/tmp/in"); };
        h.pickFile = [](QWidget*) { return QString("/tmp/out/a.txt"); };
        h.errorBox = [this](QWidget*, const QString& text) { errors.push_back(text); };
        h.askText = [this](QWidget*, const QString&, const QString&) {
            // Each one-line question takes the next queued answer, and nullopt stands for a
            // cancelled question. The tests therefore queue as many answers as questions get
            // asked.
            auto next = typed.front();
            typed.pop_front();
            return next;
        };
        // The result is set to Rejected first, so a dialog the answer never closes counts as
        // rejected. Showing the dialog makes the isVisible checks inside the answer work.
        h.runModal = [this](QDialog* d) {
            d->setResult(QDialog::Rejected);
            d->show();
            answer(d);
            d->hide();
            return d->result();
        };
        prompts = new SmallPrompts(&window, std::move(h));
    }
};

// -------------------------------------------------------------------------------------------
// Direct download and upload

TEST(DirectDownload, TypedNameWithoutSlashIsTakenInTheCurrentFolder) {
    // A remote name containing a slash is kept as typed, even when relative; one without a slash
    // is joined to the current folder "/pub/". The local folder always gets a trailing slash, and
    // a relative one such as Downloads is taken under the home folder. Characters such as > and |
    // pass through.
    struct Row {
        const char* remote;
        const char* local;
        cmd::Download command;
    } rows[] = {
        {"pub/readme.txt", "/tmp/in", {{"pub/readme.txt"}, "/tmp/in/"}},
        {"readme.txt", "/tmp/in/", {{"/pub/readme.txt"}, "/tmp/in/"}},
        {"/etc/motd", "/tmp/in", {{"/etc/motd"}, "/tmp/in/"}},
        {"a>b|c.txt", "/tmp/in", {{"/pub/a>b|c.txt"}, "/tmp/in/"}},
        {"readme.txt",
         "Downloads",
         {{"/pub/readme.txt"}, QDir::homePath().toStdString() + "/Downloads/"}},
    };
    for (const Row& row : rows) {
        // A fresh session for each row, so sent holds only that row's command.
        Session s;
        s.answer = [&](QDialog*) {
            auto* d = s.prompts->getFileDialog();
            d->remoteEdit()->setText(row.remote);
            d->localEdit()->setText(row.local);
            d->downloadButton()->click();
        };
        s.prompts->getFile();
        EXPECT_EQ(s.sent, std::vector<SessionCommand>{row.command}) << row.remote;
    }
}

TEST(DirectDownload, DownloadOnlyWithBothBoxesFilledAndBrowseAddsTheSlash) {
    Session s;
    auto* d = s.prompts->getFileDialog();
    struct Row {
        const char* remote;
        const char* local;
        bool enabled;
    } rows[] = {
        {"", "", false},       {"readme.txt", "", false},  {"", "/tmp", false},
        {"  ", "/tmp", false}, {"readme.txt", " ", false}, {"readme.txt", "/tmp", true},
    };
    // Download is enabled only when both boxes hold more than blanks; whitespace alone counts as
    // empty.
    for (const Row& row : rows) {
        d->remoteEdit()->setText(row.remote);
        d->localEdit()->setText(row.local);
        EXPECT_EQ(d->downloadButton()->isEnabled(), row.enabled)
            << "'" << row.remote << "' '" << row.local << "'";
    }
    // Browse puts the picked folder, "/tmp/in", into the box with a trailing slash.
    d->browseButton()->click();
    EXPECT_EQ(d->localEdit()->text(), "/tmp/in/");

    s.answer = [](QDialog* dialog) { dialog->reject(); };
    // A rejected dialog sends nothing.
    s.prompts->getFile();
    EXPECT_TRUE(s.sent.empty());
}

TEST(DirectUpload, DestinationFolderIsEnteredFirstWhenGiven) {
    // With an empty folder the upload goes where the session is. With a folder, the session
    // changes into it first and then uploads. With a folder the stub refuses, only the ChangeDir
    // goes out.
    struct Row {
        const char* file;
        const char* folder;
        std::vector<SessionCommand> commands;
    } rows[] = {
        {"/tmp/out/a.txt", "", {cmd::Upload{{"/tmp/out/a.txt"}}}},
        {"/tmp/out/a.txt",
         "incoming/new",
         {cmd::ChangeDir{"incoming/new"}, cmd::Upload{{"/tmp/out/a.txt"}}}},
        {"/tmp/out/a.txt", "refused", {cmd::ChangeDir{"refused"}}},
    };
    for (const Row& row : rows) {
        Session s;
        s.answer = [&](QDialog*) {
            auto* d = s.prompts->putFileDialog();
            d->localEdit()->setText(row.file);
            d->remoteEdit()->setText(row.folder);
            d->uploadButton()->click();
        };
        s.prompts->putFile();
        EXPECT_EQ(s.sent, row.commands) << row.folder;
        // One error is expected only for the refused row, the only one whose single command comes
        // with a non-empty folder.
        EXPECT_EQ(s.errors.size(), row.commands.size() == 1 && row.folder[0] ? 1u : 0u)
            << "a folder the server refuses is said, and nothing goes elsewhere";
    }
}

TEST(DirectUpload, UploadNeedsOnlyTheLocalFile) {
    Session s;
    auto* d = s.prompts->putFileDialog();
    // Upload needs only a local file with more than blanks; the remote folder may stay empty.
    EXPECT_FALSE(d->uploadButton()->isEnabled());
    d->localEdit()->setText("   ");
    EXPECT_FALSE(d->uploadButton()->isEnabled());
    d->browseButton()->click();
    EXPECT_EQ(d->localEdit()->text(), "/tmp/out/a.txt");
    EXPECT_TRUE(d->uploadButton()->isEnabled());
}

// -------------------------------------------------------------------------------------------
// Raw command

TEST(ExecuteCommand, BlankIsRefusedAndTheTextGoesOutUnchanged) {
    Session s;
    auto* d = s.prompts->executeDialog();
    // The command box's list of entries at opening is checked by count only.
    EXPECT_EQ(d->commandBox()->count(), 8);
    d->commandBox()->setEditText("left from last time");

    s.answer = [&](QDialog*) {
        // The text left from before is gone once the dialog opens.
        EXPECT_EQ(d->command(), "");
        d->commandBox()->setEditText("   ");
        d->executeButton()->click();
        // A blank command raises the error box and leaves the dialog open for another try.
        EXPECT_TRUE(d->isVisible()) << "a blank command keeps the dialog open";
        d->commandBox()->setEditText(" SITE CHMOD 644 a.txt");
        d->executeButton()->click();
    };
    s.prompts->executeCommand();
    EXPECT_EQ(s.errors,
              std::vector<QString>{"An FTP command must contain at least one character."});
    // The leading space is not part of the command sent; the rest goes out as typed.
    EXPECT_EQ(s.sent, std::vector<SessionCommand>{cmd::Custom{"SITE CHMOD 644 a.txt"}});
}

// -------------------------------------------------------------------------------------------
// Connection options

TEST(ConnectionOptions, ApplyThenCancelKeepsTheAppliedValues) {
    Session s;
    auto* d = s.prompts->connectionOptionsDialog();
    s.answer = [&](QDialog*) {
        // Apply is enabled only while there is an unapplied change, and it turns off again once
        // that change is applied.
        EXPECT_FALSE(d->applyButton()->isEnabled());
        d->passiveBox()->click();
        EXPECT_TRUE(d->applyButton()->isEnabled());
        d->applyButton()->click();
        EXPECT_FALSE(d->applyButton()->isEnabled());
        d->typeIBox()->click(); // not applied: Cancel drops it
        d->cancelButton()->click();
    };
    s.prompts->connectionOptions();

    platform::Registry reg;
    EXPECT_EQ(reg.readInt(hostKey(kHost), "passive"), 1);
    EXPECT_EQ(reg.readInt(hostKey(kHost), "alwaysTYPEI"), 0);
    EXPECT_EQ(s.host.get().passive, 1);
    EXPECT_EQ(s.host.get().alwaysTYPEI, 0);

    // The next opening starts from the key.
    s.answer = [&](QDialog*) {
        EXPECT_TRUE(d->passiveBox()->isChecked());
        EXPECT_FALSE(d->typeIBox()->isChecked());
        d->typeIBox()->click();
        d->okButton()->click();
    };
    s.prompts->connectionOptions();
    EXPECT_EQ(reg.readInt(hostKey(kHost), "alwaysTYPEI"), 1);
    EXPECT_EQ(s.host.get().alwaysTYPEI, 1);
}

// The encryption choice goes to the key and the session's record with OK, and Cancel puts the
// box back to what the key holds.
TEST(ConnectionOptions, EncryptionChoiceIsStoredOnOkAndUndoneByCancel) {
    Session s;
    auto* d = s.prompts->connectionOptionsDialog();
    s.answer = [&](QDialog*) {
        // A key without an Encryption value opens at WhenOffered, one of three choices.
        EXPECT_EQ(d->encryptionBox()->currentIndex(), Encryption::WhenOffered);
        EXPECT_EQ(d->encryptionBox()->count(), 3);
        d->encryptionBox()->setCurrentIndex(Encryption::Required);
        d->okButton()->click();
    };
    s.prompts->connectionOptions();
    platform::Registry reg;
    EXPECT_EQ(reg.readInt(hostKey(kHost), "Encryption"), Encryption::Required);
    EXPECT_EQ(s.host.get().encryption, Encryption::Required);

    // Reopened, the box shows the stored Required. Choosing Off and then Cancel leaves both the
    // key and the record alone.
    s.answer = [&](QDialog*) {
        EXPECT_EQ(d->encryptionBox()->currentIndex(), Encryption::Required);
        d->encryptionBox()->setCurrentIndex(Encryption::Off);
        d->cancelButton()->click();
    };
    s.prompts->connectionOptions();
    EXPECT_EQ(reg.readInt(hostKey(kHost), "Encryption"), Encryption::Required);
    EXPECT_EQ(s.host.get().encryption, Encryption::Required);
}

// FTP's settings mean nothing to an SFTP session: their boxes are there, disabled, saying why,
// and enabled again for an FTP session.
TEST(ConnectionOptions, FtpSettingsAreDisabledForAnSftpSession) {
    Session s;
    auto* d = s.prompts->connectionOptionsDialog();
    // Set at each opening: true when any of the three FTP controls is enabled.
    bool enabled = true;
    QString tip;
    s.answer = [&](QDialog*) {
        enabled = d->passiveBox()->isEnabled() || d->typeIBox()->isEnabled() ||
                  d->encryptionBox()->isEnabled();
        tip = d->encryptionBox()->toolTip();
        d->cancelButton()->click();
    };
    // The same answer runs for an SFTP record and then an FTP record, so only the protocol differs
    // between the two openings.
    s.host.update([](ThostInfo& h) { h.protocol = Protocol::Sftp; });
    s.prompts->connectionOptions();
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(tip.contains("SFTP"));
    s.host.update([](ThostInfo& h) { h.protocol = Protocol::Ftp; });
    s.prompts->connectionOptions();
    EXPECT_TRUE(enabled);
}

// The window shows, read-only, what the engine says of the server at each opening.
TEST(ConnectionOptions, ShowsTheServersCapabilitiesAsTheEngineSaysThem) {
    Session s;
    auto* d = s.prompts->connectionOptionsDialog();
    QString shown;
    s.answer = [&](QDialog* dialog) {
        shown = d->capabilitiesLabel()->text();
        dialog->reject();
    };
    // With no capabilities text the label reads "Not connected."; text that is given appears
    // verbatim at the next opening.
    s.prompts->connectionOptions();
    EXPECT_EQ(shown, "Not connected.");
    s.capabilities = "Server features: MLSD EPSV\nPassive connections: PASV (EPSV refused)";
    s.prompts->connectionOptions();
    EXPECT_EQ(shown.toStdString(), s.capabilities);
    // The label's text can't be edited.
    EXPECT_FALSE(d->capabilitiesLabel()->textInteractionFlags() & Qt::TextEditable);
}

TEST(ConnectionOptions, AHostWithoutAKeyGetsNoneMade) {
    Session s;
    platform::Registry reg;
    // The host's key is deleted before the window opens. OK must not make a new one, yet the
    // record still takes the choice.
    reg.deleteTree(hostKey(kHost));
    s.answer = [&](QDialog*) {
        s.prompts->connectionOptionsDialog()->passiveBox()->click();
        s.prompts->connectionOptionsDialog()->okButton()->click();
    };
    s.prompts->connectionOptions();
    EXPECT_FALSE(reg.keyExists(hostKey(kHost)));
    EXPECT_EQ(s.host.get().passive, 1) << "the session still uses what was chosen";
}

// The way out after a server's certificate changed: the stored fingerprint is shown and goes
// at once, from the key and from the session's record, whatever button closes the window.
TEST(ConnectionOptions, ForgetDropsTheTrustedCertificate) {
    Session s;
    // A fingerprint-shaped string, stored in both the key and the session's record.
    const std::string sha(95, 'A');
    saveTrustedCertificate(kHost, sha);
    s.host.update([&](ThostInfo& h) { h.trustedCertificate = sha; });
    auto* d = s.prompts->connectionOptionsDialog();
    QString shown;
    s.answer = [&](QDialog*) {
        shown = d->certificateLabel()->text();
        EXPECT_TRUE(d->forgetButton()->isEnabled());
        d->forgetButton()->click();
        EXPECT_FALSE(d->forgetButton()->isEnabled());
        EXPECT_EQ(d->certificateLabel()->text(), "None.");
        d->cancelButton()->click();
    };
    s.prompts->connectionOptions();
    // The label spreads the fingerprint over several lines; with the line breaks removed, it
    // equals the stored string.
    EXPECT_EQ(shown.remove('\n').toStdString(), sha);
    // Forget takes effect at once. Although the window closed with Cancel, both the key value and
    // the record's fingerprint are gone.
    EXPECT_FALSE(platform::Registry().valueExists(hostKey(kHost), "TrustedCertificate"));
    EXPECT_EQ(s.host.get().trustedCertificate, "");
}

// -------------------------------------------------------------------------------------------
// Hiding entries

TEST(HiddenPath, TypedPathsBecomeAbsoluteFoldersOrEverywhere) {
    // A relative path gains a leading slash and every folder a trailing one, and surrounding
    // blanks are trimmed. Empty, blank or "*" all mean every folder.
    const std::pair<const char*, const char*> rows[] = {
        {"docs", "/docs/"}, {"/pub", "/pub/"}, {"/pub/", "/pub/"}, {"a/b", "/a/b/"},
        {"", "*"},          {"   ", "*"},      {"*", "*"},         {" docs ", "/docs/"},
    };
    for (const auto& [typed, stored] : rows)
        EXPECT_EQ(normalizedHiddenPath(typed), stored) << "'" << typed << "'";
}

TEST(Hide, FileTypeIsOfferedOnlyForPlainFilesOfTheList) {
    // A request names whether the tree had focus, the tree node's name, and the list's entries,
    // each with a folder flag. File type is offered only when every entry is a plain file of the
    // list, and the in-folder choice is preselected in each case.
    struct Row {
        HideRequest request;
        bool offered;
    } rows[] = {
        {{false, "", {{"a.txt", false}, {"b.bak", false}}}, true},
        {{false, "", {{"a.txt", false}, {"docs", true}}}, false},
        {{true, "docs", {}}, false},
    };
    for (const Row& row : rows) {
        Session s;
        bool offered = false;
        s.answer = [&](QDialog*) {
            offered = s.prompts->hideDialog()->fileTypeButton()->isEnabled();
            EXPECT_TRUE(s.prompts->hideDialog()->inFolderButton()->isChecked());
        };
        s.prompts->hide(row.request);
        EXPECT_EQ(offered, row.offered);
    }
}

TEST(Hide, EachChoiceWritesItsValueAndTheListingIsFetchedAgain) {
    using Choice = HideItemDialog::Choice;
    const HideRequest listFile{false, "", {{"a.bak", false}}};
    // Each row gives the starting name entries, the request, the choice clicked, OK or Cancel, the
    // values expected to be added to each key, and the commands sent.
    struct Row {
        const char* what;
        Values before; // |bannedFiles| at the start
        HideRequest request;
        Choice choice;
        bool ok;
        Values files;
        Values types;
        std::vector<SessionCommand> sent;
    } rows[] = {
        {"in this folder",
         {},
         listFile,
         Choice::NameInFolder,
         true,
         {{"0|a.bak", "/pub/"}},
         {},
         {cmd::Reload{}}},
        {"generally",
         {},
         listFile,
         Choice::NameEverywhere,
         true,
         {{"0|a.bak", "*"}},
         {},
         {cmd::Reload{}}},
        {"file type", {}, listFile, Choice::FileType, true, {}, {{".bak", ""}}, {cmd::Reload{}}},
        {"cancel", {}, listFile, Choice::NameEverywhere, false, {}, {}, {cmd::Reload{}}},
        {"numbered after the others",
         {{"0|core", "*"}},
         listFile,
         Choice::NameInFolder,
         true,
         {{"0|core", "*"}, {"1|a.bak", "/pub/"}},
         {},
         {cmd::Reload{}}},
        {"generally widens the entry that decides",
         {{"4|A.BAK", "/other/"}},
         listFile,
         Choice::NameEverywhere,
         true,
         {{"4|A.BAK", "*"}},
         {},
         {cmd::Reload{}}},
        {"tree node in its parent",
         {},
         {true, "docs", {}},
         Choice::NameInFolder,
         true,
         {{"0|docs", "/"}},
         {},
         {cmd::Up{}, cmd::Reload{}}},
    };
    for (const Row& row : rows) {
        Session s;
        // The tree row works from /docs/, so its Up takes the session to "/", the folder the node
        // is hidden in.
        s.path = row.request.treeFocus ? "/docs/" : "/pub/";
        platform::Registry reg;
        // Seeds the stored names, then loads them into the session's list so the dialog sees them.
        for (const auto& [name, folder] : row.before)
            reg.writeString(filesKey(), name, folder);
        s.hidden.load(kHost);

        s.answer = [&](QDialog*) {
            auto* d = s.prompts->hideDialog();
            QRadioButton* radio[] = {d->inFolderButton(), d->everywhereButton(),
                                     d->fileTypeButton()};
            // The radio button is picked by the choice's numeric value, so the array follows the
            // enum's order: in folder, everywhere, file type.
            radio[static_cast<int>(row.choice)]->click();
            (row.ok ? d->okButton() : d->cancelButton())->click();
        };
        s.prompts->hide(row.request);

        // The expected names are the starting ones overlaid with the row's. A new name gets the
        // next index (1 after core's 0), while an existing entry matching regardless of case,
        // 4|A.BAK, is widened to "*" in place. Cancel still sends Reload.
        Values files = row.before;
        for (const auto& [name, folder] : row.files)
            files[name] = folder;
        EXPECT_EQ(valuesOf(filesKey()), files) << row.what;
        EXPECT_EQ(valuesOf(typesKey()), row.types) << row.what;
        EXPECT_EQ(s.sent, row.sent) << row.what;
        // The entry leaves the next listing, in this session and in the next one.
        const std::string name = row.request.treeFocus ? row.request.treeNodeName : "a.bak";
        HiddenItems reloaded;
        reloaded.load(kHost);
        // The entry is hidden only when confirmed, both in the session's list and in a list loaded
        // afresh from the key.
        EXPECT_EQ(s.hidden.bannedFile(name, s.path), row.ok) << row.what;
        EXPECT_EQ(reloaded.bannedFile(name, s.path), row.ok) << row.what;
    }
}

TEST(HiddenItemsDialog, OkRewritesBothKeysNumberedFromZero) {
    Session s;
    {
        // The starting indices 3 and 7 leave gaps that OK must close.
        platform::Registry reg;
        reg.writeString(filesKey(), "3|old.txt", "/x/");
        reg.writeString(filesKey(), "7|core", "*");
        reg.writeString(typesKey(), ".tmp", "");
    }
    s.hidden.load(kHost);
    // The answers in order: the name notes, its folder docs, then the extension bak.
    s.typed = {QString("notes"), QString("docs"), QString("bak")};

    s.answer = [&](QDialog*) {
        auto* d = s.prompts->hiddenItemsDialog();
        ASSERT_EQ(d->nameList()->topLevelItemCount(), 2);
        EXPECT_EQ(d->nameList()->topLevelItem(1)->text(1), "*");
        // Index 1 of the popup is Remove, which is enabled only while a row is selected.
        d->preparePopup(d->nameList());
        EXPECT_FALSE(d->popupMenu()->actions().at(1)->isEnabled()) << "Remove with no selection";
        d->nameList()->topLevelItem(0)->setSelected(true);
        d->preparePopup(d->nameList());
        d->popupMenu()->actions().at(1)->trigger(); // Remove old.txt
        d->addNameButton()->click();                // notes in docs
        d->addTypeButton()->click();                // bak
        EXPECT_EQ(d->typeList()->topLevelItem(1)->text(0), ".bak");
        EXPECT_FALSE(d->typeList()->topLevelItem(1)->text(1).isEmpty());
        d->okButton()->click();
    };
    s.prompts->showHiddenItems();

    platform::Registry reg;
    std::vector<std::pair<std::string, std::string>> files;
    // Read in the registry's order, unlike valuesOf, so the order of the renumbering is checked
    // too.
    for (const auto& v : reg.values(filesKey()))
        files.emplace_back(v.name, v.text);
    const std::vector<std::pair<std::string, std::string>> expected{{"0|core", "*"},
                                                                    {"1|notes", "/docs/"}};
    EXPECT_EQ(files, expected);
    // The extensions keep their order, with the new one after .tmp.
    EXPECT_EQ(reg.valueNames(typesKey()), (std::vector<std::string>{".tmp", ".bak"}));
    EXPECT_EQ(s.sent, std::vector<SessionCommand>{cmd::Reload{}});
    EXPECT_TRUE(s.hidden.bannedFile("notes", "/docs/"));
    // The session's list follows the dialog at once: notes is hidden, and old.txt is shown again.
    EXPECT_FALSE(s.hidden.bannedFile("old.txt", "/x/"));
}

TEST(HiddenItemsDialog, CancelAndCancelledQuestionsChangeNothing) {
    Session s;
    // The second answer cancels the path question, so notes is dropped; the third cancels the
    // extension question.
    s.typed = {QString("notes"), std::nullopt, std::nullopt};
    s.answer = [&](QDialog*) {
        auto* d = s.prompts->hiddenItemsDialog();
        d->addNameButton()->click(); // the path question cancelled
        d->addTypeButton()->click(); // the extension question cancelled
        EXPECT_EQ(d->nameList()->topLevelItemCount(), 0);
        EXPECT_EQ(d->typeList()->topLevelItemCount(), 0);
        d->cancelButton()->click();
    };
    s.prompts->showHiddenItems();
    EXPECT_TRUE(s.sent.empty());
    // Cancel sends no reload and doesn't even create the names key.
    EXPECT_FALSE(platform::Registry().keyExists(filesKey()));
}

// -------------------------------------------------------------------------------------------
// Server help

TEST(ServerHelp, OpensEmptyShowsTheLinesAndHides) {
    Session s;
    auto* w = s.prompts->serverHelpWind();
    // Leftover text from an earlier opening.
    w->textArea()->setPlainText("last time's help");

    // Opening shows the window and empties it. handle returns true for the events the prompts act
    // on.
    EXPECT_TRUE(s.prompts->handle(ev::ServerHelpWindow{true}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->textArea()->toPlainText().isEmpty());

    const std::vector<std::string> lines{"HELP", "", "214-Commands:", " ABOR CWD", "214 OK."};
    EXPECT_TRUE(s.prompts->handle(ev::ServerHelp{lines}));
    // The lines are joined with newlines, the empty one kept as an empty line, and the area is
    // read-only.
    EXPECT_EQ(w->textArea()->toPlainText(), "HELP\n\n214-Commands:\n ABOR CWD\n214 OK.");
    EXPECT_TRUE(w->textArea()->isReadOnly());

    EXPECT_TRUE(s.prompts->handle(ev::ServerHelpWindow{false}));
    EXPECT_FALSE(w->isVisible());
    // An event the prompts don't act on is reported as not handled.
    EXPECT_FALSE(s.prompts->handle(ev::ListChanged{}));

    s.prompts->handle(ev::ServerHelpWindow{true});
    // The OK button hides the window too.
    w->okButton()->click();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
