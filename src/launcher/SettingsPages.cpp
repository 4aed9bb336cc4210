// The settings dialog's eight tabs: their controls, hints and layout.
#include "launcher/SettingsPages.h"

#include "launcher/SettingsActions.h"
#include "launcher/SettingsDialog.h"
#include "launcher/SettingsWidgets.h"
#include "shared/PasswordStore.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>

namespace tandrel::launcher {

namespace {

// Sets the object name and hands back the same pointer with its own type, so creation, naming and
// assignment fit in one expression.
template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// An empty hint leaves the box without a tooltip.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption,
                    const QString& hint = {}) {
    auto* box = named(new QCheckBox(caption, parent), name);
    box->setToolTip(hint);
    return box;
}

// One entry of a row or column of a page: a control, a nested row or column, a gap of so many
// pixels, or (kStretch) the space that pushes the rest together.
struct Part {
    // The constructors are implicit, so one braced list can mix widgets, layouts, pixel gaps and
    // kStretch.
    Part(QWidget* w) : widget(w) {}
    Part(QLayout* l) : layout(l) {}
    Part(int gap) : spacing(gap) {}
    Part(std::nullptr_t) {}
    QWidget* widget = nullptr;
    QLayout* layout = nullptr;
    // A gap of 0 cannot be told apart from kStretch, so Part(0) adds a stretch rather than
    // nothing.
    int spacing = 0;
};
// Selects the std::nullptr_t constructor, which leaves all three fields empty and so means a
// stretch.
constexpr std::nullptr_t kStretch = nullptr;

// Parts are added in list order. The box is returned so a call can nest inside another call's
// list.
template <class Box> Box* lineUp(Box* box, std::initializer_list<Part> parts) {
    for (const Part& p : parts) {
        if (p.widget)
            box->addWidget(p.widget);
        else if (p.layout)
            box->addLayout(p.layout);
        else if (p.spacing)
            box->addSpacing(p.spacing);
        else
            box->addStretch(1);
    }
    return box;
}

// The tab's position is its call order in buildSettingsPages.
QWidget* page(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* w = named(new QWidget(tabs), name);
    tabs->addTab(w, caption);
    return w;
}

// Builds a flat, read-only, whole-row list. Widths go to the first columns in order, and the rest
// keep the default; keepAliveList's {135} sets only Command.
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

// Builds the General tab.
void buildGeneral(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "generalPage", QStringLiteral("General"));
    // The hint comes from passwordPlaceText, which is told whether a password keeper exists.
    d.savePasswordsCheck = checkBox(tab, "savePasswordsCheck", QStringLiteral("Save passwords"),
                                    passwordPlaceText(passwordKeeper() != nullptr));
    // Said on the page itself, not only in the hint: where passwords go matters when deciding.
    d.PasswordPlace = named(new QLabel(d.savePasswordsCheck->toolTip(), tab), "passwordPlaceLabel");
    d.PasswordPlace->setWordWrap(true);
    d.showTipsCheck =
        checkBox(tab, "showTipsCheck", QStringLiteral("Show tip of the day on startup"));
    d.resetTipsButton =
        named(new QPushButton(QStringLiteral("Reset list"), tab), "resetTipsButton");
    d.uploadMenuCheck =
        checkBox(tab, "uploadMenuCheck", QStringLiteral("Enable Upload on file menu"),
                 QStringLiteral("Enable upload from right-click menus in windows shell "
                                "(explorer)"));
    d.autostartCheck =
        checkBox(tab, "autostartCheck", QStringLiteral("Start with the desktop session"),
                 QStringLiteral("Starting with the desktop session enables features "
                                "that can only be used when is started such as "
                                "clipboard monitoring."));
    d.periodicUpdateCheck =
        checkBox(tab, "periodicUpdateCheck", QStringLiteral("Check for updates periodically"),
                 QStringLiteral("Check for updates on each startup and every 10 hours"));
    d.stayResidentCheck = checkBox(tab, "stayResidentCheck",
                                   QStringLiteral("Stay resident after connect (System Tray)"));
    // Ticked here as the default. loadSettings overrides it with the stored value before the
    // dialog is shown.
    d.stayResidentCheck->setChecked(true);

