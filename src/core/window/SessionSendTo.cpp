/*
 * Builds the New and Send To submenus and carries out their items. newMenu and sendToMenu create
 * the menus and remember them. start launches a MenuLoader on the session port once; its result
 * arrives in MenusLoadedDone, which refills every New menu. start also loads the Send To targets
 * into every Send To menu and into the search window's. A New item creates a file in a temporary
 * work folder, uploads it and starts renaming it in the list. A Send To item downloads, edits or
 * mails the selection, depending on the target's kind.
 */
#include "core/window/SessionSendTo.h"

#include "core/engine/Listing.h"
#include "core/engine/SessionControl.h"
#include "core/window/CommandRules.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/MenuLoader.h"
#include "core/window/MessagePane.h"
#include "core/window/SearchWindow.h"
#include "core/window/SendToTargets.h"
#include "core/window/TransferWindows.h"
#include "shared/NewFileTemplates.h"
#include "shared/Paths.h"
#include "shared/Settings.h"
#include "shared/ShellLookup.h"
#include "shared/Trace.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMimeDatabase>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tandrel {

namespace {

// The wait between starting one edited file and the next.
constexpr int kProgramPauseMs = 100;

const char* kDeskLinkRefused =
    "Creating shortcuts from a remote system onto the local desktop is not supported.";
const char* kFolderAsAttachment = "Sending a folder as attachment is not possible, only files.";
const char* kFolderEdited = "A folder cannot be edited on the server, only files.";

// A fresh owner-only folder under the work root's temp/; "" when none could be made.
std::string makeWorkFolder(const char* prefix) {
    // A failure to create temp/ is ignored here; mkdtemp then fails, and "" is returned.
    const std::string temp = workRoot() + "temp/";
    std::error_code ec;
    fs::create_directories(temp, ec);
    std::string pattern = temp + prefix + "XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder with owner-only
    // permissions.
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern + "/";
}

QIcon typeIcon(const NewFileType& t) {
    if (!t.icon.empty())
        return QIcon::fromTheme(QString::fromStdString(t.icon));
    // The MIME type is guessed from the extension alone, on a made-up file name; an extension
    // ".txt" gives "fake.txt".
    static const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(QString::fromStdString("fake" + t.extension),
                                              QMimeDatabase::MatchExtension);
    // When the theme has no icon for the specific type, the generic one is used.
    return QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
}

// xdg-email's exit codes as the mail errors the trace has always named.
std::string mailError(int exitCode) {
    // Codes 2 and 5 each get their own name, and codes 1, 3 and 4 share one. Any other code,
    // including the -1 used for a crash, becomes "UNKNOWN ERROR(n)".
    switch (exitCode) {
    case 2:
        return "MAPI_E_ATTACHMENT_NOT_FOUND(11)";
    case 5:
        return "MAPI_E_ATTACHMENT_OPEN_FAILURE(12)";
    case 1:
    case 3:
    case 4:
        return "MAPI_E_FAILURE(2)";
    default:
        return "UNKNOWN ERROR(" + std::to_string(exitCode) + ")";
    }
}

void pause(int ms) {
    // A nested event loop: input and other queued events are handled during the pause.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct SendItem {
    std::string path;
    std::string date;
    bool folder = false;
};

} // namespace

SessionSendTo::SessionSendTo(SessionContext context, Hooks hooks)
    : QObject(context.window), ctx_(std::move(context)), hooks_(std::move(hooks)) {}

SessionSendTo::~SessionSendTo() {
    // The loader is stopped before the mail folders are removed.
    stopLoader();
    removeSendToFolders();
}

QMenu* SessionSendTo::newMenu(QWidget* parent, const char* objectName) {
    auto* menu = new QMenu(tr("New"), parent);
    menu->menuAction()->setObjectName(QString::fromLatin1(objectName));
    // Remembered so that MenusLoadedDone can refill this menu once the types are known.
    newMenus_.push_back(menu);
    fillNewMenu(menu);
    // The disabled placeholder stays until MenusLoadedDone clears the menu and refills it.
    menu->addAction("Loading...")->setEnabled(false);
    return menu;
}

