#include "core/window/SearchWindow.h"

#include "core/dialogs/TransferAnimation.h"
#include "core/engine/SessionControl.h"
#include "core/window/ListingTexts.h"
#include "qtplatform/shell/IconCache.h"
#include "qtplatform/windows/DialogKeys.h"
#include "qtplatform/windows/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCollator>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdlib>

namespace tandrel {

namespace {

constexpr int kMaxThousands = 1000000;
constexpr int kDefaultMax = 100;

ListingTime wallClock(const QDate& date, const QTime& time) {
    ListingTime t;
    t.year = static_cast<std::int16_t>(date.year());
    t.month = static_cast<std::uint8_t>(date.month());
    t.day = static_cast<std::uint8_t>(date.day());
    t.hour = static_cast<std::uint8_t>(time.hour());
    t.minute = static_cast<std::uint8_t>(time.minute());
    return t;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

SearchWindow::SearchWindow(QWidget* session, Hooks hooks)
    : QWidget(session, Qt::Window), hooks_(std::move(hooks)), session_(session),
      icons_(std::make_unique<IconCache>()) {
    setObjectName("searchFiles");
    setWindowTitle("Search for files...");
    descending_.fill(true);
    buildControls();
    buildPopup();
    coupleControls();
    resize(820, 440);
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::buildControls() {
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName("nameEdit");
    nameEdit_->setAccessibleName("All or part of the file name");
    folderEdit_ = new QLineEdit(this);
    folderEdit_->setObjectName("folderEdit");
    folderEdit_->setAccessibleName("Start folder");
    dateCheck_ = new QCheckBox("Modified date?", this);
    dateCheck_->setObjectName("dateCheck");
    sizeCheck_ = new QCheckBox("Size?", this);
    sizeCheck_->setObjectName("sizeCheck");
    // Date and time share one label on screen; a screen reader needs each named.
    auto dateEdit = [this](const char* name, const char* spoken) {
        auto* d = new QDateEdit(this);
        d->setObjectName(name);
        d->setAccessibleName(spoken);
        d->setDisplayFormat("yyyy-MM-dd");
        d->setCalendarPopup(true);
        return d;
    };
    auto timeEdit = [this](const char* name, const char* spoken) {
        auto* t = new QTimeEdit(this);
        t->setObjectName(name);
        t->setAccessibleName(spoken);
        // Listings give minutes; a picker with seconds would promise more than is compared.
        t->setDisplayFormat("HH:mm");
        return t;
    };
    fromDate_ = dateEdit("fromDate", "From date");
    fromTime_ = timeEdit("fromTime", "From time");
    toDate_ = dateEdit("toDate", "To date");
    toTime_ = timeEdit("toTime", "To time");
    auto spin = [this](const char* name, const char* spoken) {
        auto* s = new QSpinBox(this);
        s->setObjectName(name);
        s->setAccessibleName(spoken);
        s->setRange(0, kMaxThousands);
        return s;
    };
    minSpin_ = spin("minSizeSpin", "Minimum size in KB");
    maxSpin_ = spin("maxSizeSpin", "Maximum size in KB");
    searchButton_ = new QPushButton("Search", this);
    searchButton_->setObjectName("searchButton");
    closeButton_ = new QPushButton("Close", this);
    closeButton_->setObjectName("closeButton");
    bindDialogKeys(this, searchButton_, closeButton_);
    // Enter on a focused button presses that one, as in a dialog.
    closeButton_->setAutoDefault(true);
    finder_ = new TransferAnimation(
        QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon)),
        QIcon::fromTheme("edit-find", style()->standardIcon(QStyle::SP_FileDialogContentsView)),
        this);
    finder_->setObjectName("finder");
    finder_->hide();
    bottomLabel_ = new QLabel(this);
    bottomLabel_->setObjectName("statusLabel");
    bottomLabel_->setWordWrap(true);

    auto* fromLabel = new QLabel("From:", this);
    auto* toLabel = new QLabel("To:", this);
    auto* minLabel = new QLabel("min:", this);
    auto* maxLabel = new QLabel("max:", this);
    auto* kbMin = new QLabel("KB", this);
    auto* kbMax = new QLabel("KB", this);
    dateControls_ = {fromDate_, fromTime_, toDate_, toTime_, fromLabel, toLabel};
    sizeControls_ = {minSpin_, maxSpin_, minLabel, maxLabel, kbMin, kbMax};

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("All or part of the file name:", this));
    left->addWidget(nameEdit_);
    left->addWidget(new QLabel("Start folder:", this));
    left->addWidget(folderEdit_);
    left->addWidget(dateCheck_);
    auto* dates = new QGridLayout;
    dates->addWidget(fromLabel, 0, 0);
    dates->addWidget(fromDate_, 0, 1);
    dates->addWidget(fromTime_, 0, 2);
    dates->addWidget(toLabel, 1, 0);
    dates->addWidget(toDate_, 1, 1);
    dates->addWidget(toTime_, 1, 2);
    left->addLayout(dates);
    left->addWidget(sizeCheck_);
    auto* sizes = new QGridLayout;
    sizes->addWidget(minLabel, 0, 0);
    sizes->addWidget(minSpin_, 0, 1);
    sizes->addWidget(kbMin, 0, 2);
    sizes->addWidget(maxLabel, 1, 0);
    sizes->addWidget(maxSpin_, 1, 1);
    sizes->addWidget(kbMax, 1, 2);
    left->addLayout(sizes);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(closeButton_);
    buttons->addWidget(searchButton_);
    left->addLayout(buttons);
    left->addWidget(finder_, 0, Qt::AlignHCenter);
    left->addStretch();
    left->addWidget(bottomLabel_);