    // The Reset list button sits on the tips row with a stretch before it, pushing it to the
    // right.
    lineUp(new QVBoxLayout(tab),
           {d.savePasswordsCheck, d.PasswordPlace,
            lineUp(new QHBoxLayout, {d.showTipsCheck, kStretch, d.resetTipsButton}),
            d.uploadMenuCheck, d.autostartCheck, d.periodicUpdateCheck, d.stayResidentCheck,
            kStretch});
}

// One row of a tab of number boxes: the label, the box and an optional unit, all with the
// same hint.
void numberRow(QGridLayout* grid, int row, const QString& label, TNumberBox* box,
               const QString& unit, const QString& hint) {
    auto* text = new QLabel(label, box->parentWidget());
    text->setBuddy(box);
    text->setToolTip(hint);
    box->setToolTip(hint);
    box->setMinimumWidth(80);
    grid->addWidget(text, row, 0);
    grid->addWidget(box, row, 1);
    if (!unit.isEmpty()) {
        auto* u = new QLabel(unit, box->parentWidget());
        u->setToolTip(hint);
        grid->addWidget(u, row, 2);
    }
}

// The grid fills columns 0 to 2. Column 3 takes the spare width, keeping the rows left-aligned.
void buildConnections(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "connectionsPage", QStringLiteral("Connections"));
    d.connectAttemptsEdit = named(new TNumberBox(1, 65535, tab), "connectAttemptsEdit");
    d.connectRetryDelayEdit = named(new TNumberBox(1, 65535, tab), "connectRetryDelayEdit");
    d.connectTimeoutEdit = named(new TNumberBox(1, 65535, tab), "connectTimeoutEdit");
    d.passiveModeCheck =
        checkBox(tab, "passiveModeCheck", QStringLiteral("Assume passive mode by default"),
                 QStringLiteral("Assume to be running in passive mode by default"));
    // The 1 to 20 limit matches the thread count message in the save checks.
    d.threadCountEdit = named(new TNumberBox(1, 20, tab), "threadCountEdit");
    d.threadIdleTimeoutEdit = named(new TNumberBox(1, 65535, tab), "threadIdleTimeoutEdit");
    const QString seconds = QStringLiteral("seconds");
    auto* grid = new QGridLayout;
    numberRow(grid, 0, QStringLiteral("Number of connection attempts:"), d.connectAttemptsEdit, {},
              QStringLiteral("Define how many attempts to make before considering this server "
                             "as offline"));
    numberRow(grid, 1, QStringLiteral("Time between connection retries:"), d.connectRetryDelayEdit,
              seconds,
              QStringLiteral("Define how many seconds to pause before making the next "
                             "connection attempt."));
    numberRow(grid, 2, QStringLiteral("Connection timeout:"), d.connectTimeoutEdit, seconds,
              QStringLiteral("Define how many seconds to allow before considering server not "
                             "responding."));
    // The passive-mode box spans the label, box and unit columns of row 3.
    grid->addWidget(d.passiveModeCheck, 3, 0, 1, 3);
    numberRow(grid, 4, QStringLiteral("Thread count:"), d.threadCountEdit, {},
              QStringLiteral("Define how many threads to be used when using threaded download"));
    numberRow(grid, 5, QStringLiteral("Idle timeout for threads:"), d.threadIdleTimeoutEdit,
              seconds,
              QStringLiteral("Define how many seconds each thread is to be idle before "
                             "considering thread not needed anymore."));
    grid->setColumnStretch(3, 1);
    lineUp(new QVBoxLayout(tab), {grid, kStretch});
}

