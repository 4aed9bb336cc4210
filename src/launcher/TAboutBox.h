#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

namespace tandrel::launcher {

// The versions of the three installed programs, read from their files.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;
    // Reads the versions again: an update may have replaced the files since the last showing.
    void refresh();

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
};

} // namespace tandrel::launcher
