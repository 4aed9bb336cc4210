#pragma once
// What a drag out of a session window carries so that another session window can tell it came
// from a session and from which one. The drop side only learns the source process; the source
// hears of the drop over its session endpoint and takes the lead of the server-to-server copy.
// The drag's token, made afresh for each drag, comes back with that message: only a window that
// was handed the drag can start a copy, not any process that can reach the endpoint.

#include <QByteArray>
#include <optional>

namespace tandrel::core {

inline constexpr char kSessionItemsMime[] = "application/x-tandrel-session-items";

struct SessionItemsDrag {
    qint64 sourcePid = 0;
    QByteArray dragList;  // remote paths joined by "|", then ">"; the server's raw bytes
    QByteArray token;     // letters and digits only
};

// "<pid>\n<token>\n" followed by the drag list.
QByteArray encodeSessionItems(const SessionItemsDrag& drag);
std::optional<SessionItemsDrag> decodeSessionItems(const QByteArray& data);

}  // namespace tandrel::core
