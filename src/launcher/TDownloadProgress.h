#pragma once
// The download's progress: a line of bytes received and a bar of whole percent.

#include <QDialog>
#include <cstdint>
#include <memory>

namespace Ui {
class TDownloadProgress;
}

namespace tandrel::launcher {

class TDownloadProgress : public QDialog {
    Q_OBJECT
public:
    explicit TDownloadProgress(QWidget* parent = nullptr);
    ~TDownloadProgress() override;

    void showProgress(std::int64_t bytesReceived, std::int64_t downloadSize);
    QString labelText() const;
    int percent() const;

private:
    std::unique_ptr<Ui::TDownloadProgress> ui_;
};

} // namespace tandrel::launcher
