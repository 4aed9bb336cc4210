#pragma once
// The properties of one remote folder, or of several items at once: their facts and, while
// the engine adds them up, the running size and count of what they hold. A single folder can
// be renamed and given new permissions, for itself or for everything inside; several items
// only show their totals. One instance serves the session; it is shown and hidden, never
// closed. Every way out answers the engine's question exactly once: OK with "OK", Cancel,
// Esc and the close box with "Cancel".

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

class MultiPropertiesWindow : public QDialog {
    Q_OBJECT
public:
    explicit MultiPropertiesWindow(QWidget* parent = nullptr);
    ~MultiPropertiesWindow() override;

    // Fills the form from `info` and shows it without blocking; the answer goes into `reply`.
    // A question still open is abandoned first.
    void ask(const PropertiesInfo& info, std::shared_ptr<AnswerSlot<PropertiesAnswer>> reply);
    // The walk's running totals.
    void update(const PropertiesProgress& progress);
    bool questionOpen() const { return reply_ != nullptr; }
    // Releases the asker without an answer (taken for Cancel) and hides.
    void abandonQuestion();

    QLabel* iconLabel() const { return frame_.icon; }
    QLineEdit* nameEdit() const { return frame_.name; }
    QLabel* typeLabel() const { return type_; }
    QLabel* locationLabel() const { return location_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* containsLabel() const { return contains_; }
    QLabel* dateLabel() const { return date_; }
    QCheckBox* checkBox(int index) const {
        return perms_.boxes.at(static_cast<std::size_t>(index));
    }
    QLineEdit* numericEdit() const { return perms_.numeric; }
    QLabel* attributesLabel() const { return perms_.attributesLabel; }
    QCheckBox* recursiveBox() const { return recursive_; }
    QPushButton* okButton() const { return frame_.ok; }
    QPushButton* cancelButton() const { return frame_.cancel; }

public Q_SLOTS:
    void reject() override; // Esc and Cancel

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void multiFilePropertiesRecalcClick();
    void leave(const char* word);

    PropertiesFrame frame_;
    QLabel* type_ = nullptr;
    QLabel* location_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* contains_ = nullptr;
    QLabel* date_ = nullptr;
    PermissionControls perms_;
    QCheckBox* recursive_ = nullptr;
    std::shared_ptr<AnswerSlot<PropertiesAnswer>> reply_;
};

// A picture of several folders, for a selection of several items.
QPixmap multipleFolderPicture(int size);
// The theme's folder icon.
QIcon folderIcon();

} // namespace tandrel
