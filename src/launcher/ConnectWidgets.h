#pragma once
// Two boxes of the connect dialog that need a little more than Qt's own.

#include <QAbstractSpinBox>
#include <QComboBox>
#include <optional>

namespace tandrel::launcher {

// An editable host list that says when its list is about to drop down, so the list can be
// refilled from the settings tree first.
class THostBox : public QComboBox {
    Q_OBJECT
public:
    explicit THostBox(QWidget* parent = nullptr);
    void showPopup() override;

Q_SIGNALS:
    void dropDown();
};

// A port box with up/down arrows that keeps whatever the user typed: the dialog, not the box,
// judges the text when the user connects, so a wrong port is explained instead of silently
// reverted.
class TPortBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    static constexpr int kMaxPort = 65535;

    explicit TPortBox(QWidget* parent = nullptr);
    void setText(const QString& text);
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    std::optional<int> number() const;
};

// A whole number with optional sign and blanks around it, as a port box or hand-over text holds.
std::optional<long long> parseWholeNumber(const QString& text);

} // namespace tandrel::launcher
