#pragma once
// The address box: the current remote folder, editable. Typing completes from the folders the
// host is known to have; Delete or Backspace stops completing until another key is pressed,
// so that a completion can be removed. Enter opens the typed folder, F5 lists it again.

#include <QComboBox>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

// The first known folder that begins with `typed`, ignoring case; none for an empty text.
std::optional<std::string> completeAddress(const std::string& typed,
                                           const std::vector<std::string>& known);
// The folder Go changes to: a text longer than one character gets a trailing "/".
std::string addressForGo(std::string text);

class AddressBox : public QComboBox {
    Q_OBJECT
public:
    explicit AddressBox(QWidget* parent = nullptr);

    // Where the known folders come from (the engine's list).
    void setKnownPaths(std::function<std::vector<std::string>()> source);

    void showPopup() override;

Q_SIGNALS:
    void goRequested();
    void refreshRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The box's own keys, wherever they arrive: typed keys reach the box (the line edit is
    // only its part), and a line edit given the focus directly gets them itself. True when
    // the key is used up.
    bool ownKey(const QKeyEvent* event);
    void textTyped(const QString& text);

    std::function<std::vector<std::string>()> known_;
    bool autocompleteOff_ = false;
};

} // namespace tandrel
