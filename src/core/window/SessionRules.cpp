/*
 * Widget-free helpers of the session window: the caption text, the widths of the status panels,
 * the colour conversion, and the geometry values stored on close.
 */
#include "core/window/SessionRules.h"

#include <algorithm>

namespace tandrel {

QString sessionCaption(const ThostInfo& info) {
    return QString(kProgramTitle) + " - " + QString::fromStdString(info.username) + "@" +
           QString::fromStdString(info.host) + ":" + QString::number(info.port);
}

std::array<int, 3> statusPanelWidths(int windowWidth) {
    // For 800 wide this gives {575, 75, 150}. Below 225 the first panel is clamped to 0, and the
    // three panels then sum to more than the window.
    return {std::max(windowWidth - 225, 0), 75, 150};
}

QColor toQColor(PaneColor color) {
    return QColor::fromRgb(static_cast<QRgb>(color));
}

StoredGeometry geometryToStore(bool maximized, int height, int width, int top, int left,
                               bool treeVisible, int treeWidth) {
    // The tree width is kept even when the window is maximized; only the four position values
    // become -1.
    StoredGeometry g{height, width, top, left, treeVisible ? treeWidth : -1};
    if (maximized)
        g.height = g.width = g.top = g.left = -1;
    return g;
}

void applyStoredGeometry(ThostInfo& info, const StoredGeometry& g) {
    info.posHeight = g.height;
    info.posWidth = g.width;
    info.posTop = g.top;
    info.posLeft = g.left;
    info.folderView = g.folderView;
}

} // namespace tandrel
