#pragma once
// The question whether to install a newer release. Its hidden field answerEdit holds the answer:
// "NONE_SELECTED" while the question is open, then "YES" or "NO". Closing the window any other
// way (the close box, Escape) answers "NO".

#include <QDialog>
#include <memory>

namespace Ui {
class NewVersionQuestion;
}

namespace tandrel::launcher {

class NewVersionQuestion : public QDialog {
    Q_OBJECT
public:
    explicit NewVersionQuestion(QWidget* parent = nullptr);
    ~NewVersionQuestion() override;

    // Fills the labels, puts "NONE_SELECTED" into answerEdit and shows the window (not modal).
    // `serverAddress` names where the offer comes from and where the changelog is.
    void ask(const QString& installed, const QString& offered, const QString& serverAddress);
    QString answer() const;

    void Button1Click();
    void Button2Click();
    void Label1Click();

Q_SIGNALS:
    // answerEdit left "NONE_SELECTED"; the text is "YES" or "NO".
    void answered(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void setAnswer(const QString& text);

    std::unique_ptr<Ui::NewVersionQuestion> ui_;
    QString serverAddress_;
};

// The changelog page of an offered version on the update site.
QString changelogAddress(const QString& serverAddress, const QString& version);

} // namespace tandrel::launcher
