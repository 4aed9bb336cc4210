#pragma once
// The properties of one remote file (or link): its facts, a new name and its permissions.
// One instance serves the session; it is shown and hidden, never closed. Every way out
// answers the engine's question exactly once: OK with the name and the numeric mode,
// Cancel, Esc and the close box with "CANCEL".

#include "core/dialogs/PropertiesForm.h"
#include "core/engine/SessionQuestions.h"
#include "shared/PropertiesInfo.h"

#include <QDialog>
#include <QIcon>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tandrel {

class FilePropertiesWindow : public QDialog {
    Q_OBJECT
public:
    explicit FilePropertiesWindow(QWidget* parent = nullptr);
    ~FilePropertiesWindow() override;

    // Fills the form from `info` and shows it without blocking; the answer goes into `reply`.
    // A question still open is abandoned first.
    void ask(const PropertiesInfo& info, const QIcon& icon,
             std::shared_ptr<AnswerSlot<PropertiesAnswer>> reply);
    bool questionOpen() const { return reply_ != nullptr; }
    // Releases the asker without an answer (taken for Cancel) and hides.
    void abandonQuestion();

    QLabel* iconLabel() const { return frame_.icon; }
    QLineEdit* nameEdit() const { return frame_.name; }
    QLabel* typeLabel() const { return type_; }
    QLabel* opensWithLabel() const { return opensWith_; }
    QLabel* locationLabel() const { return location_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* dateLabel() const { return date_; }
    QCheckBox* checkBox(int index) const {
        return perms_.boxes.at(static_cast<std::size_t>(index));
    }
    QLineEdit* numericEdit() const { return perms_.numeric; }
    QPushButton* okButton() const { return frame_.ok; }
    QPushButton* cancelButton() const { return frame_.cancel; }

public Q_SLOTS:
    void reject() override; // Esc and Cancel

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void singleFilePropertiesRecalcClick();
    void leave(const char* word);

    PropertiesFrame frame_;
    QLabel* type_ = nullptr;
    QLabel* opensWith_ = nullptr;
    QLabel* location_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* date_ = nullptr;
    PermissionControls perms_;
    std::shared_ptr<AnswerSlot<PropertiesAnswer>> reply_;
};

} // namespace tandrel