QMenu* SessionSendTo::sendToMenu(QWidget* parent, const char* objectName, const QString& caption) {
    auto* menu = new QMenu(caption, parent);
    menu->menuAction()->setObjectName(QString::fromLatin1(objectName));
    // The menu stays empty until loadSendToMenu fills it.
    sendToMenus_.push_back(menu);
    return menu;
}

void SessionSendTo::start(SessionPort& port) {
    // The loader is created only once; later calls reload only the Send To targets.
    if (!menuLoader_) {
        debugTrace("Menuloader thread started!");
        menuLoader_ = std::make_unique<MenuLoader>(port);
        menuLoader_->start();
    }
    loadSendToMenu();
}

void SessionSendTo::stopLoader() {
    menuLoader_.reset();
}

// ---------------------------------------------------------------------------------------------
// New

void SessionSendTo::MenusLoadedDone(const std::vector<NewFileType>& types) {
    debugTrace("Menuloader thread completed, parsing return data...");
    // The types are stored first, because fillNewMenu builds the items from newFileTypes_.
    newFileTypes_ = types;
    for (QMenu* menu : newMenus_) {
        menu->clear();
        fillNewMenu(menu);
    }
    debugTrace("Menuloader done!");
}

// "Folder", a separator, then one item per file type. The menu owns its items, so that
// clearing it for the loaded types leaves nothing behind.
void SessionSendTo::fillNewMenu(QMenu* menu) {
    QAction* folder =
        menu->addAction(QIcon::fromTheme("folder-new", QIcon::fromTheme("folder")), "Folder");
    folder->setObjectName("NewFolder");
    connect(folder, &QAction::triggered, this, [this] { hooks_.newFolder(); });
    menu->addSeparator();
    for (std::size_t i = 0; i < newFileTypes_.size(); ++i) {
        const NewFileType& t = newFileTypes_[i];
        QAction* a = menu->addAction(typeIcon(t), QString::fromStdString(t.typeName));
        // Each item holds only its index; onNewExtensionClick checks that index against the
        // current list.
        a->setObjectName(QStringLiteral("NewType%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i] { onNewExtensionClick(i); });
    }
}

void SessionSendTo::onNewExtensionClick(std::size_t index) {
    if (index >= newFileTypes_.size() || !ctx_.engine())
        return;
    // Copied, so that later changes to newFileTypes_ while commands run don't touch this type.
    const NewFileType type = newFileTypes_[index];
    std::vector<std::string> taken;
    for (const ListingRow& r : ctx_.list->model()->listing()->rows())
        taken.push_back(r.name);
    // The name is made unique among the names in the current listing.
    const std::string name = uniqueName("New " + type.typeName, type.extension, taken);

    const std::string folder = makeWorkFolder("new");
    if (folder.empty()) {
        ctx_.pane->appendLine(QString::fromStdString("Can't create " + name +
                                                     ": no temporary folder "
                                                     "could be made in " +
                                                     workRoot() + "temp/"),
                              Qt::red);
        return;
    }
    // The copy goes when the upload is done, whatever became of it.
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(folder, ec);
        }
    } cleanup{folder};
    const std::string local = folder + name;
    std::error_code ec;
    // Kind 0 makes an empty file; any other kind copies the template named by type.data.
    if (type.kind == 0)
        std::ofstream(local, std::ios::binary);
    else
        fs::copy_file(type.data, local, ec);
    // The file check also catches an ofstream that failed, since that failure sets no error code.
    if (ec || !fs::is_regular_file(local)) {
        // Nothing is sent: an upload of a file that isn't there would only fail on the server.
        ctx_.pane->appendLine(QString::fromStdString("Can't create " + name + ": the template " +
                                                     type.data + " could not be read (" +
                                                     ec.message() + ")"),
                              Qt::red);
        return;
    }
    // When the upload fails, the function returns, and Cleanup still removes the local copy.
    if (!ctx_.doCommand(cmd::Upload{{local}, false}))
        return;
    // When the listing doesn't show the new name yet, it is reloaded once before the row is looked
    // up.
    if (ctx_.list->model()->rowOfName(name) < 0 && !ctx_.doCommand(cmd::Reload{}))
        return;
    const int row = ctx_.list->model()->rowOfName(name);
    if (row < 0)
        return;
    // The new file becomes the only selection, and its name opens for editing.
    ctx_.list->selectOnly(row);
    ctx_.list->startRename();
}

