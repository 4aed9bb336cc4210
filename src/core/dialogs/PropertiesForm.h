#pragma once
// What the two properties forms have in common: rows of a caption and a fact, the dividing
// lines between groups of facts, and the permission controls (three groups of three check
// boxes, the numeric mode computed from them, and its legend).

#include "shared/Permissions.h"

#include <QString>
#include <array>
#include <string>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace tandrel {

// A caption and its value in `row` of a two-column grid; the value label is returned.
QLabel* addFactRow(QGridLayout* grid, int row, const char* caption, const char* valueName,
                   QWidget* parent);
// Sets a fact's text, and its tool tip for when the form is too narrow for it.
void setFact(QLabel* value, const std::string& text);
// A sunken line across both columns.
void addDivider(QGridLayout* grid, int row, QWidget* parent);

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
