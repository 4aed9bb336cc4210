/*
 * The launcher's connect dialog: the user types or picks a host, and leaving the host box loads
 * that host's stored protocol, port, login, folder and accounts. While typing, the host box
 * completes names from hostList_ unless the last key deleted text. Connect validates port and
 * host, writes the fields to the hand-over, starts the core program and hides. lastLoadedHost_
 * keeps a host from being loaded twice over the user's edits, and shownProtocol_ remembers which
 * protocol's default port the port box may hold. fillFrom and loadHost let other code fill the
 * dialog from outside.
 */
#include "launcher/ConnectDialog.h"

#include "launcher/ConnectWidgets.h"
#include "launcher/Hooks.h"
#include "launcher/HostList.h"
#include "launcher/ProgramIcon.h"
#include "launcher/SessionStart.h"
#include "platform/net/HostName.h"
#include "platform/registry/Registry.h"
#include "qtplatform/shell/HelpPages.h"
#include "qtplatform/shell/HelpTopics.h"
#include "qtplatform/windows/DialogKeys.h"
#include "shared/GlobalConsts.h"
#include "shared/Trace.h"
#include "ui_ConnectDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

namespace tandrel::launcher {

namespace {

// How much of a completed host name gets selected: more than any usual name is long.
constexpr int kCompletionSelection = 100;

} // namespace

// The defaults (port 21, anonymous user with the default password, folder "/") match what
// hostBoxExit restores for a host with nothing stored.
ConnectDialog::ConnectDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConnectDialog>()) {
    ui_->setupUi(this);
    ui_->picture->setPixmap(programIcon().pixmap(48, 48));
    ui_->portBox->setText(QStringLiteral("21"));
    ui_->userCombo->setEditText(QStringLiteral("anonymous"));
    ui_->passwordEdit->setText(QString::fromLatin1(kDefaultAnonymousPassword));
    ui_->initDirEdit->setText(QStringLiteral("/"));
    ui_->userCombo->setCompleter(nullptr);

    // Completion reacts to typing only: a host put into the box by the program is taken as is.
    connect(ui_->hostBox->lineEdit(), &QLineEdit::textEdited, this, &ConnectDialog::hostBoxChange);
    connect(ui_->hostBox, &THostBox::dropDown, this, &ConnectDialog::hostBoxDropDown);
    connect(ui_->hostBox, &QComboBox::activated, this, &ConnectDialog::hostBoxSelect);
    // Both the combo and its line edit are filtered: key presses arrive through the line edit,
    // while focus-out is only acted on for the combo.
    ui_->hostBox->installEventFilter(this);
    ui_->hostBox->lineEdit()->installEventFilter(this);
    connect(ui_->userCombo, &QComboBox::editTextChanged, this, &ConnectDialog::userComboChanged);
    connect(ui_->protocolCombo, &QComboBox::currentIndexChanged, this,
            &ConnectDialog::protocolChosen);
    connect(ui_->personalLoginRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            personalLoginChosen();
    });
    connect(ui_->anonymousLoginRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            anonymousLoginChosen();
    });
    connect(ui_->connectButton, &QPushButton::clicked, this, &ConnectDialog::connectClicked);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &ConnectDialog::cancelClicked);
    bindDialogKeys(this, ui_->connectButton, ui_->cancelButton);
    // F1 opens this dialog's help topic.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &ConnectDialog::showHelp);

    setWindowIcon(programIcon());
    adjustSize();
}

ConnectDialog::~ConnectDialog() = default;

QString ConnectDialog::hostText() const {
    return ui_->hostBox->currentText();
}

QString ConnectDialog::serverName() const {
    return QString::fromStdString(platform::net::bareHostName(hostText().toStdString()));
}

// Every key press resets autoCompleteOff_, true only for Delete and Backspace. Example: "ft"
// completed to "ftp.a.org" with the tail selected; Backspace removes the selection, and without
// the flag the textEdited that follows would complete it straight back.
bool ConnectDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        autoCompleteOff_ = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    } else if (event->type() == QEvent::FocusOut && watched == ui_->hostBox) {
        // Only leaving the box for another control of this dialog counts; switching to another
        // window or opening the box's own list does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !ui_->hostBox->isAncestorOf(QApplication::focusWidget()))
            hostBoxExit();
    }
    // The filter only observes; every event still goes on to its target.
    return QDialog::eventFilter(watched, event);
}

// Takes the first name in hostList_'s order that starts with the typed text, case-sensitively, and
// selects the added tail so further typing replaces it. Example: "ft" against "ftp.a.org" gives
// that text with the selection from 2 over the rest. An exact match ends the search unchanged.
void ConnectDialog::hostBoxChange() {
    if (autoCompleteOff_)
        return;
    const QString typed = hostText();
    if (typed.isEmpty())
        return;
    for (const QString& name : hostList_) {
        if (name.startsWith(typed, Qt::CaseSensitive)) {
            if (name != typed) {
                QLineEdit* edit = ui_->hostBox->lineEdit();
                edit->setText(name);
                edit->setSelection(static_cast<int>(typed.size()), kCompletionSelection);
            }
            return;
        }
    }
}

