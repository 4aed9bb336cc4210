// The settings dialog's controls and layout; loading, saving and the handlers are in
// SettingsDialogValues.cpp.
#include "launcher/SettingsDialog.h"

#include "launcher/KeepAliveCommandDialog.h"
#include "launcher/ProgramIcon.h"
#include "launcher/SettingsActions.h"
#include "launcher/SettingsWidgets.h"
#include "qtplatform/windows/DialogKeys.h"
#include "shared/PasswordStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tandrel::launcher {

namespace {

// Sets the object name and hands back the same pointer with its own type. A control can then be
// created, named and stored in one expression under a fixed name that Qt lookups such as findChild
// can use.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// An empty hint leaves the tool tip empty, so boxes made without one show no tip at all.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption,
                    const QString& hint = {}) {
    auto* box = named(new QCheckBox(caption, parent), name);
    box->setToolTip(hint);
    return box;
}

// Tabs appear in the order this is called, so the order of the build calls in the constructor is
// the order of the tabs.
QWidget* page(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* w = named(new QWidget(tabs), name);
    tabs->addTab(w, caption);
    return w;
}

// Builds a flat, read-only list that selects whole rows. Widths apply from column 0 on, and
// columns past the given widths keep Qt's default: the keep-alive list passes {135}, so only its
// Command column is set.
QTreeWidget* reportList(QWidget* parent, const char* name, const QStringList& columns,
                        std::initializer_list<int> widths) {
    auto* list = named(new QTreeWidget(parent), name);
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsMovable(false);
    int column = 0;
    for (int width : widths)
        list->setColumnWidth(column++, width);
    return list;
}

} // namespace

// Seven sound events, listed in the sound list in this order. An event's row in the list is its
// index here, so "Question" is row 3 and "General error" is row 6.
const std::array<SettingsDialog::SoundRow, 7> SettingsDialog::kSoundRows{{
    {"Download complete", 2},
    {"Upload complete", 3},
    {"FXP transfer complete", 4},
    {"Question", 5},
    {"Connected", 7},
    {"Download error", 1},
    {"General error", 6},
}};

// The pages are built before any connect below, because the connections read the widget pointers
// that the build functions set. Any check state set while building therefore reaches no handler.
SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent), services_(standardDialogServices()) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowIcon(programIcon());

    pages = named(new QTabWidget(this), "pages");
    // All eight tabs in sight: hidden ones behind scroll arrows are easily missed.
    pages->tabBar()->setUsesScrollButtons(false);
    // Tab order is General, Connections, Logins, Sounds, Transfer, Monitor, Keep-Alive, Advanced.
    buildGeneral();
    buildConnections();
    buildLogins();
    buildSounds();
    buildTransfer();
    buildMonitor();
    buildKeepAlive();
    buildAdvanced();

    okButton = named(new QPushButton(QStringLiteral("OK"), this), "okButton");
    cancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
    bindDialogKeys(this, okButton, cancelButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    // Installed as the dialog's layout: the tabs take the height above a row whose stretch pushes
    // OK and Cancel to the right edge.
    auto* column = new QVBoxLayout(this);
    column->addWidget(pages);
    column->addLayout(buttons);

    // Made once and parented to this dialog, so Qt deletes it together with the dialog.
    commandBox_ = new KeepAliveCommandDialog(this);

    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::Button1Click);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::Button3Click);
    // "clicked", not "toggled": the boxes that act at once must not act when loading sets them.
    connect(clipboardMonitorCheck, &QCheckBox::clicked, this, &SettingsDialog::CheckBox1Click);
    connect(urlMonitorCheck, &QCheckBox::clicked, this, &SettingsDialog::CheckBox4Click);
    connect(savePasswordsCheck, &QCheckBox::clicked, this, &SettingsDialog::CheckBox5Click);
    connect(resetTipsButton, &QPushButton::clicked, this, &SettingsDialog::Button9Click);
    // toggled also fires when code calls setChecked. These four handlers therefore run both for
    // the user's clicks and when loaded values change the boxes.
    connect(messageLogCheck, &QCheckBox::toggled, this, &SettingsDialog::CheckBox2Click);
    connect(transferLogCheck, &QCheckBox::toggled, this, &SettingsDialog::CheckBox3Click);
    connect(showTipsCheck, &QCheckBox::toggled, this, &SettingsDialog::CheckBox6Click);
    connect(soundsCheck, &QCheckBox::toggled, this, &SettingsDialog::CheckBox11Click);
    connect(messageLogBrowseButton, &QPushButton::clicked, this, &SettingsDialog::Button4Click);
    connect(transferLogBrowseButton, &QPushButton::clicked, this, &SettingsDialog::Button5Click);
    connect(soundBrowseButton, &QPushButton::clicked, this, &SettingsDialog::Button11Click);
    // A double-click on a row of the event list opens the handler for that row.
    connect(soundList, &QTreeWidget::itemDoubleClicked, this, &SettingsDialog::ListView2DblClick);
    connect(addCommandButton, &QPushButton::clicked, this, &SettingsDialog::Button6Click);
    connect(removeCommandButton, &QPushButton::clicked, this, &SettingsDialog::Button7Click);
    connect(editCommandButton, &QPushButton::clicked, this, &SettingsDialog::Button8Click);
    // Made on this dialog with Qt's default window context, so F1 works while the settings window
    // is active, whichever tab is showing.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &SettingsDialog::hjalp1Click);
    // The starting size. The layouts can still grow the window if their contents need more room.
    resize(470, 360);
}

