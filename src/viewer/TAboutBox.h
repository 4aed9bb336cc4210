#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

namespace tandrel::viewer {

// The editor's own version, as its file carries it.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;
    // "" shows as unknown: a copy built without the version stamp.
    void setVersion(const QString& version);

private:
    std::unique_ptr<Ui::TAboutBox> ui_;
};

} // namespace tandrel::viewer