void ConnectDialog::hostBoxDropDown() {
    // Refilling an editable list would replace what is typed with the first entry.
    const QString typed = hostText();
    ui_->hostBox->clear();
    ui_->hostBox->addItems(hostList_);
    // indexOf gives -1 for a host not in the list, leaving no current item; setEditText then puts
    // the typed text back.
    ui_->hostBox->setCurrentIndex(static_cast<int>(hostList_.indexOf(typed)));
    ui_->hostBox->setEditText(typed);
}

void ConnectDialog::hostBoxSelect() {
    hostBoxExit();
}

// Works on serverName, not the raw box text. Nothing happens for a blank host or for the host last
// loaded, so leaving the box again keeps the user's edits. A host with nothing stored resets every
// field to the defaults.
void ConnectDialog::hostBoxExit() {
    const QString host = serverName();
    if (host.trimmed().isEmpty() || host == lastLoadedHost_)
        return;
    debugTrace("hostBoxExit: " + host.toStdString());
    const auto stored = readStoredHost(host);
    if (!stored) {
        ui_->anonymousLoginRadio->setChecked(true);
        showProtocol(ConnectProtocol::Ftp);
        ui_->portBox->setText(QStringLiteral("21"));
        ui_->userCombo->setEditText(QStringLiteral("anonymous"));
        ui_->passwordEdit->setText(QString::fromLatin1(kDefaultAnonymousPassword));
        ui_->initDirEdit->setText(QStringLiteral("/"));
        return;
    }
    lastLoadedHost_ = host;
    showProtocol(stored->protocol);
    ui_->portBox->setText(stored->port);
    ui_->userCombo->setEditText(stored->username);
    ui_->passwordEdit->setText(stored->password);
    ui_->initDirEdit->setText(stored->initialDir);
    {
        // Blocks editTextChanged while the list is refilled, so userComboChanged runs once (below)
        // for the first account and not for each item.
        const QSignalBlocker quiet(ui_->userCombo);
        ui_->userCombo->clear();
        ui_->userCombo->setEditText(QString());
        for (const Account& account : readAccounts(host))
            ui_->userCombo->addItem(account.username);
        ui_->userCombo->setEditText(ui_->userCombo->count() > 0 ? ui_->userCombo->itemText(0)
                                                                : QString());
    }
    userComboChanged();
    // Set last; its toggled handler moves focus to the user box.
    ui_->personalLoginRadio->setChecked(true);
}

// The password is cleared first, so a user name with no stored account leaves it empty; if names
// repeat, the last matching account wins. Accounts are read again on every text change.
void ConnectDialog::userComboChanged() {
    ui_->passwordEdit->clear();
    const QString user = ui_->userCombo->currentText();
    for (const Account& account : readAccounts(serverName()))
        if (account.username == user)
            ui_->passwordEdit->setText(account.password);
}

// Indexes 0 to 2 must stay in step with showProtocol and with the combo's item order.
ConnectProtocol ConnectDialog::chosenProtocol() const {
    switch (ui_->protocolCombo->currentIndex()) {
    case 1:
        return ConnectProtocol::FtpOverTls;
    case 2:
        return ConnectProtocol::Sftp;
    default:
        return ConnectProtocol::Ftp;
    }
}

void ConnectDialog::showProtocol(ConnectProtocol protocol) {
    const int index = protocol == ConnectProtocol::Sftp         ? 2
                      : protocol == ConnectProtocol::FtpOverTls ? 1
                                                                : 0;
    // Blocked so protocolChosen does not also change the port.
    const QSignalBlocker quiet(ui_->protocolCombo); // the caller sets the port itself
    ui_->protocolCombo->setCurrentIndex(index);
    shownProtocol_ = protocol;
}

// The port follows the protocol only while it still shows the old protocol's default. Example:
// switching from FTP with "21" in the box sets the new protocol's default; a custom "2121" stays.
void ConnectDialog::protocolChosen(int) {
    const ConnectProtocol now = chosenProtocol();
    if (ui_->portBox->text().trimmed() == QString::number(defaultPort(shownProtocol_)))
        ui_->portBox->setText(QString::number(defaultPort(now)));
    shownProtocol_ = now;
}

void ConnectDialog::personalLoginChosen() {
    ui_->userCombo->setFocus();
}

void ConnectDialog::anonymousLoginChosen() {
    ui_->userCombo->setEditText(QStringLiteral("anonymous"));
    ui_->passwordEdit->setText(QString::fromLatin1(kDefaultAnonymousPassword));
}

