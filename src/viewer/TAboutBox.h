#pragma once

#include <QDialog>
#include <memory>

namespace tandrel::viewer {

// The generated form lives in this namespace too: the launcher has forms of the same names.
namespace Ui {
class TAboutBox;
}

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