void SettingsDialog::buildGeneral() {
    QWidget* tab = page(pages, "generalPage", QStringLiteral("General"));
    // The hint is chosen once, when the dialog is built. With a password keeper it names the
    // keyring; without one it warns that passwords are only scrambled.
    savePasswordsCheck = checkBox(tab, "savePasswordsCheck", QStringLiteral("Save passwords"),
                                  passwordPlaceText(passwordKeeper() != nullptr));
    // Said on the page itself, not only in the hint: where passwords go matters when deciding.
    PasswordPlace = named(new QLabel(savePasswordsCheck->toolTip(), tab), "passwordPlaceLabel");
    // Word wrap lets the long "scrambled" warning fit the page width instead of widening the
    // dialog.
    PasswordPlace->setWordWrap(true);
    showTipsCheck =
        checkBox(tab, "showTipsCheck", QStringLiteral("Show tip of the day on startup"));
    resetTipsButton = named(new QPushButton(QStringLiteral("Reset list"), tab), "resetTipsButton");
    uploadMenuCheck =
        checkBox(tab, "uploadMenuCheck", QStringLiteral("Enable Upload on file menu"),
                 QStringLiteral("Enable upload from right-click menus in windows shell "
                                "(explorer)"));
    autostartCheck =
        checkBox(tab, "autostartCheck", QStringLiteral("Start with the desktop session"),
                 QStringLiteral("Starting with the desktop session enables features "
                                "that can only be used when is started such as "
                                "clipboard monitoring."));
    periodicUpdateCheck =
        checkBox(tab, "periodicUpdateCheck", QStringLiteral("Check for updates periodically"),
                 QStringLiteral("Check for updates on each startup and every 10 hours"));
    stayResidentCheck = checkBox(tab, "stayResidentCheck",
                                 QStringLiteral("Stay resident after connect (System Tray)"));
    // Starts checked: the box shows this state until loaded values replace it.
    stayResidentCheck->setChecked(true);

    // The tips box and Reset share one row; the stretch between them keeps the button at the right
    // edge.
    auto* tip = new QHBoxLayout;
    tip->addWidget(showTipsCheck);
    tip->addStretch(1);
    tip->addWidget(resetTipsButton);
    auto* column = new QVBoxLayout(tab);
    column->addWidget(savePasswordsCheck);
    column->addWidget(PasswordPlace);
    column->addLayout(tip);
    column->addWidget(uploadMenuCheck);
    column->addWidget(autostartCheck);
    column->addWidget(periodicUpdateCheck);
    column->addWidget(stayResidentCheck);
    // The final stretch keeps the boxes packed at the top when the dialog is taller than they
    // need.
    column->addStretch(1);
}

