/*
 * Provides a spin box whose text is never corrected or rejected while typing. `validate` accepts
 * everything, so `number()` is where the range is checked: it gives a value only when the text
 * parses and lies within the bounds. The arrows, through `stepBy` and `stepEnabled`, work from the
 * typed value clamped into range and rewrite the text.
 */
#include "launcher/SettingsWidgets.h"

#include "launcher/ConnectWidgets.h"

#include <QLineEdit>
#include <algorithm>

namespace tandrel::launcher {

TNumberBox::TNumberBox(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent), min_(minimum), max_(maximum) {
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

void TNumberBox::setText(const QString& text) {
    lineEdit()->setText(text);
}

std::optional<int> TNumberBox::number() const {
    const auto n = parseWholeNumber(text());
    if (!n || *n < min_ || *n > max_)
        return std::nullopt;
    return static_cast<int>(*n);
}

void TNumberBox::stepBy(int steps) {
    const auto typed = parseWholeNumber(text());
    // Text that does not parse starts from the minimum. For a range of 1..10 with "25" typed,
    // `from` is 10, and a step of +1 gives 11, which is clamped back to 10.
    const long long from = typed ? std::clamp<long long>(*typed, min_, max_) : min_;
    lineEdit()->setText(QString::number(std::clamp<long long>(from + steps, min_, max_)));
    lineEdit()->selectAll();
}

// Accepting every keystroke leaves out-of-range or non-numeric text in place for `number()` to
// report as missing.
QValidator::State TNumberBox::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TNumberBox::stepEnabled() const {
    const auto n = parseWholeNumber(text());
    if (!n)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (*n < max_)
        e |= StepUpEnabled;
    if (*n > min_)
        e |= StepDownEnabled;
    return e;
}

} // namespace tandrel::launcher
