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

template <class W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption,
                    const QString& hint = {}) {
    auto* box = named(new QCheckBox(caption, parent), name);
    box->setToolTip(hint);
    return box;
}

QWidget* page(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* w = named(new QWidget(tabs), name);
    tabs->addTab(w, caption);
    return w;
}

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

const std::array<SettingsDialog::SoundRow, 7> SettingsDialog::kSoundRows{{
    {"Download complete", 2},
    {"Upload complete", 3},
    {"FXP transfer complete", 4},
    {"Question", 5},
    {"Connected", 7},
    {"Download error", 1},
    {"General error", 6},
}};

SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent), services_(standardDialogServices()) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("Settings"));
    setWindowIcon(programIcon());

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // All eight tabs in sight: hidden ones behind scroll arrows are easily missed.
    PageControl1->tabBar()->setUsesScrollButtons(false);
    buildGeneral();
    buildConnections();
    buildLogins();
    buildSounds();
    buildTransfer();
    buildMonitor();
    buildKeepAlive();
    buildAdvanced();

    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button3 = named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    bindDialogKeys(this, Button1, Button3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button3);
    auto* column = new QVBoxLayout(this);
    column->addWidget(PageControl1);
    column->addLayout(buttons);

    form4_ = new KeepAliveCommandDialog(this);

    connect(Button1, &QPushButton::clicked, this, &SettingsDialog::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &SettingsDialog::Button3Click);
    // "clicked", not "toggled": the boxes that act at once must not act when loading sets them.
    connect(CheckBox1, &QCheckBox::clicked, this, &SettingsDialog::CheckBox1Click);
    connect(CheckBox4, &QCheckBox::clicked, this, &SettingsDialog::CheckBox4Click);
    connect(CheckBox5, &QCheckBox::clicked, this, &SettingsDialog::CheckBox5Click);
    connect(Button9, &QPushButton::clicked, this, &SettingsDialog::Button9Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &SettingsDialog::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::toggled, this, &SettingsDialog::CheckBox3Click);
    connect(CheckBox6, &QCheckBox::toggled, this, &SettingsDialog::CheckBox6Click);
    connect(CheckBox11, &QCheckBox::toggled, this, &SettingsDialog::CheckBox11Click);
    connect(Button4, &QPushButton::clicked, this, &SettingsDialog::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &SettingsDialog::Button5Click);
    connect(Button11, &QPushButton::clicked, this, &SettingsDialog::Button11Click);
    connect(ListView2, &QTreeWidget::itemDoubleClicked, this, &SettingsDialog::ListView2DblClick);
    connect(Button6, &QPushButton::clicked, this, &SettingsDialog::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &SettingsDialog::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &SettingsDialog::Button8Click);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &SettingsDialog::hjalp1Click);
    resize(470, 360);
}

void SettingsDialog::buildGeneral() {
    QWidget* tab = page(PageControl1, "TabSheet6", QStringLiteral("General"));
    CheckBox5 = checkBox(tab, "CheckBox5", QStringLiteral("Save passwords"),
                         passwordPlaceText(passwordKeeper() != nullptr));
    // Said on the page itself, not only in the hint: where passwords go matters when deciding.
    PasswordPlace = named(new QLabel(CheckBox5->toolTip(), tab), "LabelPasswordPlace");
    PasswordPlace->setWordWrap(true);
    CheckBox6 = checkBox(tab, "CheckBox6", QStringLiteral("Show tip of the day on startup"));
    Button9 = named(new QPushButton(QStringLiteral("Reset list"), tab), "Button9");
    CheckBox7 = checkBox(tab, "CheckBox7", QStringLiteral("Enable Upload on file menu"),
                         QStringLiteral("Enable upload from right-click menus in windows shell "
                                        "(explorer)"));
    CheckBox9 = checkBox(tab, "CheckBox9", QStringLiteral("Start with the desktop session"),
                         QStringLiteral("Starting with the desktop session enables features "
                                        "that can only be used when is started such as "
                                        "clipboard monitoring."));
    CheckBox13 = checkBox(tab, "CheckBox13", QStringLiteral("Check for updates periodically"),
                          QStringLiteral("Check for updates on each startup and every 10 hours"));
    CheckBox14 =
        checkBox(tab, "CheckBox14", QStringLiteral("Stay resident after connect (System Tray)"));
    CheckBox14->setChecked(true);

    auto* tip = new QHBoxLayout;
    tip->addWidget(CheckBox6);
    tip->addStretch(1);
    tip->addWidget(Button9);
    auto* column = new QVBoxLayout(tab);
    column->addWidget(CheckBox5);
    column->addWidget(PasswordPlace);
    column->addLayout(tip);
    column->addWidget(CheckBox7);
    column->addWidget(CheckBox9);
    column->addWidget(CheckBox13);
    column->addWidget(CheckBox14);
    column->addStretch(1);
}

