/*
 * Supplies the default MessageBoxes. Each function opens a modal QMessageBox with a translated
 * title and the text passed through shown.
 */
#include "qtplatform/windows/MessageBoxes.h"

#include <QMessageBox>

namespace tandrel {

namespace {

// Texts keep the CR LF line breaks they are made with; a label shows a lone CR as a glyph.
QString shown(const QString& text) {
    QString out = text;
    // Only CR LF pairs are collapsed; for example "a\r\nb" becomes "a\nb".
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return out;
}

} // namespace

MessageBoxes MessageBoxes::standard() {
    MessageBoxes b;
    b.askYesNo = [](QWidget* parent, const QString& text) {
        // Any answer except Yes gives false, including closing the box.
        return QMessageBox::question(parent, QObject::tr("Confirm"), shown(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    b.inform = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QObject::tr("Information"), shown(text));
    };
    b.error = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QObject::tr("Error"), shown(text));
    };
    b.askYesNoCancel = [](QWidget* parent, const QString& text) {
        // Cancel is the preset button. Whatever is neither Yes nor No, the close box included,
        // falls through to Answer::Cancel.
        switch (QMessageBox::question(parent, QObject::tr("Confirm"), shown(text),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    };
    return b;
}

} // namespace tandrel