// ---------------------------------------------------------------------------------------------
// Send To

void SessionSendTo::loadSendToMenu() {
    debugTrace("Loading of 'SendTo Menu' started !!!");
    const std::string folder = getSendToPath();
    // A missing folder is only traced; the targets are still loaded from it.
    if (!QFileInfo(QString::fromStdString(folder)).isDir())
        debugTrace("Couldn' find SendTo directory!!! (" + folder + ")");
    sendToTargets_ = loadSendToTargets(folder);
    for (QMenu* menu : sendToMenus_)
        fillSendToMenu(menu, menu->menuAction()->objectName() == "treeSendToMenu" ? Origin::Tree
                                                                                  : Origin::List);
    // The search window's menu is refilled too, with Search as its origin.
    fillSendToMenu(hooks_.search()->actions()->sendToMenu(), Origin::Search);
    debugTrace("Loading of 'SendTo Menu' completed.");
}

void SessionSendTo::fillSendToMenu(QMenu* menu, Origin origin) {
    // Clearing deletes the old items that the menu owns, and their connections go with them.
    menu->clear();
    if (sendToTargets_.empty()) {
        // A folder without targets: say so rather than open onto nothing.
        menu->addAction("(empty)")->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < sendToTargets_.size(); ++i) {
        const SendToTarget& t = sendToTargets_[i];
        QAction* a = menu->addAction(t.icon, t.caption);
        a->setObjectName(QStringLiteral("SendToItem%1").arg(i));
        connect(a, &QAction::triggered, this, [this, i, origin] {
            if (origin == Origin::Tree)
                onTreeSendToClick(i);
            else
                onSendToClick(i, origin);
        });
    }
}

void SessionSendTo::onSendToClick(std::size_t index, Origin origin) {
    if (index >= sendToTargets_.size() || !ctx_.engine())
        return;
    const SendToTarget target = sendToTargets_[index];
    // Message boxes open over the search window when the request came from there.
    QWidget* owner = origin == Origin::Search ? static_cast<QWidget*>(hooks_.search())
                                              : static_cast<QWidget*>(ctx_.window);
    // The items are copied first: every command pumps events, and the selection may change.
    std::vector<SendItem> items;
    if (origin == Origin::Search) {
        // Each search match's path is its folder followed by its name.
        for (const SearchMatch& m : hooks_.search()->results()->selectedMatches())
            items.push_back({m.folder + m.row.name, listingDateText(m.row.time), m.row.isFolder()});
    } else {
        const std::string folder = ctx_.currentPath();
        for (int row : ctx_.list->selectedRows()) {
            const ListingRow& r = ctx_.list->model()->rowAt(row);
            items.push_back({folder + r.name, listingDateText(r.time), r.isFolder()});
        }
    }
    if (items.empty())
        return;
    std::vector<std::string> paths;
    for (const SendItem& item : items)
        paths.push_back(item.path);

    switch (target.kind) {
    case SendToTarget::Kind::Folder:
        // A Folder target downloads the selection into the target's path.
        ctx_.doCommand(downloadCommand(paths, QString::fromStdString(target.target)));
        return;
    case SendToTarget::Kind::Program:
        // Each file opens in the program as an edited file: changes saved go back up.
        for (const SendItem& item : items) {
            if (item.folder)
                continue;
            const bool elsewhere = origin == Origin::Search;
            if (!ctx_.doCommand(cmd::Edit{item.path, target.target, elsewhere}))
                return;
            pause(kProgramPauseMs);
        }
        return;
    case SendToTarget::Kind::BuiltIn:
        break;
    }
    // Built-in targets are told apart by comparing the target with the known constants.
    if (target.target == kDeskLinkTarget) {
        ctx_.boxes->error(owner, kDeskLinkRefused);
    } else if (target.target == kMailTarget) {
        sendToMail(paths);
    } else if (target.target == kDocumentsTarget) {
        const std::string docs = getDocumentsPath();
        std::error_code ec;
        // An error here is ignored; any failure shows up in the download itself.
        fs::create_directories(docs, ec);
        ctx_.doCommand(downloadCommand(paths, QString::fromStdString(docs)));
    } else {
        ctx_.boxes->error(owner, "\"" + target.caption +
                                     "\" is not something Tandrel can send files "
                                     "to.");
    }
}

