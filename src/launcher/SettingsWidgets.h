#pragma once
// The settings dialog's number box: up/down arrows within a range, but the text stays as
// typed, so that saving can name the box and its range instead of silently correcting it.

#include <QAbstractSpinBox>
#include <optional>

namespace tandrel::launcher {

class TNumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    TNumberBox(int minimum, int maximum, QWidget* parent = nullptr);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setText(const QString& text);
    void setNumber(int number) { setText(QString::number(number)); }
    // The whole number typed, when it lies within the range.
    std::optional<int> number() const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int min_;
    int max_;
};

} // namespace tandrel::launcher
