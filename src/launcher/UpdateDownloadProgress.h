#pragma once
// The download's progress: a line of bytes received and a bar of whole percent.

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class UpdateDownloadProgress;
}

namespace tandrel::launcher {

class UpdateDownloadProgress : public QDialog {
    Q_OBJECT
public:
    explicit UpdateDownloadProgress(QWidget* parent = nullptr);
    ~UpdateDownloadProgress() override;

    void showProgress(std::int64_t bytesReceived, std::int64_t downloadSize);
    QString labelText() const;
    int percent() const;

private:
    std::unique_ptr<Ui::UpdateDownloadProgress> ui_;
};

} // namespace tandrel::launcher