// The tree's Send To acts on the node's whole folder.
void SessionSendTo::onTreeSendToClick(std::size_t index) {
    // A Program target is refused for the tree. Folder and Documents targets download the node's
    // selection, and every other target shows an error.
    if (index >= sendToTargets_.size() || !ctx_.engine())
        return;
    const SendToTarget target = sendToTargets_[index];
    std::string folder;
    if (target.kind == SendToTarget::Kind::Program) {
        ctx_.boxes->error(ctx_.window, kFolderEdited);
        return;
    }
    if (target.kind == SendToTarget::Kind::Folder) {
        folder = target.target;
    } else if (target.target == kDocumentsTarget) {
        folder = getDocumentsPath();
        std::error_code ec;
        fs::create_directories(folder, ec);
    } else {
        ctx_.boxes->error(ctx_.window, target.target == kMailTarget ? QString(kFolderAsAttachment)
                                       : target.target == kDeskLinkTarget
                                           ? QString(kDeskLinkRefused)
                                           : "\"" + target.caption +
                                                 "\" is not something Tandrel "
                                                 "can send files to.");
        return;
    }
    // The download happens only when the node could be selected in its parent; the paths then come
    // from the selectedPaths hook.
    if (hooks_.selectTreeNodeInParent())
        ctx_.doCommand(downloadCommand(hooks_.selectedPaths(), QString::fromStdString(folder)));
}

// The files go into a private folder of their own and are handed to the desktop's mail
// program as attachments. The folder stays until the session ends: xdg-email returns before
// the mail program has read the files.
void SessionSendTo::sendToMail(const std::vector<std::string>& paths) {
    const std::string folder = makeWorkFolder("sendto-");
    if (folder.empty()) {
        ctx_.pane->appendLine("Can't prepare the mail: no temporary folder could be made in " +
                                  QString::fromStdString(workRoot()) + "temp/",
                              Qt::red);
        return;
    }
    // The folder is recorded before the download, so it is removed at destruction even when the
    // download fails.
    sendToFolders_.push_back(folder);
    if (!ctx_.doCommand(downloadCommand(paths, QString::fromStdString(folder))))
        return;
    QStringList args;
    // Only files found locally under their remote names are attached; folders and failed downloads
    // are traced and left out.
    for (const std::string& path : paths) {
        const QString local = QString::fromStdString(folder + extractRemoteFileName(path));
        if (QFileInfo(local).isFile())
            args << "--attach" << local;
        else
            debugTrace("Not attached (not a downloaded file): " + path);
    }
    if (args.isEmpty())
        return;
    // The process belongs to this object and deletes itself after it finishes or fails to start.
    auto* mailer = new QProcess(this);
    auto failed = [this](const std::string& error, const QString& why) {
        debugTrace("MAPI Error: " + error);
        ctx_.pane->appendLine("The files could not be handed to the mail program: " + why, Qt::red);
    };
    connect(mailer, &QProcess::errorOccurred, this, [mailer, failed](QProcess::ProcessError e) {
        // Only a failed start is handled here. A process that starts always ends in the finished
        // handler, where a crash shows as an abnormal exit.
        if (e != QProcess::FailedToStart)
            return;
        failed("MAPI_E_FAILURE(2)", "xdg-email could not be started (" + mailer->errorString() +
                                        "). Is xdg-utils installed?");
        mailer->deleteLater();
    });
    connect(mailer, &QProcess::finished, this,
            [mailer, failed](int code, QProcess::ExitStatus status) {
                // A crash passes -1, so its error reads "UNKNOWN ERROR(-1)"; the message still
                // shows the code that the process reported.
                if (status != QProcess::NormalExit || code != 0)
                    failed(mailError(status == QProcess::NormalExit ? code : -1),
                           QStringLiteral("xdg-email ended with code %1.").arg(code));
                mailer->deleteLater();
            });
    debugTrace("xdg-email " + args.join(' ').toStdString());
    // The start is asynchronous, and the function returns at once.
    mailer->start("xdg-email", args);
}

void SessionSendTo::removeSendToFolders() {
    for (const std::string& folder : sendToFolders_) {
        std::error_code ec;
        // Errors are ignored, and the list is cleared either way.
        fs::remove_all(folder, ec);
    }
    sendToFolders_.clear();
}

} // namespace tandrel