// Same grid pattern as Connections, with two rows.
void buildLogins(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "loginsPage", QStringLiteral("Logins"));
    d.loginAttemptsEdit = named(new TNumberBox(1, 65535, tab), "loginAttemptsEdit");
    d.loginRetryDelayEdit = named(new TNumberBox(1, 65535, tab), "loginRetryDelayEdit");
    auto* grid = new QGridLayout;
    numberRow(grid, 0, QStringLiteral("Number of login attempts:"), d.loginAttemptsEdit, {},
              QStringLiteral("Define how many login attempts to make before considering this "
                             "server as un-enterable"));
    numberRow(grid, 1, QStringLiteral("Delay between login retries:"), d.loginRetryDelayEdit,
              QStringLiteral("seconds"),
              QStringLiteral("Define how many seconds to pause before making next login "
                             "attempt."));
    grid->setColumnStretch(3, 1);
    lineUp(new QVBoxLayout(tab), {grid, kStretch});
}

// Rows are added in kSoundRows order. loadSettings and saveAllchanges reach each row by that
// position.
void buildSounds(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "soundsPage", QStringLiteral("Sounds"));
    d.soundsCheck = checkBox(tab, "soundsCheck", QStringLiteral("Enable sounds"));
    d.soundList = reportList(tab, "soundList",
                             {QStringLiteral("Event"), QStringLiteral("Filename")}, {120, 235});
    d.soundList->setAccessibleName(QStringLiteral("Sound events"));
    d.soundList->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const SettingsDialog::SoundRow& row : SettingsDialog::kSoundRows)
        new QTreeWidgetItem(d.soundList, {QString::fromLatin1(row.caption), QString()});
    // The given width, or more where this desktop's font needs it to show the captions whole.
    d.soundList->resizeColumnToContents(0);
    // A content width of 100 gives max(120, 108) = 120. A width of 150 gives 158, so captions are
    // never cut.
    d.soundList->setColumnWidth(0, std::max(120, d.soundList->columnWidth(0) + 8));
    d.soundBrowseButton =
        named(new QPushButton(QStringLiteral("Browse..."), tab), "soundBrowseButton");
    auto* column = new QVBoxLayout(tab);
    column->addWidget(d.soundsCheck);
    // Stretch factor 1 gives the list all spare height.
    column->addWidget(d.soundList, 1);
    column->addLayout(lineUp(new QHBoxLayout, {kStretch, d.soundBrowseButton}));
}

// A single box pushed to the top.
void buildTransfer(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "transferPage", QStringLiteral("Transfer"));
    d.autoResumeCheck = checkBox(
        tab, "autoResumeCheck", QStringLiteral("Automatically resume on files if possible"),
        QStringLiteral("Automatically performs resume operation if possible"));
    lineUp(new QVBoxLayout(tab), {d.autoResumeCheck, kStretch});
}

// The heading tells the user these boxes save at once; their handlers write without waiting for
// OK.
void buildMonitor(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "monitorPage", QStringLiteral("Monitor"));
    auto* heading = new QLabel(
        QStringLiteral("These options are \"live\" and will be saved when changed."), tab);
    d.clipboardMonitorCheck =
        checkBox(tab, "clipboardMonitorCheck", QStringLiteral("Clipboard monitor"),
                 QStringLiteral("Monitors clipboard for IRC \"ads\" and for ftp URL's and "
                                "opens conection window with the information."));
    // Shown, unlike the box it comes from: on a desktop the user chooses the program for ftp:
    // addresses, so the choice has to be reachable and reversible here.
    d.urlMonitorCheck =
        checkBox(tab, "urlMonitorCheck", QStringLiteral("FTP URL Monitor"),
                 QStringLiteral("Open ftp:// addresses (from a web browser, for example) "
                                "in Tandrel. Clearing it gives them back to the program "
                                "that opened them before."));
    // The 8 is an 8-pixel gap between the heading and the boxes.
    lineUp(new QVBoxLayout(tab),
           {heading, 8, d.clipboardMonitorCheck, d.urlMonitorCheck, kStretch});
}