namespace {

// One row of a tab of number boxes: the label, the box and an optional unit, all with the
// same hint.
void numberRow(QGridLayout* grid, int row, const QString& label, TNumberBox* box,
               const QString& unit, const QString& hint) {
    // The label and the unit are parented to the box's parent, which is the page, so all three
    // live on the same tab. The buddy ties the label to its box for keyboard use.
    auto* text = new QLabel(label, box->parentWidget());
    text->setBuddy(box);
    text->setToolTip(hint);
    box->setToolTip(hint);
    box->setMinimumWidth(80);
    grid->addWidget(text, row, 0);
    grid->addWidget(box, row, 1);
    // Rows without a unit, such as the attempts and thread counts, leave column 2 empty.
    if (!unit.isEmpty()) {
        auto* u = new QLabel(unit, box->parentWidget());
        u->setToolTip(hint);
        grid->addWidget(u, row, 2);
    }
}

} // namespace

void SettingsDialog::buildConnections() {
    QWidget* tab = page(pages, "connectionsPage", QStringLiteral("Connections"));
    connectAttemptsEdit = named(new TNumberBox(1, 65535, tab), "connectAttemptsEdit");
    connectRetryDelayEdit = named(new TNumberBox(1, 65535, tab), "connectRetryDelayEdit");
    connectTimeoutEdit = named(new TNumberBox(1, 65535, tab), "connectTimeoutEdit");
    passiveModeCheck =
        checkBox(tab, "passiveModeCheck", QStringLiteral("Assume passive mode by default"),
                 QStringLiteral("Assume to be running in passive mode by default"));
    threadCountEdit = named(new TNumberBox(1, 20, tab), "threadCountEdit");
    threadIdleTimeoutEdit = named(new TNumberBox(1, 65535, tab), "threadIdleTimeoutEdit");
    const QString seconds = QStringLiteral("seconds");
    // The grid puts labels in column 0, boxes in column 1 and units in column 2.
    auto* grid = new QGridLayout;
    numberRow(grid, 0, QStringLiteral("Number of connection attempts:"), connectAttemptsEdit, {},
              QStringLiteral("Define how many attempts to make before considering this server "
                             "as offline"));
    numberRow(grid, 1, QStringLiteral("Time between connection retries:"), connectRetryDelayEdit,
              seconds,
              QStringLiteral("Define how many seconds to pause before making the next "
                             "connection attempt."));
    numberRow(grid, 2, QStringLiteral("Connection timeout:"), connectTimeoutEdit, seconds,
              QStringLiteral("Define how many seconds to allow before considering server not "
                             "responding."));
    // The passive-mode box spans columns 0 to 2 on row 3, between the timeout row and the thread
    // rows.
    grid->addWidget(passiveModeCheck, 3, 0, 1, 3);
    numberRow(grid, 4, QStringLiteral("Thread count:"), threadCountEdit, {},
              QStringLiteral("Define how many threads to be used when using threaded download"));
    numberRow(grid, 5, QStringLiteral("Idle timeout for threads:"), threadIdleTimeoutEdit, seconds,
              QStringLiteral("Define how many seconds each thread is to be idle before "
                             "considering thread not needed anymore."));
    // Column 3 holds nothing. Its stretch takes all the spare width, so the label, box and unit
    // columns keep their natural widths at the left instead of spreading across the page.
    grid->setColumnStretch(3, 1);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(grid);
    column->addStretch(1);
}

void SettingsDialog::buildLogins() {
    QWidget* tab = page(pages, "loginsPage", QStringLiteral("Logins"));
    loginAttemptsEdit = named(new TNumberBox(1, 65535, tab), "loginAttemptsEdit");
    loginRetryDelayEdit = named(new TNumberBox(1, 65535, tab), "loginRetryDelayEdit");
    auto* grid = new QGridLayout;
    numberRow(grid, 0, QStringLiteral("Number of login attempts:"), loginAttemptsEdit, {},
              QStringLiteral("Define how many login attempts to make before considering this "
                             "server as un-enterable"));
    numberRow(grid, 1, QStringLiteral("Delay between login retries:"), loginRetryDelayEdit,
              QStringLiteral("seconds"),
              QStringLiteral("Define how many seconds to pause before making next login "
                             "attempt."));
    // The same empty stretching column as on the Connections tab keeps the two login rows packed
    // at the left.
    grid->setColumnStretch(3, 1);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(grid);
    column->addStretch(1);
}

