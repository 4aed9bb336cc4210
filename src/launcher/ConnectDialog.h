#pragma once
// The connect dialog: the user names a server and an account, and Connect hands them to a new
// session program. Not modal; shown and hidden, and its boxes keep their contents in between.

#include "launcher/ClipboardParse.h"

#include <QDialog>
#include <QStringList>
#include <memory>

namespace Ui {
class ConnectDialog;
}

namespace tandrel::launcher {

class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectDialog(QWidget* parent = nullptr);
    ~ConnectDialog() override;

    // The known hosts for completion and the drop-down list, in the settings tree's order.
    void setHostList(const QStringList& hosts) { hostList_ = hosts; }

    // Fills the boxes that `fields` carries. The boxes then count as loaded for that host, so
    // leaving the host box doesn't replace what was filled in with the stored record.
    void fillFrom(const ConnectFields& fields);
    // Puts `host` into the host box and loads its record as leaving the box would.
    void loadHost(const QString& host);
    // Shows the dialog with the focus in the host box, in front of other programs.
    void popUp();

    void setGrey(bool enabled);
    void exitIfNotResident();

    // Handlers, named after the control they serve or what they do.
    void hostBoxChange();
    void hostBoxDropDown();
    void hostBoxExit();
    void hostBoxSelect();
    void userComboChanged();
    // A port that was the old protocol's own becomes the new one's.
    void protocolChosen(int index);
    void personalLoginChosen();
    void anonymousLoginChosen();
    void connectClicked();
    void cancelClicked();
    void showHelp();

    Ui::ConnectDialog& ui() { return *ui_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString hostText() const;
    // The host as its record is filed: an IPv6 address without the brackets it may be typed in.
    QString serverName() const;
    ConnectProtocol chosenProtocol() const;
    void showProtocol(ConnectProtocol protocol);

    std::unique_ptr<Ui::ConnectDialog> ui_;
    QStringList hostList_;
    QString lastLoadedHost_;
    bool autoCompleteOff_ = false;
    ConnectProtocol shownProtocol_ = ConnectProtocol::Ftp;
};

} // namespace tandrel::launcher