    resultsLabel_ = new QLabel("Results: ", this);
    resultsLabel_->setObjectName("resultsLabel");
    list_ = new QTreeWidget(this);
    list_->setObjectName("Lv");
    list_->setAccessibleName("Results");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({"Name", "Size", "Date", "Permissions", "Path"});
    list_->setColumnWidth(0, 200);
    // Wide enough for a whole date text in the usual fonts.
    list_->setColumnWidth(2, 125);
    list_->setColumnWidth(3, 100);
    list_->setColumnWidth(4, 95);
    for (int c : {1, 2, 3})
        list_->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    list_->header()->setSectionsClickable(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    nameEdit_->installEventFilter(this);
    folderEdit_->installEventFilter(this);
    auto* right = new QVBoxLayout;
    right->addWidget(resultsLabel_);
    right->addWidget(list_);

    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 0);
    all->addLayout(right, 1);

    connect(searchButton_, &QPushButton::clicked, this, &SearchWindow::searchButtonClick);
    connect(closeButton_, &QPushButton::clicked, this, &SearchWindow::closeWindow);
    connect(list_->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { sortBy(static_cast<SearchColumn>(c)); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
    connect(list_, &QTreeWidget::itemChanged, this, &SearchWindow::itemEdited);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        preparePopup();
        popup_->popup(list_->viewport()->mapToGlobal(at));
    });
}

void SearchWindow::coupleControls() {
    connect(dateCheck_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : dateControls_)
            w->setEnabled(on);
    });
    connect(sizeCheck_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : sizeControls_)
            w->setEnabled(on);
    });
    connect(minSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v > maxSpin_->value())
            maxSpin_->setValue(v);
    });
    connect(maxSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v < minSpin_->value())
            minSpin_->setValue(v);
    });
    connect(fromDate_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d > toDate_->date()) {
            toDate_->setDate(d);
            toTime_->setTime(fromTime_->time());
        }
    });
    connect(toDate_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d < fromDate_->date()) {
            fromDate_->setDate(d);
            fromTime_->setTime(toTime_->time());
        }
    });
}

void SearchWindow::search(const std::string& folder) {
    if (hooks_.enableSession)
        hooks_.enableSession(false);
    nameEdit_->clear();
    folderEdit_->setText(q(folder));
    dateCheck_->setChecked(false);
    sizeCheck_->setChecked(false);
    for (QWidget* w : dateControls_)
        w->setEnabled(false);
    for (QWidget* w : sizeControls_)
        w->setEnabled(false);
    minSpin_->setValue(0);
    maxSpin_->setValue(kDefaultMax);
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateEdit* d : {fromDate_, toDate_})
        d->setDate(now.date());
    for (QTimeEdit* t : {fromTime_, toTime_})
        t->setTime(now.time());
    resultsLabel_->setText("Results: ");
    bottomLabel_->setText(q(folder));
    searchButton_->setText("Search");
    results_.clear();
    list_->clear();
    if (!isVisible())
        placeCentred(this, session_);
    show();
    raise();
    activateWindow();
    nameEdit_->setFocus();
}

SearchCriteria SearchWindow::criteria() const {
    SearchCriteria c;
    c.nameText = nameEdit_->text().toStdString();
    c.startFolder = folderEdit_->text().trimmed().toStdString();
    if (!c.startFolder.empty() && c.startFolder.back() != '/')
        c.startFolder += '/';
    c.byDate = dateCheck_->isChecked();
    c.from = wallClock(fromDate_->date(), fromTime_->time());
    c.to = wallClock(toDate_->date(), toTime_->time());
    c.bySize = sizeCheck_->isChecked();
    c.minThousands = minSpin_->value();
    c.maxThousands = maxSpin_->value();
    return c;
}

