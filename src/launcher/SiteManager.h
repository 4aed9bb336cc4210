#pragma once
// The site manager: every host the user has connected to, with the account, how often logins
// succeeded and the best speed seen. From here the user connects, removes a host with all that
// is stored about it, or saves a site link file that connects when it is opened.

#include "launcher/DialogServices.h"
#include "launcher/SiteLinks.h"

#include <QDialog>
#include <cstdint>
#include <vector>

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tandrel::launcher {

class ConnectDialog;

class SiteManager : public QDialog {
    Q_OBJECT
public:
    // `connectDialog` runs the Connect step for the chosen host.
    explicit SiteManager(ConnectDialog* connectDialog, QWidget* parent = nullptr);

    DialogServices& services() { return services_; }
    bool sortAscending() const { return sortAscending_; }

    // Fills the list from the host records.
    void fillList();
    // Fills the list and brings the window to the front.
    void popUp();

    // Handlers, named after the control they serve or what they do.
    void createLink();
    void connectToSite();
    void closeClicked();
    void removeSite();
    void sortByColumn(int column);
    void siteRowActivated();
    QString rowTip(const QTreeWidgetItem* item) const;
    void showHelp();
    // Stores the encryption choice of the selected host for its next connection.
    void setEncryptionOfSelected(std::int32_t encryption);
    void setSftpOfSelected(bool sftp);

    QTreeWidget* siteList = nullptr;
    QPushButton* createLinkButton = nullptr;
    QPushButton* connectButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* removeButton = nullptr;
    QMenu* siteMenu = nullptr;
    QMenu* EncryptionMenu = nullptr;
    QAction* sftpAction = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showRows(const std::vector<SiteRow>& rows);
    std::vector<SiteRow> rowsShown() const;
    QTreeWidgetItem* selectedRow() const;

    ConnectDialog* connectDialog_;
    DialogServices services_;
    // Shared by every column: each click reverses the direction, whichever column it is.
    bool sortAscending_ = false;
};

} // namespace tandrel::launcher
