/*
 * Hands an address to the desktop as a URL and shows an error box when it cannot be opened.
 */
#include "qtplatform/shell/Browser.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace tandrel {

bool openInDefaultBrowser(const QString& address, QWidget* parent) {
    // Bare host names and local paths become full URLs.
    const QUrl url = QUrl::fromUserInput(address);
    if (url.isValid() && QDesktopServices::openUrl(url))
        return true;
    QMessageBox::critical(parent, QStringLiteral("Error"),
                          QStringLiteral("Unable to open default browser. Please contact your "
                                         "Tandrel distributor"));
    return false;
}

} // namespace tandrel
