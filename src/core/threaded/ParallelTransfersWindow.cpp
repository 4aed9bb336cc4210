/*
 * Builds the non-modal "Transferring..." dialog and redraws it from the pool's snapshots. The
 * constructor lays out five value labels in a grid, a progress bar, a bottom line, Cancel and More
 * buttons, and a per-row list that stays hidden until More is pressed. showSnapshot keeps the
 * snapshot in shown_ and fills the labels, bar and rows from threadFormTexts. Cancel, Esc, the
 * close box and Delete in the list all end in the hooks. Selected row indices are turned into job
 * ids against shown_, the same snapshot the rows were drawn from.
 */
#include "core/threaded/ParallelTransfersWindow.h"

#include "core/dialogs/TransferAnimation.h"
#include "core/threaded/ThreadListTexts.h"
#include "qtplatform/windows/DialogKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <set>

namespace tandrel {

// The \r\n breaks are turned into \n by standardAsk before a box shows them; an ask hook supplied
// by the caller gets them unchanged.
const char* const ParallelTransfersWindow::kCancelAllOrSelected =
    "To cancel ALL ongoing transfers, press 'yes',\r\nTo cancel only the ones SELECTED below, "
    "press 'No',\r\nTo cancel NONE, press 'Cancel'.";
const char* const ParallelTransfersWindow::kCancelAll =
    "Are you sure that you want to cancel all transfers?";

namespace {

// The default ask hook. cancelClicked reads Yes as everything and No as only the selection;
// anything else, such as Cancel, orders nothing.
QMessageBox::StandardButton standardAsk(QWidget* parent, const QString& text, bool withCancel) {
    QString shown = text;
    // A label shows a lone CR as a glyph.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const auto buttons = withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                    : QMessageBox::Yes | QMessageBox::No;
    return QMessageBox::question(parent, QObject::tr("Confirm"), shown, buttons);
}

// Sets the text only when it differs, so a label whose value stayed the same between two snapshots
// is not laid out or repainted again.
void setText(QLabel* label, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (label->text() != t)
        label->setText(t);
}

} // namespace

ParallelTransfersWindow::ParallelTransfersWindow(QWidget* parent, Hooks hooks)
    : QDialog(parent), hooks_(std::move(hooks)) {
    setObjectName("parallelTransfersWindow");
    setWindowTitle("Transferring...");
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Without a caller's hook the standard question box asks.
    if (!hooks_.ask)
        hooks_.ask = standardAsk;

    // Each theme icon falls back to the style's own icon when the theme has none of that name.
    animation_ = new TransferAnimation(
        QIcon::fromTheme("folder-remote", style()->standardIcon(QStyle::SP_DriveNetIcon)),
        QIcon::fromTheme("folder", style()->standardIcon(QStyle::SP_DirIcon)), this);
    animation_->setObjectName("animation");

    auto value = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        // An ignored horizontal policy lets a long value, such as a long server name, be cut
        // instead of widening the dialog; 150 pixels is the least it keeps.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(150);
        return l;
    };
    server_ = value("serverLabel");
    speed_ = value("speedLabel");
    threads_ = value("threadsLabel");
    transferred_ = value("transferredLabel");
    remaining_ = value("remainingLabel");
    bottom_ = value("bottomLabel");
    bar_ = new QProgressBar(this);
    bar_->setObjectName("progressBar");
    // Matches t.percent, which threadFormTexts rounds to 0..100.
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(16);

    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    more_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), "More", this);
    more_->setObjectName("moreButton");
    bindDialogKeys(this, more_, cancel_);
    connect(cancel_, &QPushButton::clicked, this, &ParallelTransfersWindow::cancelClicked);
    connect(more_, &QPushButton::clicked, this, &ParallelTransfersWindow::toggleDetails);

    list_ = new QTreeWidget(this);
    list_->setObjectName("threadList");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHeaderLabels({"Filename", "Progress", "Speed", "Status"});
    // Widths of the four columns, in the header's order.
    const int widths[] = {180, 100, 100, 95};
    for (int c = 0; c < 4; ++c)
        list_->setColumnWidth(c, widths[c]);
    // Lets eventFilter see the Delete key before the list does.
    list_->installEventFilter(this);
    list_->hide();

    auto* grid = new QGridLayout;
    // Each caption goes into column 0 and its value label into column 1 of the same grid row.
    const std::pair<const char*, QLabel*> rows[] = {{"Server:", server_},
                                                    {"Speed:", speed_},
                                                    {"Threads:", threads_},
                                                    {"Transferred:", transferred_},
                                                    {"Remaining:", remaining_}};
    int r = 0;
    for (const auto& [caption, label] : rows) {
        grid->addWidget(new QLabel(caption, this), r, 0);
        grid->addWidget(label, r++, 1);
    }
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cancel_);
    buttons->addWidget(more_);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(animation_, 0, Qt::AlignTop);
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(bar_);
    layout->addWidget(bottom_);
    layout->addWidget(list_, 1);
    resize(520, kCompactHeight);
}

