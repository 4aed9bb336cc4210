#include "launcher/TrayMenu.h"

#include "launcher/HostList.h"
#include "launcher/ProgramIcon.h"
#include "launcher/TrayPanel.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tandrel::launcher {

TrayMenu::TrayMenu(QWidget* owner) : QObject(owner) {
    menu_ = new QMenu(owner);
    connect(menu_, &QMenu::aboutToShow, this, &TrayMenu::refreshHistory);

    connectAction_ = menu_->addAction(QStringLiteral("&Connect"), this, &TrayMenu::connectChosen);
    menu_->setDefaultAction(connectAction_);
    historyMenu_ = menu_->addMenu(QStringLiteral("&History"));
    historyAction_ = historyMenu_->menuAction();
    historyAction_->setVisible(false);
    settingsAction_ =
        menu_->addAction(QStringLiteral("&Settings"), this, &TrayMenu::settingsChosen);
    siteManagerAction_ =
        menu_->addAction(QStringLiteral("Site &manager"), this, &TrayMenu::siteManagerChosen);
    menu_->addSeparator();
    helpAction_ = menu_->addAction(QStringLiteral("H&elp"), this, &TrayMenu::helpChosen);
    aboutAction_ = menu_->addAction(QStringLiteral("&About"), this, &TrayMenu::aboutChosen);
    menu_->addSeparator();
    exitAction_ = menu_->addAction(QStringLiteral("E&xit"), this, &TrayMenu::exitChosen);
}

TrayMenu::~TrayMenu() {
    delete panel_;
}

void TrayMenu::refreshHistory() {
    // The visibility changes only when it must: the stand-in window refreshes on activation,
    // and a button that vanished for a moment would lose the click that activated it.
    const QStringList hosts = historyHosts();
    historyMenu_->clear();
    for (const QString& host : hosts) {
        // Menus read "&" as a mnemonic mark; the host name travels as the action's data.
        QAction* item = historyMenu_->addAction(QString(host).replace(u'&', QStringLiteral("&&")));
        item->setData(host);
        connect(item, &QAction::triggered, this, [this, host] { Q_EMIT hostChosen(host); });
    }
    historyAction_->setVisible(!hosts.isEmpty());
}

void TrayMenu::showHolder() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        useIcon();
        return;
    }
    if (!panel_) {
        panel_ =
            new TrayPanel(connectAction_, historyMenu_, helpAction_, aboutAction_, exitAction_);
        panel_->addMenuButton(settingsAction_);
        panel_->addMenuButton(siteManagerAction_);
        panel_->setRefresh([this] { refreshHistory(); });
    }
    refreshHistory();
    panel_->show();
}

void TrayMenu::useIcon() {
    if (!icon_) {
        icon_ = new QSystemTrayIcon(programIcon(), this);
        icon_->setToolTip(QStringLiteral("Tandrel"));
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick)
                        Q_EMIT connectChosen();
                });
    }
    icon_->show();
    if (panel_)
        panel_->hide();
}

void TrayMenu::keepHolderCurrent() {
    if (icon_)
        icon_->setToolTip(QStringLiteral("Tandrel"));
    // A notification area that starts after the launcher (common when both start with the
    // desktop) takes over from the stand-in window.
    if (panel_ && panel_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        useIcon();
}

} // namespace tandrel::launcher