void SettingsDialog::buildSounds() {
    QWidget* tab = page(pages, "soundsPage", QStringLiteral("Sounds"));
    soundsCheck = checkBox(tab, "soundsCheck", QStringLiteral("Enable sounds"));
    soundList = reportList(tab, "soundList", {QStringLiteral("Event"), QStringLiteral("Filename")},
                           {120, 235});
    soundList->setAccessibleName(QStringLiteral("Sound events"));
    soundList->setSelectionMode(QAbstractItemView::SingleSelection);
    // One row per kSoundRows entry, in table order. The filename column stays empty until values
    // are loaded.
    for (const SoundRow& row : kSoundRows)
        new QTreeWidgetItem(soundList, {QString::fromLatin1(row.caption), QString()});
    // The given width, or more where this desktop's font needs it to show the captions whole.
    soundList->resizeColumnToContents(0);
    // If the captions need 150 pixels, the column becomes 158; if they need only 100, then 108 is
    // below 120, so 120 stays.
    soundList->setColumnWidth(0, std::max(120, soundList->columnWidth(0) + 8));
    soundBrowseButton =
        named(new QPushButton(QStringLiteral("Browse..."), tab), "soundBrowseButton");
    auto* browse = new QHBoxLayout;
    browse->addStretch(1);
    browse->addWidget(soundBrowseButton);
    auto* column = new QVBoxLayout(tab);
    column->addWidget(soundsCheck);
    // Stretch factor 1 gives the list all the spare height of the page.
    column->addWidget(soundList, 1);
    column->addLayout(browse);
}

void SettingsDialog::buildTransfer() {
    QWidget* tab = page(pages, "transferPage", QStringLiteral("Transfer"));
    autoResumeCheck = checkBox(
        tab, "autoResumeCheck", QStringLiteral("Automatically resume on files if possible"),
        QStringLiteral("Automatically performs resume operation if possible"));
    auto* column = new QVBoxLayout(tab);
    // The single resume box sits at the top; the stretch below takes the rest of the page.
    column->addWidget(autoResumeCheck);
    column->addStretch(1);
}

void SettingsDialog::buildMonitor() {
    QWidget* tab = page(pages, "monitorPage", QStringLiteral("Monitor"));
    // The heading sits above the two boxes, with an 8-pixel gap, to say they act at once.
    auto* heading = new QLabel(
        QStringLiteral("These options are \"live\" and will be saved when changed."), tab);
    clipboardMonitorCheck =
        checkBox(tab, "clipboardMonitorCheck", QStringLiteral("Clipboard monitor"),
                 QStringLiteral("Monitors clipboard for IRC \"ads\" and for ftp URL's and "
                                "opens conection window with the information."));
    // Shown, unlike the box it comes from: on a desktop the user chooses the program for ftp:
    // addresses, so the choice has to be reachable and reversible here.
    urlMonitorCheck =
        checkBox(tab, "urlMonitorCheck", QStringLiteral("FTP URL Monitor"),
                 QStringLiteral("Open ftp:// addresses (from a web browser, for example) "
                                "in Tandrel. Clearing it gives them back to the program "
                                "that opened them before."));
    auto* column = new QVBoxLayout(tab);
    column->addWidget(heading);
    column->addSpacing(8);
    // Both boxes are connected through clicked in the constructor, so their handlers run for the
    // user's clicks and not when loading sets them.
    column->addWidget(clipboardMonitorCheck);
    column->addWidget(urlMonitorCheck);
    column->addStretch(1);
}

