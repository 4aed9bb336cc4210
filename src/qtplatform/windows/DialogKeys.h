#pragma once
// Enter and Escape in a window with a default and a cancel button, the same in every window of
// the suite: Enter presses the window's default button, Escape its cancel button. A dialog of
// Qt's does much of this by itself, a plain window does none of it, and a press of the real
// button (rather than a reject()) runs exactly what a click runs. A focused button that takes
// Enter itself (an auto-default one) keeps doing so.

class QAbstractButton;
class QPushButton;
class QWidget;

namespace tandrel {

// Makes `defaultButton` the default (it may hand the role to another button later: Enter goes
// to whichever push button of the window holds it then) and lets Escape press `cancelButton`.
// Either may be null. Keys that a control of the window uses itself (Enter in a list, Escape in
// an open editor) stay with that control. A pressed button must be visible and enabled.
void bindDialogKeys(QWidget* window, QPushButton* defaultButton, QAbstractButton* cancelButton);

// The push button of `window` that Enter presses now, or null.
QPushButton* defaultButtonOf(const QWidget* window);

} // namespace tandrel
