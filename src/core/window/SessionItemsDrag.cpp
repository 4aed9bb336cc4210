/*
 * Packs a session drag into the bytes of its mime data and unpacks it again, rejecting any data
 * that lacks a positive pid or the second newline.
 */
#include "core/window/SessionItemsDrag.h"

namespace tandrel::core {

QByteArray encodeSessionItems(const SessionItemsDrag& drag) {
    QByteArray data = QByteArray::number(drag.sourcePid);
    data.append('\n').append(drag.token).append('\n').append(drag.dragList);
    return data;
}

std::optional<SessionItemsDrag> decodeSessionItems(const QByteArray& data) {
    const qsizetype end = data.indexOf('\n');
    if (end <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 pid = data.left(end).toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    const qsizetype tokenEnd = data.indexOf('\n', end + 1);
    if (tokenEnd < 0)
        return std::nullopt;
    // Everything after the second newline is the list, newlines included: "42\nab1\nx|y>" gives
    // pid 42, token "ab1" and list "x|y>".
    return SessionItemsDrag{pid, data.mid(tokenEnd + 1), data.mid(end + 1, tokenEnd - end - 1)};
}

}  // namespace tandrel::core
