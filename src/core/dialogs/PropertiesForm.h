#pragma once
// What the two properties forms have in common: their frame (the icon and the name above the
// facts, OK and Cancel below), rows of a caption and a fact, the dividing lines between
// groups of facts, and the permission controls (three groups of three check
// boxes, the numeric mode computed from them, and its legend).

#include "shared/Permissions.h"

#include <QString>
#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QDialog;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tandrel {

// A caption and its value in `row` of a two-column grid; the value label is returned.
QLabel* addFactRow(QGridLayout* grid, int row, const char* caption, const char* valueName,
                   QWidget* parent);
// Sets a fact's text, and its tool tip for when the form is too narrow for it.
void setFact(QLabel* value, const std::string& text);
// A sunken line across both columns.
void addDivider(QGridLayout* grid, int row, QWidget* parent);

struct PropertiesFrame {
    static constexpr int kIconSize = 32;

    QGridLayout* grid = nullptr;
    QLabel* icon = nullptr;
    QLineEdit* name = nullptr; // nameEdit
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;

    // A modeless form named `objectName`, with the icon and the name in the grid's first
    // row; the facts go from row 1 on.
    void begin(QDialog* form, const char* objectName);
    // OK and Cancel under the grid, with the dialog keys; OK calls `accepted`, Cancel
    // rejects. The form is as large as its contents, whichever rows it shows.
    void end(QDialog* form, const std::function<void()>& accepted);
};

struct PermissionControls {
    QLabel* attributesLabel = nullptr;
    QLabel* numericLabel = nullptr;
    QLabel* legend = nullptr;
    std::array<QCheckBox*, 9> boxes{}; // owner, group, public; read, write, exec
    QLineEdit* numeric = nullptr;      // numericEdit, read-only

    // The attribute rows, from `row` on: "Attributes:" with the groups, "Numeric:" with
    // numericEdit and the legend. Returns the next free row.
    int addTo(QGridLayout* grid, int row, QWidget* parent);
    PermissionFlags flags() const;
    void setFlags(const PermissionFlags& flags);
    // Greys the captions and the boxes (several items have no one set of permissions).
    void setAvailable(bool available);
    // numericEdit from the boxes.
    void recalc();
};

} // namespace tandrel
