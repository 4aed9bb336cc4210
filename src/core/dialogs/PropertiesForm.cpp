/*
 * Building blocks shared by the properties forms. begin makes the grid with the icon and the name
 * in row 0; the caller then adds fact rows, dividers and permission controls by row number, and
 * end adds OK and Cancel below. begin must run before end, because end puts the grid into the
 * form's outer layout. PermissionControls keeps its nine boxes in owner, group, public order and
 * turns their states into the numeric text with flagsToOctal.
 */
#include "core/dialogs/PropertiesForm.h"

#include "qtplatform/windows/DialogKeys.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tandrel {

namespace {
// Wide enough for a usual path; a longer one is cut (its tool tip has all of it).
constexpr int kFactWidth = 300;
} // namespace

void PropertiesFrame::begin(QDialog* form, const char* objectName) {
    form->setObjectName(objectName);
    form->setModal(false);
    form->setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The grid has no parent until end adds it to the form's outer layout; column 1 stretches so
    // the facts take any extra width.
    grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);

    icon = new QLabel(form);
    icon->setObjectName("iconImage");
    icon->setFixedSize(kIconSize, kIconSize);
    name = new QLineEdit(form);
    name->setObjectName("nameEdit");
    grid->addWidget(icon, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(name, 0, 1);
}

void PropertiesFrame::end(QDialog* form, const std::function<void()>& accepted) {
    ok = new QPushButton("OK", form);
    ok->setObjectName("okButton");
    cancel = new QPushButton("Cancel", form);
    cancel->setObjectName("cancelButton");
    // Cancel is not auto-default, so giving it focus does not make it the button that Enter
    // presses.
    cancel->setAutoDefault(false);
    bindDialogKeys(form, ok, cancel);
    // OK calls the caller's function rather than QDialog::accept, so the form decides how it
    // closes.
    QObject::connect(ok, &QPushButton::clicked, form, accepted);
    // reject is virtual, so a form's own override runs when Cancel is clicked.
    QObject::connect(cancel, &QPushButton::clicked, form, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(14, 14, 14, 12);
    outer->setSpacing(14);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    // The form takes exactly its layout's size, which follows whichever rows are visible.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

QLabel* addFactRow(QGridLayout* grid, int row, const char* caption, const char* valueName,
                   QWidget* parent) {
    auto* title = new QLabel(caption, parent);
    auto* value = new QLabel(parent);
    value->setObjectName(valueName);
    // Selectable, the value reads as a text field: a screen reader names it by its caption.
    value->setAccessibleName(QString::fromLatin1(caption).remove(QLatin1Char(':')));
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the form: it is cut, and the whole text is its tool tip.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    value->setMinimumWidth(kFactWidth);
    grid->addWidget(title, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(value, row, 1);
    return value;
}

void setFact(QLabel* value, const std::string& text) {
    const QString t = QString::fromStdString(text);
    value->setText(t);
    // The tool tip repeats the whole text, so a fact that is cut off can still be read in full.
    value->setToolTip(t);
}

void addDivider(QGridLayout* grid, int row, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row, 0, 1, 2);
}

// Uses rows `row` and `row + 1`. Box n = g * 3 + i: for the group (g = 1) and Write (i = 1), n =
// 4, named "groupWriteCheck".
int PermissionControls::addTo(QGridLayout* grid, int row, QWidget* parent) {
    attributesLabel = new QLabel("Attributes:", parent);
    auto* groups = new QHBoxLayout;
    groups->setSpacing(6);
    const char* titles[] = {" Owner ", " Group ", " Public "};
    const char* letters[] = {"Read", "Write", "Exec/List"};
    const char* groupNames[] = {"owner", "group", "public"};
    const char* rightNames[] = {"Read", "Write", "Exec"};
    for (int g = 0; g < 3; ++g) {
        auto* box = new QGroupBox(titles[g], parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(8, 4, 8, 4);
        column->setSpacing(2);
        for (int i = 0; i < 3; ++i) {
            const auto n = static_cast<std::size_t>(g * 3 + i);
            boxes[n] = new QCheckBox(letters[i], box);
            boxes[n]->setObjectName(QLatin1String(groupNames[g]) + QLatin1String(rightNames[i]) +
                                    QLatin1String("Check"));
            column->addWidget(boxes[n]);
        }
        groups->addWidget(box);
    }
    groups->addStretch(1);
    grid->addWidget(attributesLabel, row, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addLayout(groups, row, 1);

    numericLabel = new QLabel("Numeric:", parent);
    numeric = new QLineEdit(parent);
    numeric->setAccessibleName("Numeric permissions");
    numeric->setObjectName("numericEdit");
    numeric->setReadOnly(true);
    numeric->setMaxLength(4);
    // The width fits four digits in the current font plus 16 pixels for the frame, matching the
    // four-character limit.
    numeric->setFixedWidth(numeric->fontMetrics().horizontalAdvance("0000") + 16);
    legend = new QLabel("1 = Execute, 2 = Write, 4 = Read", parent);
    auto* numericRow = new QHBoxLayout;
    numericRow->setSpacing(10);
    numericRow->addWidget(numeric);
    numericRow->addWidget(legend);
    numericRow->addStretch(1);
    grid->addWidget(numericLabel, row + 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(numericRow, row + 1, 1);
    return row + 2;
}

PermissionFlags PermissionControls::flags() const {
    PermissionFlags f{};
    // Box i maps to flag i, in the same owner, group, public order as the boxes.
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = boxes[i]->isChecked();
    return f;
}

void PermissionControls::setFlags(const PermissionFlags& f) {
    for (std::size_t i = 0; i < f.size(); ++i)
        boxes[i]->setChecked(f[i]);
}

// The numeric edit is not disabled here; it stays read-only either way.
void PermissionControls::setAvailable(bool available) {
    attributesLabel->setEnabled(available);
    numericLabel->setEnabled(available);
    legend->setEnabled(available);
    for (QCheckBox* b : boxes)
        b->setEnabled(available);
}

void PermissionControls::recalc() {
    // The edit is rewritten from the boxes alone, overwriting any text that ask set.
    numeric->setText(QString::fromStdString(flagsToOctal(flags())));
}

} // namespace tandrel
