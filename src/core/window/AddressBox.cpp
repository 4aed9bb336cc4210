/*
 * Implements the editable address box. Typed text is completed against a supplied list of known
 * folders. The same key handling runs from a filter on the line edit and from the box's own key
 * handler. Enter and F5 leave as signals, and opening the list refills it from the source first.
 */
#include "core/window/AddressBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tandrel {

namespace {

// The length selected after the typed part, counted from where the typed text ends.
constexpr int kCompletionSelection = 100;

} // namespace

std::optional<std::string> completeAddress(const std::string& typed,
                                           const std::vector<std::string>& known) {
    if (typed.empty())
        return std::nullopt;
    const QString prefix = QString::fromStdString(typed);
    for (const std::string& path : known)
        if (QString::fromStdString(path).startsWith(prefix, Qt::CaseInsensitive))
            return path;
    return std::nullopt;
}

std::string addressForGo(std::string text) {
    // E.g. "/usr" becomes "/usr/"; "/", "" and "/usr/" stay as they are.
    if (text.size() > 1 && text.back() != '/')
        text += '/';
    return text;
}

AddressBox::AddressBox(QWidget* parent) : QComboBox(parent) {
    setObjectName("addressBox");
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion is our own: the box's would fight it.
    setCompleter(nullptr);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &AddressBox::textTyped);
}

void AddressBox::setKnownPaths(std::function<std::vector<std::string>()> source) {
    known_ = std::move(source);
}

void AddressBox::showPopup() {
    // Completion pauses while the list is open; the edit text is kept and put back after the items
    // are replaced.
    autocompleteOff_ = true;
    const QString text = currentText();
    clear();
    if (known_)
        for (const std::string& path : known_())
            addItem(QString::fromStdString(path));
    setEditText(text);
    QComboBox::showPopup();
}

bool AddressBox::ownKey(const QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Q_EMIT goRequested();
        return true;
    }
    if (key == Qt::Key_F5) {
        Q_EMIT refreshRequested();
        return true;
    }
    // Any other key turns completion back on; Delete and Backspace turn it off, so the text they
    // shorten isn't completed again.
    autocompleteOff_ = key == Qt::Key_Delete || key == Qt::Key_Backspace;
    return false;
}

bool AddressBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress &&
        ownKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void AddressBox::keyPressEvent(QKeyEvent* event) {
    // The box passes keys on to its line edit by calling it directly, past the filter above.
    if (ownKey(event)) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void AddressBox::textTyped(const QString& text) {
    if (autocompleteOff_ || !known_)
        return;
    const std::string typed = text.toStdString();
    const auto found = completeAddress(typed, known_());
    if (!found)
        return;
    const QString whole = QString::fromStdString(*found);
    // E.g. known "/home/user", typed "/ho": the edit shows "/home/user" with "me/user" selected.
    lineEdit()->setText(whole);
    // Selected, so the next key typed replaces the completed part.
    lineEdit()->setSelection(static_cast<int>(text.size()), kCompletionSelection);
}

} // namespace tandrel