void ParallelTransfersWindow::showSnapshot(const ThreadSnapshot& s) {
    // Kept so that a later cancel maps row indices through the very snapshot these rows came from,
    // not a newer one.
    shown_ = s;
    const ThreadFormTexts t =
        threadFormTexts(s, hooks_.host ? hooks_.host() : std::string(), tickCount());
    setText(server_, t.server);
    setText(speed_, t.speed);
    setText(threads_, t.threads);
    setText(transferred_, t.transferred);
    setText(remaining_, t.remaining);
    setText(bottom_, t.timeLeft);
    bar_->setValue(t.percent);

    // Indexed by row.image: UploadImage 0 is the up arrow, DownloadImage 1 the down arrow,
    // QueuedImage 2 the detailed-view icon.
    const QIcon images[] = {style()->standardIcon(QStyle::SP_ArrowUp),
                            style()->standardIcon(QStyle::SP_ArrowDown),
                            style()->standardIcon(QStyle::SP_FileDialogDetailedView)};
    // Rows are reused in order, so a selection survives the redraw where it still fits.
    const int count = static_cast<int>(t.rows.size());
    // Surplus rows go from the end, so rows 0..count-1 keep their items and their selection.
    while (list_->topLevelItemCount() > count)
        delete list_->takeTopLevelItem(list_->topLevelItemCount() - 1);
    while (list_->topLevelItemCount() < count)
        list_->addTopLevelItem(new QTreeWidgetItem);
    for (int i = 0; i < count; ++i) {
        const ThreadListRow& row = t.rows[static_cast<std::size_t>(i)];
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const std::string texts[] = {row.fileName, row.progress, row.speed, row.status};
        for (int c = 0; c < 4; ++c)
            if (item->text(c) != QString::fromStdString(texts[c]))
                item->setText(c, QString::fromStdString(texts[c]));
        // The stored value is image+1, so a new item, whose empty data reads as 0, never matches
        // and always gets its icon; an upload row stores 1.
        if (item->data(0, Qt::UserRole).toInt() != row.image + 1) {
            item->setIcon(0, images[row.image]);
            item->setData(0, Qt::UserRole, row.image + 1);
        }
    }
}

std::vector<int> ParallelTransfersWindow::selectedRows() const {
    // The set drops duplicate rows and sorts them, so each selected row is passed once and in
    // ascending order.
    std::set<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems())
        rows.insert(list_->indexOfTopLevelItem(item));
    return {rows.begin(), rows.end()};
}

void ParallelTransfersWindow::cancelSelectedNow() {
    const std::vector<int> rows = selectedRows();
    // With nothing selected no order is sent.
    if (!rows.empty())
        hooks_.cancelSelected(selectionOf(shown_, rows));
}

void ParallelTransfersWindow::cancelClicked() {
    // With a selection the question has three answers; without one it is only Yes or No about
    // everything.
    if (!selectedRows().empty()) {
        const auto answer = hooks_.ask(this, kCancelAllOrSelected, true);
        if (answer == QMessageBox::Yes)
            hooks_.cancelAll();
        else if (answer == QMessageBox::No)
            cancelSelectedNow();
        return;
    }
    if (hooks_.ask(this, kCancelAll, false) == QMessageBox::Yes)
        hooks_.cancelAll();
}

void ParallelTransfersWindow::reject() {
    // The window hides whatever the answer, so after No or Cancel the transfers go on without it;
    // QDialog::reject is not called here.
    cancelClicked();
    hide();
}

void ParallelTransfersWindow::toggleDetails() {
    expanded_ = !expanded_;
    more_->setText(expanded_ ? "Less" : "More");
    more_->setIcon(style()->standardIcon(expanded_ ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
    list_->setVisible(expanded_);
    // For example, expanded is 236 + 150 = 386 pixels high and compact 236; the width stays as the
    // user left it.
    resize(width(), kCompactHeight + (expanded_ ? kMoreHeight : 0));
}

bool ParallelTransfersWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Delete cancels the selected rows at once, without a question; returning true keeps the
        // key from the list.
        cancelSelectedNow();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tandrel