namespace {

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

} // namespace

void SettingsDialog::buildConnections() {
    QWidget* tab = page(PageControl1, "TabSheet1", QStringLiteral("Connections"));
    Edit1 = named(new TNumberBox(1, 65535, tab), "Edit1");
    Edit2 = named(new TNumberBox(1, 65535, tab), "Edit2");
    Edit3 = named(new TNumberBox(1, 65535, tab), "Edit3");
    CheckBox12 = checkBox(tab, "CheckBox12", QStringLiteral("Assume passive mode by default"),
                          QStringLiteral("Assume to be running in passive mode by default"));
    Edit10 = named(new TNumberBox(1, 20, tab), "Edit10");
    Edit4 = named(new TNumberBox(1, 65535, tab), "Edit4");
    const QString seconds = QStringLiteral("seconds");
    auto* grid = new QGridLayout;
    numberRow(grid, 0, QStringLiteral("Number of connection attempts:"), Edit1, {},
              QStringLiteral("Define how many attempts to make before considering this server "
                             "as offline"));
    numberRow(grid, 1, QStringLiteral("Time between connection retries:"), Edit2, seconds,
              QStringLiteral("Define how many seconds to pause before making the next "
                             "connection attempt."));
    numberRow(grid, 2, QStringLiteral("Connection timeout:"), Edit3, seconds,
              QStringLiteral("Define how many seconds to allow before considering server not "
                             "responding."));
    grid->addWidget(CheckBox12, 3, 0, 1, 3);
    numberRow(grid, 4, QStringLiteral("Thread count:"), Edit10, {},
              QStringLiteral("Define how many threads to be used when using threaded download"));
    numberRow(grid, 5, QStringLiteral("Idle timeout for threads:"), Edit4, seconds,
              QStringLiteral("Define how many seconds each thread is to be idle before "
                             "considering thread not needed anymore."));
    grid->setColumnStretch(3, 1);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(grid);
    column->addStretch(1);
}

void SettingsDialog::buildLogins() {
    QWidget* tab = page(PageControl1, "TabSheet3", QStringLiteral("Logins"));
    Edit6 = named(new TNumberBox(1, 65535, tab), "Edit6");
    edit7 = named(new TNumberBox(1, 65535, tab), "edit7");
    auto* grid = new QGridLayout;
    numberRow(grid, 0, QStringLiteral("Number of login attempts:"), Edit6, {},
              QStringLiteral("Define how many login attempts to make before considering this "
                             "server as un-enterable"));
    numberRow(grid, 1, QStringLiteral("Delay between login retries:"), edit7,
              QStringLiteral("seconds"),
              QStringLiteral("Define how many seconds to pause before making next login "
                             "attempt."));
    grid->setColumnStretch(3, 1);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(grid);
    column->addStretch(1);
}

void SettingsDialog::buildSounds() {
    QWidget* tab = page(PageControl1, "TabSheet8", QStringLiteral("Sounds"));
    CheckBox11 = checkBox(tab, "CheckBox11", QStringLiteral("Enable sounds"));
    ListView2 = reportList(tab, "ListView2", {QStringLiteral("Event"), QStringLiteral("Filename")},
                           {120, 235});
    ListView2->setAccessibleName(QStringLiteral("Sound events"));
    ListView2->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const SoundRow& row : kSoundRows)
        new QTreeWidgetItem(ListView2, {QString::fromLatin1(row.caption), QString()});
    // The given width, or more where this desktop's font needs it to show the captions whole.
    ListView2->resizeColumnToContents(0);
    ListView2->setColumnWidth(0, std::max(120, ListView2->columnWidth(0) + 8));
    Button11 = named(new QPushButton(QStringLiteral("Browse..."), tab), "Button11");
    auto* browse = new QHBoxLayout;
    browse->addStretch(1);
    browse->addWidget(Button11);
    auto* column = new QVBoxLayout(tab);
    column->addWidget(CheckBox11);
    column->addWidget(ListView2, 1);
    column->addLayout(browse);
}