// The port must be a whole number from 0 to TPortBox::kMaxPort and the host non-blank. The raw
// host text is handed over, and a failed write stops before any start.
void ConnectDialog::connectClicked() {
    const auto port = parseWholeNumber(ui_->portBox->text());
    if (!port || *port < 0 || *port > TPortBox::kMaxPort) {
        showError(this, QStringLiteral("Invalid port number."));
        ui_->portBox->setFocus();
        return;
    }
    if (hostText().trimmed().isEmpty()) {
        showError(this, QStringLiteral("Invalid host name."));
        ui_->hostBox->setFocus();
        return;
    }
    try {
        writePlainHandOver({hostText(), QString::number(*port), ui_->userCombo->currentText(),
                            ui_->passwordEdit->text(), ui_->initDirEdit->text(),
                            QString::fromLatin1(protocolWord(chosenProtocol()))});
    } catch (const platform::RegistryError& e) {
        showError(this, QStringLiteral("The connection could not be handed to the session "
                                       "program:\n%1")
                            .arg(QString::fromStdString(e.what())));
        return;
    }
    // setGrey takes "enabled": the controls are disabled while startCore runs and enabled again
    // afterwards, so a failed start leaves the dialog usable.
    setGrey(false);
    const bool started = startCore(this);
    if (started)
        hide();
    setGrey(true);
    if (started)
        exitIfNotResident();
}

// Cancel hides the dialog and ends the launcher when it is not set to stay resident.
void ConnectDialog::cancelClicked() {
    hide();
    exitIfNotResident();
}

void ConnectDialog::showHelp() {
    showHelpTopic(QLatin1String(help::kConnectDialog), this);
}

void ConnectDialog::setGrey(bool enabled) {
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->hostBox), static_cast<QWidget*>(ui_->portBox),
          static_cast<QWidget*>(ui_->protocolCombo), static_cast<QWidget*>(ui_->userCombo),
          static_cast<QWidget*>(ui_->passwordEdit), static_cast<QWidget*>(ui_->initDirEdit),
          static_cast<QWidget*>(ui_->personalLoginRadio),
          static_cast<QWidget*>(ui_->anonymousLoginRadio),
          static_cast<QWidget*>(ui_->connectButton), static_cast<QWidget*>(ui_->cancelButton)})
        w->setEnabled(enabled);
}

// Ends the program only when stayResident exists and is 0; a missing value keeps the launcher
// running, and a registry error is only traced.
void ConnectDialog::exitIfNotResident() {
    try {
        platform::Registry reg;
        if (reg.valueExists(kRootKey, "stayResident") && reg.readInt(kRootKey, "stayResident") == 0)
            endProgram();
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("exitIfNotResident: ") + e.what());
    }
}

void ConnectDialog::fillFrom(const ConnectFields& fields) {
    // An address that names its user is a personal login, so the radio must not say anonymous.
    // Set first: choosing anonymous fills in its own user name and password, which the
    // address's own (if any) then replace.
    const bool anonymous =
        fields.username.isEmpty() ||
        fields.username.compare(QStringLiteral("anonymous"), Qt::CaseInsensitive) == 0;
    (anonymous ? ui_->anonymousLoginRadio : ui_->personalLoginRadio)->setChecked(true);
    // setEditText does not emit textEdited, so the filled host is not completed.
    ui_->hostBox->setEditText(fields.host);
    if (fields.protocol)
        showProtocol(*fields.protocol);
    // The port box always takes the fields' port, even when no protocol came with them.
    ui_->portBox->setText(fields.port);
    // The user name first: a new user name clears the password box. An address without a user
    // keeps the anonymous login just chosen.
    if (!fields.username.isEmpty()) {
        ui_->userCombo->setEditText(fields.username);
        ui_->passwordEdit->setText(fields.password);
    }
    if (fields.folder)
        ui_->initDirEdit->setText(*fields.folder);
    // Marking the host as loaded keeps a later focus-out from replacing the filled fields with
    // stored ones.
    lastLoadedHost_ = fields.host;
}

// Loads the host exactly as leaving the host box would, including the reset to defaults for an
// unknown host.
void ConnectDialog::loadHost(const QString& host) {
    ui_->hostBox->setEditText(host);
    hostBoxExit();
}

// Restores a minimized dialog before raising it, so activation and the focus on the host box reach
// a visible window.
void ConnectDialog::popUp() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    ui_->hostBox->setFocus(Qt::OtherFocusReason);
}

void ConnectDialog::closeEvent(QCloseEvent* event) {
    // The window's close button only hides the dialog; the launcher stays.
    event->accept();
    hide();
}

// Plain Escape goes through cancelClicked, which may end the launcher, instead of QDialog's
// reject; Escape with modifiers is left to QDialog.
void ConnectDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tandrel::launcher
