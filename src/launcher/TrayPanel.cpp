#include "launcher/TrayPanel.h"

#include "launcher/ProgramIcon.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandrel::launcher {

namespace {

QPushButton* buttonFor(QAction* action, QWidget* parent) {
    auto* b = new QPushButton(action->text(), parent);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    auto follow = [b, action] {
        b->setVisible(action->isVisible());
        b->setEnabled(action->isEnabled());
    };
    QObject::connect(action, &QAction::changed, b, follow);
    follow();
    return b;
}

} // namespace

TrayPanel::TrayPanel(QAction* connect, QMenu* history, QAction* help, QAction* about, QAction* exit)
    : QWidget(nullptr, Qt::Window), exit_(exit) {
    setObjectName(QStringLiteral("TrayPanel"));
    setWindowTitle(QStringLiteral("Tandrel"));
    setWindowIcon(programIcon());

    auto* picture = new QLabel(this);
    picture->setPixmap(programIcon().pixmap(40, 40));
    picture->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(
        QStringLiteral("<b>Tandrel is running.</b><br>This desktop has no notification area, "
                       "so its menu is here.<br>Sessions you start keep running when you exit."),
        this);
    text->setTextFormat(Qt::RichText);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(picture);
    top->addWidget(text, 1);

    auto* buttons = buttons_ = new QHBoxLayout;
    QPushButton* connectButton = buttonFor(connect, this);
    connectButton->setDefault(true);
    buttons->addWidget(connectButton);
    // Always there, unlike the tray menu's item, which shows only with hosts in it: a button
    // that appears some time after the user's first connection is one nobody finds (and
    // without a window manager this window may never be activated to refresh it).
    auto* historyButton = new QPushButton(history->menuAction()->text(), this);
    historyButton->setObjectName(QStringLiteral("historyButton"));
    historyButton->setAutoDefault(false);
    historyButton->setMenu(history);
    buttons->addWidget(historyButton);
    QObject::connect(history, &QMenu::aboutToShow, this, [this, history] {
        if (refresh_)
            refresh_();
        if (history->isEmpty())
            history->addAction(QStringLiteral("(no servers used yet)"))->setEnabled(false);
    });
    buttons->addStretch(1);
    buttons->addWidget(buttonFor(help, this));
    buttons->addWidget(buttonFor(about, this));
    buttons->addWidget(buttonFor(exit, this));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addLayout(top);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

QPushButton* TrayPanel::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void TrayPanel::addMenuButton(QAction* action) {
    buttons_->insertWidget(nextButton_++, buttonFor(action, this));
}

bool TrayPanel::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && refresh_)
        refresh_();
    return QWidget::event(event);
}

void TrayPanel::closeEvent(QCloseEvent* event) {
    // This window is the launcher's only face here; closing it is how the user ends it.
    event->accept();
    exit_->trigger();
}

} // namespace tandrel::launcher