// Builds the Keep-Alive tab.
void buildKeepAlive(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "keepAlivePage", QStringLiteral("Keep-Alive"));
    d.noopIntervalEdit = named(new TNumberBox(1, 65535, tab), "noopIntervalEdit");
    d.noopIntervalEdit->setMinimumWidth(80);
    d.noopIntervalEdit->setAccessibleName(QStringLiteral("Seconds between No-Operations"));
    d.randomOrderRadio =
        named(new QRadioButton(QStringLiteral("Random selection"), tab), "randomOrderRadio");
    d.circularOrderRadio =
        named(new QRadioButton(QStringLiteral("Circular list"), tab), "circularOrderRadio");
    d.keepAliveList = reportList(tab, "keepAliveList",
                                 {QStringLiteral("Command"), QStringLiteral("Weight")}, {135});
    d.keepAliveList->setAccessibleName(QStringLiteral("Keep-alive commands"));
    // Several rows may be selected for Remove. Edit still needs exactly one.
    d.keepAliveList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    d.addCommandButton = named(new QPushButton(QStringLiteral("Add..."), tab), "addCommandButton");
    d.removeCommandButton =
        named(new QPushButton(QStringLiteral("Remove"), tab), "removeCommandButton");
    d.editCommandButton =
        named(new QPushButton(QStringLiteral("Edit..."), tab), "editCommandButton");

    // The list takes the spare width, and the buttons stack to its right.
    auto* list = new QHBoxLayout;
    list->addWidget(d.keepAliveList, 1);
    list->addLayout(lineUp(new QVBoxLayout, {d.addCommandButton, d.removeCommandButton,
                                             d.editCommandButton, kStretch}));
    auto* column = new QVBoxLayout(tab);
    column->addLayout(
        lineUp(new QHBoxLayout,
               {new QLabel(QStringLiteral("Execute a No-Operation every "), tab),
                d.noopIntervalEdit, new QLabel(QStringLiteral("seconds"), tab), kStretch}));
    column->addLayout(
        lineUp(new QHBoxLayout, {new QLabel(QStringLiteral("based on "), tab), d.randomOrderRadio,
                                 d.circularOrderRadio, kStretch}));
    column->addLayout(list, 1);
}

void buildAdvanced(SettingsDialog& d) {
    QWidget* tab = page(d.pages, "advancedPage", QStringLiteral("Advanced"));
    // Takes references to the dialog's member pointers so one lambda fills both log rows. The
    // 20-pixel indent sets the path row under its box.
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
        logRow(d.messageLogCheck, d.messageLogLabel, d.messageLogEdit, d.messageLogBrowseButton,
               "messageLogCheck", QStringLiteral("Save all communication messages to file"),
               "messageLogLabel", "messageLogEdit", "messageLogBrowseButton");
    column->addWidget(d.messageLogCheck);
    column->addLayout(messages);
    column->addSpacing(10);
    QHBoxLayout* transfers =
        logRow(d.transferLogCheck, d.transferLogLabel, d.transferLogEdit, d.transferLogBrowseButton,
               "transferLogCheck", QStringLiteral("Write list of all transferred files to file"),
               "transferLogLabel", "transferLogEdit", "transferLogBrowseButton");
    column->addWidget(d.transferLogCheck);
    column->addLayout(transfers);
    column->addStretch(1);
}

} // namespace

// Call order fixes the tab indexes. popUp's index 0 is General.
void buildSettingsPages(SettingsDialog& dialog) {
    buildGeneral(dialog);
    buildConnections(dialog);
    buildLogins(dialog);
    buildSounds(dialog);
    buildTransfer(dialog);
    buildMonitor(dialog);
    buildKeepAlive(dialog);
    buildAdvanced(dialog);
}

} // namespace tandrel::launcher
