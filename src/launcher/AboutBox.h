#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class AboutBox;
}

namespace tandrel::launcher {

// The versions of the three installed programs, read from their files.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    ~AboutBox() override;
    // Reads the versions again: an update may have replaced the files since the last showing.
    void refresh();

private:
    std::unique_ptr<Ui::AboutBox> ui_;
};

} // namespace tandrel::launcher
