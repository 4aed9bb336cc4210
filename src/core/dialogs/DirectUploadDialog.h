#pragma once
// "Direct File Upload...": a local file named by typing or browsing, and the remote folder
// to put it in (blank: the current one).

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace tandrel {

class DirectUploadDialog : public QDialog {
    Q_OBJECT
public:
    explicit DirectUploadDialog(QWidget* parent = nullptr);

    // Browse...: returns the chosen file, "" when the user gave up.
    std::function<QString(QWidget* parent)> pickFile;

    QString localFile() const;
    QString remoteFolder() const;

    QLineEdit* localEdit() const { return local_; }
    QLineEdit* remoteEdit() const { return remote_; }
    QPushButton* browseButton() const { return browse_; }
    QPushButton* uploadButton() const { return upload_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void browseClick();
    void updateButtons();

    QLineEdit* local_ = nullptr;
    QLineEdit* remote_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* upload_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
