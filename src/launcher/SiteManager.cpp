/*
 * Shows the saved hosts in a five-column list and acts on the selected row. The constructor builds
 * the list, the buttons and a context menu whose encryption and SFTP items read the host's stored
 * record each time they open. Rows come from loadSiteRows through showRows, which keeps each row's
 * availability number in a data role so that rowsShown and rowTip can rebuild a SiteRow from the
 * widget alone. Sorting reorders those rebuilt rows without reading the records again. Connect,
 * remove, link and the protocol choices all start from selectedRow(), which is null when nothing
 * is selected, and find the stored record by the host text in column 0.
 */
#include "launcher/SiteManager.h"

#include "launcher/ConnectDialog.h"
#include "launcher/Hooks.h"
#include "launcher/HostList.h"
#include "launcher/ProgramIcon.h"
#include "platform/registry/Registry.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "qtplatform/windows/DialogKeys.h"
#include "shared/HostInfo.h"
#include "shared/PasswordStore.h"
#include "shared/Trace.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tandrel::launcher {

namespace {

// The availability dot: green for hosts that usually let the user in, amber for the rest.
QIcon availabilityImage(int image) {
    // Image 0 is green and every other value amber. The 11-pixel circle starts 2.5 pixels in, so
    // it is centred at (8, 8) in the transparent 16×16 square.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(image == 0 ? QColor(46, 160, 67) : QColor(230, 150, 20));
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

// Holds the row's availability number on column 0, so rowsShown and rowTip can rebuild the whole
// SiteRow from the item.
constexpr int kImageRole = Qt::UserRole;

} // namespace

SiteManager::SiteManager(ConnectDialog* connectDialog, QWidget* parent)
    : QDialog(parent), connectDialog_(connectDialog), services_(standardDialogServices()) {
    setObjectName(QStringLiteral("TTandLink"));
    setWindowTitle(QStringLiteral("Site manager"));
    setWindowIcon(programIcon());

    siteList = new QTreeWidget(this);
    siteList->setObjectName(QStringLiteral("siteList"));
    siteList->setAccessibleName(QStringLiteral("Sites"));
    siteList->setHeaderLabels({QStringLiteral("Host"), QStringLiteral("Port"),
                               QStringLiteral("Username"), QStringLiteral("Availability"),
                               QStringLiteral("Top speed")});
    // Starting widths per column. showRows keeps the same numbers as minimums whenever it refills
    // the list.
    int column = 0;
    for (int width : {129, 45, 85, 85, 85})
        siteList->setColumnWidth(column++, width);
    siteList->setRootIsDecorated(false);
    siteList->setItemsExpandable(false);
    siteList->setUniformRowHeights(true);
    siteList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    siteList->setSelectionBehavior(QAbstractItemView::SelectRows);
    siteList->setSelectionMode(QAbstractItemView::SingleSelection);
    siteList->setSortingEnabled(false);
    siteList->header()->setSectionsClickable(true);
    siteList->header()->setSectionsMovable(false);
    siteList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tooltip events arrive at the viewport and key presses at the tree itself, so eventFilter
    // needs both.
    siteList->viewport()->installEventFilter(this);
    siteList->installEventFilter(this);

    createLinkButton = new QPushButton(QStringLiteral("Create &TandLink..."), this);
    createLinkButton->setObjectName(QStringLiteral("createLinkButton"));
    connectButton = new QPushButton(QStringLiteral("&Connect"), this);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    removeButton = new QPushButton(QStringLiteral("&Remove"), this);
    removeButton->setObjectName(QStringLiteral("removeButton"));
    closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // Connect and Close get the dialog's usual keys here, next to Escape's own handling in
    // keyPressEvent.
    bindDialogKeys(this, connectButton, closeButton);

    siteMenu = new QMenu(this);
    QAction* connectAction =
        siteMenu->addAction(QStringLiteral("Connect"), this, &SiteManager::connectToSite);
    siteMenu->setDefaultAction(connectAction);
    siteMenu->addAction(QStringLiteral("Create TandLink..."), this, &SiteManager::createLink);
    siteMenu->addAction(QStringLiteral("Remove"), this, &SiteManager::removeSite);
    siteMenu->addSeparator();
    EncryptionMenu = siteMenu->addMenu(QStringLiteral("&Encryption"));
    auto* encryptionGroup = new QActionGroup(EncryptionMenu);
    const QString choices[] = {QStringLiteral("Use TLS when the server offers it"),
                               QStringLiteral("Require TLS"),
                               QStringLiteral("Plain FTP only (no encryption)")};
    // choices is indexed by the value itself, so the values from WhenOffered to Off must fall
    // within the three texts' indices. Each action stores its value as data for the check mark and
    // captures it for the save.
    for (std::int32_t value = Encryption::WhenOffered; value <= Encryption::Off; ++value) {
        QAction* a = EncryptionMenu->addAction(choices[value]);
        a->setCheckable(true);
        a->setData(value);
        encryptionGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, value] { setEncryptionOfSelected(value); });
    }
    sftpAction = siteMenu->addAction(QStringLiteral("Connect with &SFTP (SSH file transfer)"));
    sftpAction->setCheckable(true);
    connect(sftpAction, &QAction::triggered, this, &SiteManager::setSftpOfSelected);
    // Both follow the record, which may have changed since the list was filled.
    connect(siteMenu, &QMenu::aboutToShow, this, [this] {
        const QTreeWidgetItem* row = selectedRow();
        // A row counts as SFTP only if its stored record says so now. The list text is not used
        // for this.
        const bool sftp = row && siteProtocol(row->text(0)) == ConnectProtocol::Sftp;
        sftpAction->setEnabled(row != nullptr);
        sftpAction->setChecked(sftp);
        EncryptionMenu->setEnabled(row != nullptr && !sftp); // SSH always encrypts
    });
    // The record may have changed since the list was filled (a session's options window).
    connect(EncryptionMenu, &QMenu::aboutToShow, this, [this] {
        const QTreeWidgetItem* row = selectedRow();
        // With no row the check mark falls on WhenOffered, but every action is disabled anyway.
        const std::int32_t now = row ? siteEncryption(row->text(0)) : Encryption::WhenOffered;
        for (QAction* a : EncryptionMenu->actions()) {
            a->setEnabled(row != nullptr);
            // The action group keeps this to one checked item, the one whose data matches the
            // stored choice.
            a->setChecked(a->data().toInt() == now);
        }
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(createLinkButton);
    buttons->addStretch(1);
    buttons->addWidget(connectButton);
    buttons->addWidget(removeButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(siteList, 1);
    layout->addLayout(buttons);

    connect(createLinkButton, &QPushButton::clicked, this, &SiteManager::createLink);
    connect(connectButton, &QPushButton::clicked, this, &SiteManager::connectToSite);
    connect(closeButton, &QPushButton::clicked, this, &SiteManager::closeClicked);
    connect(removeButton, &QPushButton::clicked, this, &SiteManager::removeSite);
    connect(siteList->header(), &QHeaderView::sectionClicked, this, &SiteManager::sortByColumn);
    connect(siteList, &QTreeWidget::itemDoubleClicked, this, &SiteManager::siteRowActivated);
    connect(siteList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { siteMenu->popup(siteList->viewport()->mapToGlobal(pos)); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &SiteManager::showHelp);
    resize(540, 320);
}

void SiteManager::showRows(const std::vector<SiteRow>& rows) {
    // clear() deletes the old items, so any QTreeWidgetItem pointer taken before this call is
    // invalid afterwards and the selection is gone.
    siteList->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const SiteRow& row : rows) {
        auto* item =
            new QTreeWidgetItem({row.host, row.port, row.username, row.availability, row.topSpeed});
        item->setIcon(0, availabilityImage(row.image));
        // The icon alone cannot be read back, so the number goes into kImageRole as well.
        item->setData(0, kImageRole, row.image);
        items << item;
    }
    siteList->addTopLevelItems(items);
    // The given widths, or more where this desktop's font needs it to show the texts whole.
    const int widths[] = {129, 45, 85, 85, 85};
    for (int c = 0; c < 5; ++c) {
        siteList->resizeColumnToContents(c);
        // Each column gets the wider of its minimum and its content width plus 8. For example,
        // Host text measuring 150 gives 158, while Port text measuring 30 gives 38, so Port stays
        // at 45.
        siteList->setColumnWidth(c, std::max(widths[c], siteList->columnWidth(c) + 8));
    }
}

// Reads the rows back in their displayed order, texts plus the image number from kImageRole, so
// they can be reordered without touching the stored records.
std::vector<SiteRow> SiteManager::rowsShown() const {
    std::vector<SiteRow> rows;
    rows.reserve(static_cast<std::size_t>(siteList->topLevelItemCount()));
    for (int i = 0; i < siteList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = siteList->topLevelItem(i);
        rows.push_back({item->text(0), item->text(1), item->text(2), item->text(3), item->text(4),
                        item->data(0, kImageRole).toInt()});
    }
    return rows;
}

QTreeWidgetItem* SiteManager::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = siteList->selectedItems();
    // Single selection mode means at most one item. Null means nothing is selected.
    return selected.isEmpty() ? nullptr : selected.front();
}

void SiteManager::fillList() {
    // Reads the host records anew each time, so hosts added or removed elsewhere appear.
    showRows(loadSiteRows());
}

void SiteManager::popUp() {
    fillList();
    // A minimized window is restored first so that raise and activate bring it to the front.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void SiteManager::sortByColumn(int column) {
    std::vector<SiteRow> rows = rowsShown();
    // The clamp keeps the cast inside the five columns, so a section index of 7 sorts by column 4.
    // The direction comes from sortAscending_, which this method reads but does not change. The
    // rebuilt list has no selection.
    sortSiteRows(rows, static_cast<SiteColumn>(std::clamp(column, 0, 4)), sortAscending_);
    showRows(rows);
}

QString SiteManager::rowTip(const QTreeWidgetItem* item) const {
    if (!item)
        return {};
    return siteTip({item->text(0), item->text(1), item->text(2), item->text(3), item->text(4),
                    item->data(0, kImageRole).toInt()});
}

bool SiteManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == siteList->viewport() && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = rowTip(siteList->itemAt(help->pos()));
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip.trimmed(), siteList->viewport());
        // Returning true consumes the tooltip event, so only the tip built here is shown, or none
        // at all.
        return true;
    }
    if (watched == siteList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Delete on the list takes the same confirmed path as the Remove button.
        removeSite();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SiteManager::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape goes through closeClicked, so it does the same as the Close button and the list
        // is kept for the next popUp.
        closeClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SiteManager::siteRowActivated() {
    // A double-click connects only when exactly one row is selected.
    if (siteList->selectedItems().size() == 1)
        connectToSite();
}

void SiteManager::connectToSite() {
    const QTreeWidgetItem* row = selectedRow();
    if (!row) {
        showError(this, QStringLiteral("No server to connect to selected."));
        return;
    }
    const QString host = row->text(0);
    // The port, account, password and protocol come from the stored record looked up by host name,
    // not from the row's texts.
    const auto stored = readStoredHost(host);
    if (!stored) {
        // Removed meanwhile, by another launcher or by hand.
        showError(this, QStringLiteral("No server to connect to selected."));
        fillList();
        return;
    }
    // The connect dialog's folder box keeps what it holds.
    const ConnectFields fields{host,         stored->port,    stored->username, stored->password,
                               std::nullopt, stored->protocol};
    connectDialog_->fillFrom(fields);
    // The connect dialog is filled first and then runs its own Connect step. The site manager
    // hides only afterwards.
    connectDialog_->connectClicked();
    hide();
}

void SiteManager::setEncryptionOfSelected(std::int32_t encryption) {
    const QTreeWidgetItem* row = selectedRow();
    // Without a selected row nothing is saved and nothing is shown. A failed save names the host.
    if (row && !setSiteEncryption(row->text(0), encryption))
        showError(
            this,
            QStringLiteral("The encryption choice could not be saved for %1.").arg(row->text(0)));
}

void SiteManager::setSftpOfSelected(bool sftp) {
    const QTreeWidgetItem* row = selectedRow();
    // Same rule as the encryption choice: nothing happens without a selected row, and a failed
    // save names the host.
    if (row && !setSiteSftp(row->text(0), sftp))
        showError(
            this,
            QStringLiteral("The protocol choice could not be saved for %1.").arg(row->text(0)));
}

void SiteManager::removeSite() {
    QTreeWidgetItem* row = selectedRow();
    if (!row) {
        showError(this, QStringLiteral("No server to remove selected."));
        return;
    }
    const QString host = row->text(0);
    // Nothing is removed unless the user answers yes.
    if (!services_.askYesNo(this, QStringLiteral("Are you sure you want to remove '") + host +
                                      QStringLiteral("' from your connect list?")))
        return;
    // The keyring's entries are found through the record, so they go first.
    if (const auto keeper = passwordKeeper())
        forgetKeyringPasswordsOf(*keeper, host.toStdString());
    try {
        platform::Registry().deleteTree(hostKey(host.toStdString()));
    } catch (const platform::RegistryError& e) {
        // On a registry error the row stays in the list and the user sees the error text.
        showError(this, QString::fromStdString(e.what()));
        return;
    }
    // Deleting the item removes it from the tree, and this happens only after the record itself is
    // gone.
    delete row;
}

void SiteManager::createLink() {
    const QTreeWidgetItem* row = selectedRow();
    if (!row) {
        showError(this, QStringLiteral("Cannot create TandLink without any server selected."));
        return;
    }
    const QString host = row->text(0);
    // The file name is suggested from the host, with a .tlk extension.
    const QString chosen = services_.chooseSaveFile(this, host + QStringLiteral(".tlk"),
                                                    QStringLiteral("TandLink files (*.tlk)"));
    // An empty result means the save dialog was cancelled.
    if (chosen.isEmpty())
        return;
    const QString name = linkFileName(chosen);
    const QString error = writeSiteLinkFile(name, host);
    // writeSiteLinkFile returns an empty string on success and error text otherwise.
    if (!error.isEmpty())
        showError(
            this,
            QStringLiteral("The site link file '%1' could not be written: %2").arg(name, error));
}

void SiteManager::closeClicked() {
    // Only hides the window. The object and its list stay for the next popUp.
    hide();
}

void SiteManager::showHelp() {
    showHelpTopic(QLatin1String(help::kSiteManager), this);
}

} // namespace tandrel::launcher
