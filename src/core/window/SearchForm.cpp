/*
 * Builds the left-side search controls as children of the window, stacks them in one vertical
 * layout that the caller installs through layout(), and wires them so that size and date ranges
 * stay ordered. The constructor's steps must run in order: the layout and the connections both use
 * the widget pointers that buildControls sets. reset() puts every control back to its starting
 * state for a new search. criteria() reads the controls only when asked. showSearching() switches
 * the buttons and the animation between the idle and the running look.
 */
#include "core/window/SearchForm.h"

#include "core/dialogs/TransferAnimation.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tandrel {

namespace {

// Upper bound of both size spin boxes, whose labels say KB; their range is 0 to this value.
constexpr int kMaxThousands = 1000000;
// The maximum size that reset() sets; the minimum goes back to 0.
constexpr int kDefaultMax = 100;

// Copies the date, hour and minute into a ListingTime. Seconds are dropped, so a time taken from
// the clock compares only to the minute.
ListingTime wallClock(const QDate& date, const QTime& time) {
    ListingTime t;
    t.year = static_cast<std::int16_t>(date.year());
    t.month = static_cast<std::uint8_t>(date.month());
    t.day = static_cast<std::uint8_t>(date.day());
    t.hour = static_cast<std::uint8_t>(time.hour());
    t.minute = static_cast<std::uint8_t>(time.minute());
    return t;
}

} // namespace

// buildControls must come first, because buildLayout places the widgets it creates and
// coupleControls connects to them.
SearchForm::SearchForm(QWidget* window) : QObject(window) {
    buildControls(window);
    buildLayout(window);
    coupleControls();
}

void SearchForm::buildControls(QWidget* window) {
    nameEdit_ = new QLineEdit(window);
    nameEdit_->setObjectName("nameEdit");
    nameEdit_->setAccessibleName("All or part of the file name");
    folderEdit_ = new QLineEdit(window);
    folderEdit_->setObjectName("folderEdit");
    folderEdit_->setAccessibleName("Start folder");
    dateCheck_ = new QCheckBox("Modified date?", window);
    dateCheck_->setObjectName("dateCheck");
    sizeCheck_ = new QCheckBox("Size?", window);
    sizeCheck_->setObjectName("sizeCheck");
    // Date and time share one label on screen; a screen reader needs each named.
    auto dateEdit = [window](const char* name, const char* spoken) {
        auto* d = new QDateEdit(window);
        d->setObjectName(name);
        d->setAccessibleName(spoken);
        d->setDisplayFormat("yyyy-MM-dd");
        d->setCalendarPopup(true);
        return d;
    };
    auto timeEdit = [window](const char* name, const char* spoken) {
        auto* t = new QTimeEdit(window);
        t->setObjectName(name);
        t->setAccessibleName(spoken);
        // Listings give minutes; a picker with seconds would promise more than is compared.
        t->setDisplayFormat("HH:mm");
        return t;
    };
    // Each date picker is paired with a time picker; criteria() joins each pair through wallClock.
    fromDate_ = dateEdit("fromDate", "From date");
    fromTime_ = timeEdit("fromTime", "From time");
    toDate_ = dateEdit("toDate", "To date");
    toTime_ = timeEdit("toTime", "To time");
    auto spin = [window](const char* name, const char* spoken) {
        auto* s = new QSpinBox(window);
        s->setObjectName(name);
        s->setAccessibleName(spoken);
        s->setRange(0, kMaxThousands);
        return s;
    };
    minSpin_ = spin("minSizeSpin", "Minimum size in KB");
    maxSpin_ = spin("maxSizeSpin", "Maximum size in KB");
    searchButton_ = new QPushButton("Search", window);
    searchButton_->setObjectName("searchButton");
    closeButton_ = new QPushButton("Close", window);
    closeButton_->setObjectName("closeButton");
    // Enter on a focused button presses that one, as in a dialog.
    closeButton_->setAutoDefault(true);
    // The search animation uses the theme's folder and find icons, or the style's own icons where
    // the theme has none. It stays hidden until showSearching(true).
    finder_ = new TransferAnimation(
        QIcon::fromTheme("folder", window->style()->standardIcon(QStyle::SP_DirIcon)),
        QIcon::fromTheme("edit-find",
                         window->style()->standardIcon(QStyle::SP_FileDialogContentsView)),
        window);
    finder_->setObjectName("finder");
    finder_->hide();
    bottomLabel_ = new QLabel(window);
    bottomLabel_->setObjectName("statusLabel");
    // Word wrap lets a long folder path break over lines instead of widening the window.
    bottomLabel_->setWordWrap(true);
}

