#pragma once

#include <QDialog>
#include <memory>

namespace tandrel::viewer {

// The generated form lives in this namespace too, apart from the launcher's forms.
namespace Ui {
class EditorAboutBox;
}

// The editor's own version, as its file carries it.
class EditorAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit EditorAboutBox(QWidget* parent = nullptr);
    ~EditorAboutBox() override;
    // "" shows as unknown: a copy built without the version stamp.
    void setVersion(const QString& version);

private:
    std::unique_ptr<Ui::EditorAboutBox> ui_;
};

} // namespace tandrel::viewer