void SearchWindow::searchButtonClick() {
    SessionControl* engine = hooks_.engine ? hooks_.engine() : nullptr;
    if (searching_) {
        searchButton_->setText("Search");
        if (engine)
            engine->stop(StopWord::Abort);
        return;
    }
    results_.clear();
    list_->clear();
    if (nameEdit_->text().trimmed().isEmpty()) {
        hooks_.boxes().error(this, kSearchBlankName);
        nameEdit_->setFocus();
        return;
    }
    if (!engine)
        return;
    engine->setSearchCriteria(criteria());
    searching_ = true;
    finder_->show();
    closeButton_->setEnabled(false);
    searchButton_->setText("Stop search");
    hooks_.doCommand(cmd::Search{});
    // The engine has ended (or never took the command): nothing will say the search is over.
    if (searching_) {
        searching_ = false;
        closeButton_->setEnabled(true);
        searchButton_->setText("Search");
        finder_->hide();
    }
}

bool SearchWindow::handle(const WindowMessage& m) {
    switch (m.n) {
    case MsgSearchListUpdate:
        onListUpdate(m);
        return true;
    case MsgSearchCompleted:
        searchEnded(kSearchCompleted);
        return true;
    case MsgSearchCancelled:
        searchEnded(kSearchCancelled);
        return true;
    default:
        return false;
    }
}

void SearchWindow::onListUpdate(const WindowMessage& m) {
    const auto* progress = std::any_cast<SearchProgress>(&m.payload);
    if (!progress)
        return;
    bottomLabel_->setText(q(progress->folder));
    if (m.wParam == 1) {
        results_.clear();
        list_->clear();
    }
    const std::size_t before = results_.size();
    results_.insert(results_.end(), progress->found.begin(), progress->found.end());
    addRows(before);
    resultsLabel_->setText(q(searchFoundText(results_.size())));
}

void SearchWindow::searchEnded(const char* text) {
    searching_ = false;
    closeButton_->setEnabled(true);
    searchButton_->setText("Search");
    finder_->hide();
    hooks_.boxes().inform(this, text);
}

void SearchWindow::addRows(std::size_t from) {
    filling_ = true;
    QList<QTreeWidgetItem*> items;
    for (std::size_t i = from; i < results_.size(); ++i) {
        const SearchMatch& m = results_[i];
        auto* item = new QTreeWidgetItem(QStringList{q(m.row.name), q(sizeText(m.row)),
                                                     q(listingDateText(m.row.time)),
                                                     q(permissionsText(m.row)), q(m.folder)});
        for (int c : {1, 2, 3})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        const int icon = m.row.isFolder() || m.row.isLink() ? icons_->folderIndex()
                                                            : icons_->iconIndex(q(m.row.name));
        item->setIcon(0, m.row.isLink() ? style()->standardIcon(QStyle::SP_FileLinkIcon)
                                        : icons_->icon(icon));
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        items.push_back(item);
    }
    list_->addTopLevelItems(items);
    filling_ = false;
}

void SearchWindow::rebuildRows() {
    list_->clear();
    addRows(0);
}

void SearchWindow::sortBy(SearchColumn column) {
    const auto c = static_cast<std::size_t>(column);
    if (c >= descending_.size())
        return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    sortSearchResults(
        results_, column, descending_[c],
        [&](const std::string& a, const std::string& b) { return collator.compare(q(a), q(b)); });
    descending_[c] = !descending_[c];
    rebuildRows();
}

void SearchWindow::closeWindow() {
    if (searching_)
        return;
    hide();
    if (hooks_.enableSession)
        hooks_.enableSession(true);
    if (session_)
        session_->activateWindow();
}

void SearchWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    closeWindow();
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == nameEdit_ || watched == folderEdit_))
        searchButton_->setDefault(true);
    if (event->type() == QEvent::MouseButtonPress && watched == list_->viewport()) {
        searchButton_->setDefault(false);
        auto* press = static_cast<QMouseEvent*>(event);
        pressed_ = press->button() == Qt::LeftButton;
        pressAt_ = press->position().toPoint();
    }
    if (event->type() == QEvent::MouseButtonRelease)
        pressed_ = false;
    if (event->type() == QEvent::MouseMove && watched == list_->viewport() && pressed_) {
        const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - pressAt_;
        if (std::abs(moved.x()) > 1 && std::abs(moved.y()) > 1 && !selectedRows().empty()) {
            pressed_ = false;
            std::vector<std::string> paths;
            for (int row : selectedRows())
                paths.push_back(pathOf(row));
            if (hooks_.dragItems)
                hooks_.dragItems(paths);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == list_) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        switch (key->key()) {
        case Qt::Key_F2:
            if (selectedRows().size() == 1)
                list_->editItem(list_->currentItem(), 0);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            alt ? propertiesOfSelected() : openSelected();
            return true;
        case Qt::Key_Delete:
            deleteSelected();
            return true;
        case Qt::Key_A:
            if (key->modifiers() & Qt::ControlModifier) {
                list_->selectAll();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tandrel