void SearchForm::buildLayout(QWidget* window) {
    auto* fromLabel = new QLabel("From:", window);
    auto* toLabel = new QLabel("To:", window);
    auto* minLabel = new QLabel("min:", window);
    auto* maxLabel = new QLabel("max:", window);
    auto* kbMin = new QLabel("KB", window);
    auto* kbMax = new QLabel("KB", window);
    // The groups include the labels, so turning a checkbox off greys the labels along with the
    // pickers and spin boxes.
    dateControls_ = {fromDate_, fromTime_, toDate_, toTime_, fromLabel, toLabel};
    sizeControls_ = {minSpin_, maxSpin_, minLabel, maxLabel, kbMin, kbMax};

    // The layout gets no parent here; the window adds it to its own layout.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("All or part of the file name:", window));
    left->addWidget(nameEdit_);
    left->addWidget(new QLabel("Start folder:", window));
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
    // The animation is centred under the buttons, and the stretch keeps the folder label at the
    // bottom.
    left->addWidget(finder_, 0, Qt::AlignHCenter);
    left->addStretch();
    left->addWidget(bottomLabel_);
    layout_ = left;
}

void SearchForm::coupleControls() {
    // toggled fires only when the state really changes, which is why reset() also sets the enabled
    // state itself.
    connect(dateCheck_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : dateControls_)
            w->setEnabled(on);
    });
    connect(sizeCheck_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : sizeControls_)
            w->setEnabled(on);
    });
    // Raising the minimum above the maximum pulls the maximum up. For example, with max 100,
    // setting min to 150 makes max 150. The max handler then sees 150 < 150 as false, so the two
    // handlers do not loop.
    connect(minSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v > maxSpin_->value())
            maxSpin_->setValue(v);
    });
    // Lowering the maximum below the minimum pulls the minimum down with it.
    connect(maxSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v < minSpin_->value())
            minSpin_->setValue(v);
    });
    // Only the dates are compared. If the start date moves past the end date, the end takes that
    // date and also the start's time. Two times on the same day are not coupled. When toDate_ is
    // set here, its own handler sees an equal date and does nothing.
    connect(fromDate_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d > toDate_->date()) {
            toDate_->setDate(d);
            toTime_->setTime(fromTime_->time());
        }
    });
    // This mirrors the handler above: an end date moved before the start date drags the start back
    // to it.
    connect(toDate_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d < fromDate_->date()) {
            fromDate_->setDate(d);
            fromTime_->setTime(toTime_->time());
        }
    });
}

void SearchForm::reset(const std::string& folder) {
    nameEdit_->clear();
    folderEdit_->setText(QString::fromStdString(folder));
    dateCheck_->setChecked(false);
    sizeCheck_->setChecked(false);
    // setChecked(false) emits nothing when the box is already unchecked, so the enabled state is
    // set directly.
    for (QWidget* w : dateControls_)
        w->setEnabled(false);
    for (QWidget* w : sizeControls_)
        w->setEnabled(false);
    minSpin_->setValue(0);
    maxSpin_->setValue(kDefaultMax);
    // Both pickers take a single reading of the clock, so the start and the end are exactly equal.
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateEdit* d : {fromDate_, toDate_})
        d->setDate(now.date());
    for (QTimeEdit* t : {fromTime_, toTime_})
        t->setTime(now.time());
    showFolder(folder);
    // Puts back the idle button text, in case a window reused from an earlier search still shows
    // another text.
    searchButton_->setText("Search");
}

// The date and size values are always read. byDate and bySize say whether they apply.
SearchCriteria SearchForm::criteria() const {
    SearchCriteria c;
    c.nameText = nameEdit_->text().toStdString();
    c.startFolder = folderEdit_->text().trimmed().toStdString();
    // A trailing '/' is added when missing: " /pub " becomes "/pub/". An empty folder stays empty.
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

// Close is disabled while the engine runs. The same button acts as Search or Stop search according
// to its label.
void SearchForm::showSearching(bool on) {
    finder_->setVisible(on);
    closeButton_->setEnabled(!on);
    searchButton_->setText(on ? "Stop search" : "Search");
}

void SearchForm::showFolder(const std::string& folder) {
    bottomLabel_->setText(QString::fromStdString(folder));
}

} // namespace tandrel