void SettingsDialog::buildKeepAlive() {
    QWidget* tab = page(pages, "keepAlivePage", QStringLiteral("Keep-Alive"));
    noopIntervalEdit = named(new TNumberBox(1, 65535, tab), "noopIntervalEdit");
    // Set here because this box is not placed through numberRow, which gives the other number
    // boxes the same minimum width.
    noopIntervalEdit->setMinimumWidth(80);
    // The text around the box is split into separate labels with no buddy, so the box gets its own
    // accessible name.
    noopIntervalEdit->setAccessibleName(QStringLiteral("Seconds between No-Operations"));
    // Both radio buttons have the page as their parent, and Qt radio buttons are exclusive among
    // siblings, so exactly one order can be chosen without a button group.
    randomOrderRadio =
        named(new QRadioButton(QStringLiteral("Random selection"), tab), "randomOrderRadio");
    circularOrderRadio =
        named(new QRadioButton(QStringLiteral("Circular list"), tab), "circularOrderRadio");
    keepAliveList = reportList(tab, "keepAliveList",
                               {QStringLiteral("Command"), QStringLiteral("Weight")}, {135});
    keepAliveList->setAccessibleName(QStringLiteral("Keep-alive commands"));
    // Extended selection lets several commands be selected at once with Shift or Ctrl.
    keepAliveList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    addCommandButton = named(new QPushButton(QStringLiteral("Add..."), tab), "addCommandButton");
    removeCommandButton =
        named(new QPushButton(QStringLiteral("Remove"), tab), "removeCommandButton");
    editCommandButton = named(new QPushButton(QStringLiteral("Edit..."), tab), "editCommandButton");

    // The first line reads "Execute a No-Operation every [box] seconds", with the spare width
    // pushed to the right.
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Execute a No-Operation every "), tab));
    line->addWidget(noopIntervalEdit);
    line->addWidget(new QLabel(QStringLiteral("seconds"), tab));
    line->addStretch(1);
    // The second line continues the sentence: "based on" followed by the two order choices.
    auto* basis = new QHBoxLayout;
    basis->addWidget(new QLabel(QStringLiteral("based on "), tab));
    basis->addWidget(randomOrderRadio);
    basis->addWidget(circularOrderRadio);
    basis->addStretch(1);
    auto* side = new QVBoxLayout;
    side->addWidget(addCommandButton);
    side->addWidget(removeCommandButton);
    side->addWidget(editCommandButton);
    side->addStretch(1);
    // The command list takes the width, and the Add, Remove and Edit buttons stack at its right,
    // held at the top by their stretch.
    auto* list = new QHBoxLayout;
    list->addWidget(keepAliveList, 1);
    list->addLayout(side);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(line);
    column->addLayout(basis);
    // Stretch factor 1 gives the list row all the spare height of the page.
    column->addLayout(list, 1);
}

void SettingsDialog::buildAdvanced() {
    QWidget* tab = page(pages, "advancedPage", QStringLiteral("Advanced"));
    // The lambda assigns through references to member pointers, so one call fills four members. It
    // returns the filename row indented 20 pixels, so the row sits under its check box. tab is
    // captured by value.
    auto logRow = [tab](QCheckBox*& box, QLabel*& label, QLineEdit*& edit, QPushButton*& browse,
                        const char* boxName, const QString& caption, const char* labelName,
                        const char* editName, const char* buttonName) {
        box = checkBox(tab, boxName, caption);
        label = named(new QLabel(QStringLiteral("Filename:"), tab), labelName);
        edit = named(new QLineEdit(tab), editName);
        label->setBuddy(edit);
        browse = named(new QPushButton(QStringLiteral("Browse..."), tab), buttonName);
        auto* row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(label);
        row->addWidget(edit, 1);
        row->addWidget(browse);
        return row;
    };
    auto* column = new QVBoxLayout(tab);
    QHBoxLayout* messages =
        logRow(messageLogCheck, messageLogLabel, messageLogEdit, messageLogBrowseButton,
               "messageLogCheck", QStringLiteral("Save all communication messages to file"),
               "messageLogLabel", "messageLogEdit", "messageLogBrowseButton");
    // Each check box is added before its filename row, so the row appears below the box it belongs
    // to.
    column->addWidget(messageLogCheck);
    column->addLayout(messages);
    column->addSpacing(10);
    QHBoxLayout* transfers =
        logRow(transferLogCheck, transferLogLabel, transferLogEdit, transferLogBrowseButton,
               "transferLogCheck", QStringLiteral("Write list of all transferred files to file"),
               "transferLogLabel", "transferLogEdit", "transferLogBrowseButton");
    column->addWidget(transferLogCheck);
    column->addLayout(transfers);
    // The stretch keeps both log sections at the top of the page.
    column->addStretch(1);
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    // The close box is Cancel: the dialog stays for the next opening.
    event->accept();
    Button3Click();
}

} // namespace tandrel::launcher
