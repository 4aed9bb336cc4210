#pragma once
// "Direct File Download...": a remote file or folder named by typing, for a server whose
// listing does not show it, and the local folder to put it in.

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tandrel {

class DirectDownloadDialog : public QDialog {
    Q_OBJECT
public:
    explicit DirectDownloadDialog(QWidget* parent = nullptr);

    // Browse...: returns the chosen folder, "" when the user gave up.
    std::function<QString(QWidget* parent)> pickFolder;

    QString remoteName() const;
    QString localFolder() const;

    QLineEdit* remoteEdit() const { return remote_; }
    QLineEdit* localEdit() const { return local_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* downloadButton() const { return download_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void browseClick();
    void updateButtons();

    QLineEdit* remote_ = nullptr;
    QLineEdit* local_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
