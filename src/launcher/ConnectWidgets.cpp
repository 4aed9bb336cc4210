/*
 * Parses whole numbers and supplies two connect-dialog boxes: a host combo that signals just
 * before its list opens, and a port spin box that never rejects typed text. The port box reads its
 * value only through parseWholeNumber, keeps every step within 0..kMaxPort, and turns its arrows
 * on or off from that value.
 */
#include "launcher/ConnectWidgets.h"

#include <QLineEdit>
#include <algorithm>

namespace tandrel::launcher {

std::optional<long long> parseWholeNumber(const QString& text) {
    const QString t = text.trimmed();
    // More than 18 characters are refused, so the digits always fit a long long: 18 nines is below
    // about 9.2e18.
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    qsizetype i = (t[0] == u'+' || t[0] == u'-') ? 1 : 0;
    // A lone "+" or "-" has no digits and is rejected.
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    // Every character after the sign is now a digit, so the conversion succeeds; " +80 " gives 80.
    return t.toLongLong();
}

THostBox::THostBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The dialog completes host names itself (case-sensitive, in the tree's order), and the
    // list is only ever filled from the known hosts.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
}

void THostBox::showPopup() {
    // Emitted before the base class opens the list, so a handler can replace the items first.
    Q_EMIT dropDown();
    QComboBox::showPopup();
}

TPortBox::TPortBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setAccelerated(true);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

void TPortBox::setText(const QString& text) {
    lineEdit()->setText(text);
}

std::optional<int> TPortBox::number() const {
    const auto n = parseWholeNumber(text());
    // Unreadable or out-of-range text counts as no number: "70000" and "-1" both give nullopt.
    if (!n || *n < 0 || *n > kMaxPort)
        return std::nullopt;
    return static_cast<int>(*n);
}

void TPortBox::stepBy(int steps) {
    // Unreadable text steps from 0, so an up step on "abc" gives "1". The clamp keeps 65535 plus 1
    // at 65535.
    const int from = number().value_or(0);
    const int to = std::clamp(from + steps, 0, kMaxPort);
    lineEdit()->setText(QString::number(to));
    lineEdit()->selectAll();
}

QValidator::State TPortBox::validate(QString&, int&) const {
    // Every input is Acceptable, so typed text is never blocked or reverted.
    return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled TPortBox::stepEnabled() const {
    const auto n = number();
    // With no readable number, both arrows stay on, so a step can replace the text.
    if (!n)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (*n < kMaxPort)
        e |= StepUpEnabled;
    if (*n > 0)
        e |= StepDownEnabled;
    return e;
}

} // namespace tandrel::launcher
