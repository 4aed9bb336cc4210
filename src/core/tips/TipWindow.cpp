/*
 * Runs the non-modal tip window. ShowTip takes a given number, or the next one after the stored
 * place, and writes it into a hidden line edit. It then fills the text and enables Previous and
 * Next by the list's count. Next and Previous read that hidden number back, so the stored place
 * moves only when ShowTip gets -1. Close, the window's close box and Esc all go through
 * Button1Click, which may switch tips off after asking and then only hides the window.
 */
#include "core/tips/TipWindow.h"

#include "core/tips/TipList.h"
#include "qtplatform/windows/DialogKeys.h"
#include "qtplatform/windows/WindowPlacement.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace tandrel {

namespace {

const char* kTurnOffQuestion =
    "The \"Tip of the day\" system contains several hints and trix on how to gain maximum "
    "utilisation of Tandrel. Are you sure that you want to turn this feature off?";
const char* kTurnedOff = "\"Tip of the day\"-system turned off. See settings to turn on again.";

// A tip shown while the settings can't be read would only annoy: the unreadable tree reads as
// tips switched off.
bool tipsOn() {
    try {
        return getShowTipOfTheDay();
    } catch (const std::exception& e) {
        debugTrace(std::string("Tip of the day: ") + e.what());
        return false;
    }
}

// The coloured heading strip: a themed information icon, falling back to the style's standard one,
// beside a bold title at 1.6 times the normal font size.
QWidget* banner(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName("bannerPanel");
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x8c));
    pal.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pal);
    auto* icon = new QLabel(panel);
    icon->setObjectName("bannerImage");
    icon->setPixmap(QIcon::fromTheme("dialog-information", parent->style()->standardIcon(
                                                               QStyle::SP_MessageBoxInformation))
                        .pixmap(40, 40));
    auto* title = new QLabel("Did you know...", panel);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title->setFont(f);
    title->setPalette(pal);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(icon);
    row->addSpacing(8);
    row->addWidget(title, 1);
    return panel;
}

} // namespace

TipWindow::TipWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("tip");
    setWindowTitle("Live Tip");
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // It comes up while the session starts: the keys stay with the session window.
    setAttribute(Qt::WA_ShowWithoutActivating);

    memo_ = new QPlainTextEdit(this);
    memo_->setAccessibleName("Tip");
    memo_->setObjectName("tipText");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    number_ = new QLineEdit(this);
    number_->setObjectName("tipNumberEdit");
    // Never shown: it holds the number on show, which shownTip reads back for Next and Previous.
    number_->setVisible(false);

    dontShow_ = new QCheckBox("Don't show tips anymore", this);
    dontShow_->setObjectName("dontShowCheck");
    previous_ = new QPushButton("Previous", this);
    previous_->setObjectName("previousButton");
    next_ = new QPushButton("Next", this);
    next_->setObjectName("nextButton");
    close_ = new QPushButton("Close", this);
    close_->setObjectName("closeButton");
    bindDialogKeys(this, close_, close_);
    connect(close_, &QPushButton::clicked, this, &TipWindow::Button1Click);
    // The buttons never step past the ends: ShowTip disables Previous at tip 1 and Next at the
    // last tip.
    connect(next_, &QPushButton::clicked, this, [this] { ShowTip(shownTip() + 1); });
    connect(previous_, &QPushButton::clicked, this, [this] { ShowTip(shownTip() - 1); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dontShow_);
    buttons->addStretch(1);
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addWidget(close_);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 10);
    box->addWidget(banner(this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    body->addWidget(memo_, 1);
    body->addLayout(buttons);
    box->addLayout(body, 1);
    resize(480, 230);
}

const TipList& TipWindow::tips() const {
    return builtInTips();
}

int TipWindow::shownTip() const {
    return number_->text().toInt();
}

void TipWindow::ShowTip(int number) {
    // Checked on every call, Next and Previous included, so tips switched off in the settings stop
    // here too.
    if (!tipsOn())
        return;
    // -1 asks for the tip after the stored place; if reading or storing that place throws, nothing
    // is shown.
    if (number == -1) {
        try {
            number = nextTipNumber();
        } catch (const std::exception& e) {
            debugTrace(std::string("Tip of the day: ") + e.what());
            return;
        }
    }
    const TipList& list = tips();
    number_->setText(QString::number(number));
    memo_->setPlainText(list.tip(number));
    // E.g. count 10: tip 1 disables Previous, tip 10 disables Next, and tips 2 to 9 enable both.
    previous_->setEnabled(number >= 2);
    next_->setEnabled(number < list.count);
    // Placed only when it comes up; a window already open keeps its place and is just raised.
    if (!isVisible()) {
        // Centred on the desktop: it belongs to no one window in particular.
        placeCentred(this);
        show();
    }
    raise();
}

void TipWindow::Button1Click() {
    // Tips go off only with the box checked and a Yes; a failed settings write is reported, and
    // the window hides either way.
    if (dontShow_->isChecked() && boxes_.askYesNo(this, kTurnOffQuestion)) {
        try {
            setShowTipOfTheDay(false);
            boxes_.inform(this, kTurnedOff);
        } catch (const std::exception& e) {
            boxes_.error(this, QString("Tips could not be switched off: %1").arg(e.what()));
        }
    }
    hide();
}

void TipWindow::closeEvent(QCloseEvent* event) {
    // Ignored, so the window is hidden rather than closed, by the same path as Close.
    event->ignore();
    Button1Click();
}

// Esc is the cancel button: the same as Close.
void TipWindow::reject() {
    Button1Click();
}

} // namespace tandrel
