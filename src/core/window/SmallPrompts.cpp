#include "core/window/SmallPrompts.h"

#include "core/dialogs/DirectDownloadDialog.h"
#include "core/dialogs/DirectUploadDialog.h"
#include "core/dialogs/ExecuteCommandDialog.h"
#include "core/dialogs/HiddenItemsDialog.h"
#include "core/dialogs/HideItemDialog.h"
#include "core/dialogs/ServerHelpWindow.h"
#include "core/dialogs/ServerOptionsDialog.h"
#include "core/window/TransferWindows.h"
#include "platform/registry/Registry.h"
#include "shared/HostInfo.h"
#include "shared/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>

namespace tandrel {

namespace {

using Choice = HideItemDialog::Choice;

bool sameName(std::string_view a, std::string_view b) {
    return toLowerAscii(a) == toLowerAscii(b);
}

std::string extensionOf(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The hidden-items keys of one host, written value by value as entries are hidden. A store
// that can't be written loses only the persistence: the session hides the entries anyway.
class HiddenKeys {
public:
    explicit HiddenKeys(const std::string& host)
        : files_(hostKey(host) + "\\|bannedFiles|"), types_(hostKey(host) + "\\|bannedExtensions|"),
          enabled_(!host.empty()) {}

    void writeName(size_t index, const std::string& name, const std::string& folder) {
        write([&](platform::Registry& reg) {
            reg.writeString(files_, std::to_string(index) + "|" + name, folder);
        });
    }
    // The value that load() reads first for `name` is the one that decides.
    void rewriteFirstName(const std::string& name, const std::string& folder) {
        write([&](platform::Registry& reg) {
            for (const auto& v : reg.values(files_)) {
                const size_t bar = v.name.find('|');
                const std::string stored =
                    bar == std::string::npos ? v.name : v.name.substr(bar + 1);
                if (sameName(stored, name)) {
                    reg.writeString(files_, v.name, folder);
                    return;
                }
            }
        });
    }
    void writeExtension(const std::string& ext) {
        write([&](platform::Registry& reg) { reg.writeString(types_, ext, ""); });
    }

private:
    template <class F> void write(F&& change) {
        if (!enabled_)
            return;
        try {
            platform::Registry reg;
            change(reg);
        } catch (const platform::RegistryError&) {
            // Only the persistence is lost; the caller changes the session's lists anyway.
        }
    }

    std::string files_;
    std::string types_;
    bool enabled_;
};

// Adds the chosen way of hiding each of `names`, all listed in `folder`. Only the first
// entry of a name decides whether it is hidden, so a name already hidden here adds nothing,
// and hiding it everywhere widens its first entry instead of adding one nobody would read.
// Hiding it in one more folder adds an entry all the same: the user sees it in the hidden-items
// editor, and it takes over once the first one is removed.
void addHidden(HiddenItems& items, Choice choice, const std::vector<std::string>& names,
               const std::string& folder, HiddenKeys& keys) {
    std::vector<HiddenItems::Name> hiddenNames = items.names();
    std::vector<std::string> extensions = items.extensions();
    for (const std::string& name : names) {
        if (choice == Choice::FileType) {
            const std::string ext = extensionOf(name);
            const bool known = std::any_of(extensions.begin(), extensions.end(),
                                           [&](const std::string& e) { return sameName(e, ext); });
            if (ext.empty() || known)
                continue;
            extensions.push_back(ext);
            keys.writeExtension(ext);
            continue;
        }
        const std::string where = choice == Choice::NameEverywhere ? "*" : folder;
        auto first =
            std::find_if(hiddenNames.begin(), hiddenNames.end(),
                         [&](const HiddenItems::Name& n) { return sameName(n.name, name); });
        if (first == hiddenNames.end()) {
            hiddenNames.push_back({name, where});
            keys.writeName(hiddenNames.size() - 1, name, where);
            continue;
        }
        const std::string current = trimmedText(first->folder);
        if (current == "*" || current == where)
            continue;
        if (where == "*") {
            first->folder.assign(1, '*'); // not from a literal: GCC 12 warns wrongly there
            keys.rewriteFirstName(name, "*");
            continue;
        }
        hiddenNames.push_back({name, where});
        keys.writeName(hiddenNames.size() - 1, name, where);
    }
    items.setLists(std::move(hiddenNames), std::move(extensions));
}

} // namespace

// The engine wants absolute local paths; a typed relative one is taken in the home folder,
// where a file dialog would have started.
SessionCommand directDownloadCommand(const QString& remoteName, const QString& localFolder,
                                     const std::string& addressText) {
    const std::string name = remoteName.trimmed().toStdString();
    const std::string path = name.find('/') == std::string::npos ? addressText + name : name;
    return downloadCommand({path}, QDir(QDir::homePath()).absoluteFilePath(localFolder.trimmed()));
}

std::vector<SessionCommand> directUploadCommands(const QString& localFile,
                                                 const QString& remoteFolder) {
    std::vector<SessionCommand> commands;
    const QString folder = remoteFolder.trimmed();
    if (!folder.isEmpty())
        commands.push_back(cmd::ChangeDir{folder.toStdString()});
    const QString file = localFile.trimmed();
    commands.push_back(uploadCommand({QDir(QDir::homePath()).absoluteFilePath(file)}));
    return commands;
}

SmallPrompts::SmallPrompts(QWidget* window, Hooks hooks)
    : QObject(window), window_(window), hooks_(std::move(hooks)) {
    if (!hooks_.runModal)
        hooks_.runModal = [](QDialog* dialog) { return dialog->exec(); };

    serverHelp_ = new ServerHelpWindow(window);
    execute_ = new ExecuteCommandDialog(window);
    getFile_ = new DirectDownloadDialog(window);
    putFile_ = new DirectUploadDialog(window);
    options_ = new ServerOptionsDialog(window);
    hide_ = new HideItemDialog(window);
    hidden_ = new HiddenItemsDialog(window);

    // The dialogs keep their standard boxes unless the window (or a test) brought its own.
    if (hooks_.errorBox)
        execute_->errorBox = hooks_.errorBox;
    if (hooks_.pickFolder)
        getFile_->pickFolder = hooks_.pickFolder;
    if (hooks_.pickFile)
        putFile_->pickFile = hooks_.pickFile;
    if (hooks_.askText)
        hidden_->askText = hooks_.askText;
}

bool SmallPrompts::handle(const SessionEvent& e) {
    if (const auto* w = std::get_if<ev::ServerHelpWindow>(&e)) {
        serverHelp_->setShown(w->shown);
        return true;
    }
    if (const auto* help = std::get_if<ev::ServerHelp>(&e)) {
        serverHelp_->setLines(help->lines);
        return true;
    }
    return false;
}

void SmallPrompts::raiseVisible() {
    if (serverHelp_->isVisible())
        serverHelp_->raise();
}

void SmallPrompts::executeCommand() {
    execute_->clearCommand();
    if (hooks_.runModal(execute_) == QDialog::Accepted)
        execCustomCommand(execute_->command());
}

void SmallPrompts::execCustomCommand(const QString& text) {
    send(cmd::Custom{text.trimmed().toStdString()});
}

void SmallPrompts::getFile() {
    if (hooks_.runModal(getFile_) != QDialog::Accepted)
        return;
    const std::string address = hooks_.addressText ? hooks_.addressText() : std::string();
    send(directDownloadCommand(getFile_->remoteName(), getFile_->localFolder(), address));
}

void SmallPrompts::putFile() {
    if (hooks_.runModal(putFile_) != QDialog::Accepted)
        return;
    const std::vector<SessionCommand> commands =
        directUploadCommands(putFile_->localFile(), putFile_->remoteFolder());
    if (commands.size() > 1) {
        // A folder the server refuses leaves the session where it was: the file must not go
        // there instead.
        const std::string before = hooks_.currentPath ? hooks_.currentPath() : std::string();
        if (!send(commands.front()))
            return;
        const std::string folder = std::get<cmd::ChangeDir>(commands.front()).path;
        std::string typed = folder;
        if (typed.back() != '/')
            typed += '/';
        if (hooks_.currentPath && hooks_.currentPath() == before && typed != before &&
            typed != "./") {
            showError(QString("The folder '%1' could not be opened on the server. Nothing was "
                              "uploaded.")
                          .arg(QString::fromStdString(folder)));
            return;
        }
    }
    send(commands.back());
}

void SmallPrompts::connectionOptions() {
    if (!hooks_.host)
        return;
    const ThostInfo info = hooks_.host->get();
    options_->load(info.host, info.passive != 0, info.alwaysTYPEI != 0, info.encryption);
    options_->setFtpSettingsUsed(info.protocol != Protocol::Sftp);
    options_->showCapabilities(hooks_.capabilitiesText ? hooks_.capabilitiesText() : "");
    hooks_.runModal(options_);
    // However it closed, the boxes now say what this session uses.
    const bool passive = options_->passive();
    const bool typeI = options_->alwaysTypeI();
    const std::string trusted = options_->trustedCertificate();
    const std::int32_t encryption = options_->encryption();
    hooks_.host->update([&](ThostInfo& i) {
        i.passive = passive ? 1 : 0;
        i.alwaysTYPEI = typeI ? 1 : 0;
        i.trustedCertificate = trusted;
        i.encryption = encryption;
    });
}

void SmallPrompts::hide(const HideRequest& request) {
    if (!request.treeFocus && request.items.empty())
        return;
    bool fileTypeAllowed = !request.treeFocus;
    for (const auto& item : request.items)
        fileTypeAllowed = fileTypeAllowed && !item.folderOrLink;
    hide_->prepare(fileTypeAllowed);

    if (hooks_.runModal(hide_) == QDialog::Accepted) {
        std::vector<std::string> names;
        bool ready = true;
        if (request.treeFocus) {
            // A folder of the tree is hidden in its parent, which has to be the current
            // folder for the path to be right.
            ready = !request.treeNodeName.empty() && send(cmd::Up{});
            names.push_back(request.treeNodeName);
        } else {
            for (const auto& item : request.items)
                names.push_back(item.name);
        }
        if (ready && hooks_.hiddenItems && hooks_.setHiddenItems) {
            HiddenItems items = hooks_.hiddenItems();
            HiddenKeys keys(hostName());
            const std::string folder = hooks_.currentPath ? hooks_.currentPath() : "/";
            addHidden(items, hide_->choice(), names, folder, keys);
            hooks_.setHiddenItems(std::move(items));
        }
    }
    // The list filters while it is drawn: a fresh listing is what makes the entries go.
    send(cmd::Reload{});
}

void SmallPrompts::showHiddenItems() {
    hidden_->setLists(hooks_.hiddenItems ? hooks_.hiddenItems() : HiddenItems());
    if (hooks_.runModal(hidden_) != QDialog::Accepted)
        return;
    HiddenItems items;
    items.setLists(hidden_->names(), hidden_->extensions());
    if (const std::string host = hostName(); !host.empty()) {
        try {
            items.save(host);
        } catch (const platform::RegistryError&) {
            // The session hides what the user chose; only later sessions won't know it.
        }
    }
    if (hooks_.setHiddenItems)
        hooks_.setHiddenItems(std::move(items));
    send(cmd::Reload{});
}

void SmallPrompts::showError(const QString& text) {
    if (hooks_.errorBox)
        hooks_.errorBox(window_, text);
    else
        QMessageBox::critical(window_, QStringLiteral("Error"), text);
}

bool SmallPrompts::send(const SessionCommand& command) {
    return hooks_.doCommand && hooks_.doCommand(command);
}

std::string SmallPrompts::hostName() const {
    return hooks_.host ? hooks_.host->get().host : std::string();
}

} // namespace tandrel
