#pragma once
// "Hide file or folder": how the chosen entries leave the file list. A name can be hidden in
// one folder or in every folder of the server; a file type only for files, since folders and
// links have none worth hiding.

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace tandrel {

class HideItemDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { NameInFolder, NameEverywhere, FileType };

    explicit HideItemDialog(QWidget* parent = nullptr);

    // Back to "This filename in this folder", with "The file type" offered or not.
    void prepare(bool fileTypeAllowed);
    Choice choice() const;

    QRadioButton* inFolderButton() const { return inFolder_; }
    QRadioButton* everywhereButton() const { return everywhere_; }
    QRadioButton* fileTypeButton() const { return fileType_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QRadioButton* inFolder_ = nullptr;
    QRadioButton* everywhere_ = nullptr;
    QRadioButton* fileType_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

} // namespace tandrel