void SettingsDialog::buildTransfer() {
    QWidget* tab = page(PageControl1, "TabSheet7", QStringLiteral("Transfer"));
    CheckBox10 =
        checkBox(tab, "CheckBox10", QStringLiteral("Automatically resume on files if possible"),
                 QStringLiteral("Automatically performs resume operation if possible"));
    auto* column = new QVBoxLayout(tab);
    column->addWidget(CheckBox10);
    column->addStretch(1);
}

void SettingsDialog::buildMonitor() {
    QWidget* tab = page(PageControl1, "TabSheet2", QStringLiteral("Monitor"));
    auto* heading = new QLabel(
        QStringLiteral("These options are \"live\" and will be saved when changed."), tab);
    CheckBox1 = checkBox(tab, "CheckBox1", QStringLiteral("Clipboard monitor"),
                         QStringLiteral("Monitors clipboard for IRC \"ads\" and for ftp URL's and "
                                        "opens conection window with the information."));
    // Shown, unlike the box it comes from: on a desktop the user chooses the program for ftp:
    // addresses, so the choice has to be reachable and reversible here.
    CheckBox4 = checkBox(tab, "CheckBox4", QStringLiteral("FTP URL Monitor"),
                         QStringLiteral("Open ftp:// addresses (from a web browser, for example) "
                                        "in Tandrel. Clearing it gives them back to the program "
                                        "that opened them before."));
    auto* column = new QVBoxLayout(tab);
    column->addWidget(heading);
    column->addSpacing(8);
    column->addWidget(CheckBox1);
    column->addWidget(CheckBox4);
    column->addStretch(1);
}

void SettingsDialog::buildKeepAlive() {
    QWidget* tab = page(PageControl1, "TabSheet5", QStringLiteral("Keep-Alive"));
    SpinEdit1 = named(new TNumberBox(1, 65535, tab), "SpinEdit1");
    SpinEdit1->setMinimumWidth(80);
    SpinEdit1->setAccessibleName(QStringLiteral("Seconds between No-Operations"));
    RadioButton1 = named(new QRadioButton(QStringLiteral("Random selection"), tab), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("Circular list"), tab), "RadioButton2");
    ListView1 =
        reportList(tab, "ListView1", {QStringLiteral("Command"), QStringLiteral("Weight")}, {135});
    ListView1->setAccessibleName(QStringLiteral("Keep-alive commands"));
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Button6 = named(new QPushButton(QStringLiteral("Add..."), tab), "Button6");
    Button7 = named(new QPushButton(QStringLiteral("Remove"), tab), "Button7");
    Button8 = named(new QPushButton(QStringLiteral("Edit..."), tab), "Button8");

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Execute a No-Operation every "), tab));
    line->addWidget(SpinEdit1);
    line->addWidget(new QLabel(QStringLiteral("seconds"), tab));
    line->addStretch(1);
    auto* basis = new QHBoxLayout;
    basis->addWidget(new QLabel(QStringLiteral("based on "), tab));
    basis->addWidget(RadioButton1);
    basis->addWidget(RadioButton2);
    basis->addStretch(1);
    auto* side = new QVBoxLayout;
    side->addWidget(Button6);
    side->addWidget(Button7);
    side->addWidget(Button8);
    side->addStretch(1);
    auto* list = new QHBoxLayout;
    list->addWidget(ListView1, 1);
    list->addLayout(side);
    auto* column = new QVBoxLayout(tab);
    column->addLayout(line);
    column->addLayout(basis);
    column->addLayout(list, 1);
}

void SettingsDialog::buildAdvanced() {
    QWidget* tab = page(PageControl1, "TabSheet4", QStringLiteral("Advanced"));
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
    QHBoxLayout* messages = logRow(CheckBox2, Label8, Edit8, Button4, "CheckBox2",
                                   QStringLiteral("Save all communication messages to file"),
                                   "Label8", "Edit8", "Button4");
    column->addWidget(CheckBox2);
    column->addLayout(messages);
    column->addSpacing(10);
    QHBoxLayout* transfers = logRow(CheckBox3, Label9, Edit9, Button5, "CheckBox3",
                                    QStringLiteral("Write list of all transferred files to file"),
                                    "Label9", "Edit9", "Button5");
    column->addWidget(CheckBox3);
    column->addLayout(transfers);
    column->addStretch(1);
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    // The close box is Cancel: the dialog stays for the next opening.
    event->accept();
    Button3Click();
}

} // namespace tandrel::launcher
