#pragma once
// Handing a connection to a new session program: the values go into the hand-over slot
// (connect\ in the settings tree), then the program starts with START and reads them.

#include <QString>

class QWidget;

namespace tandrel::launcher {

struct PlainHandOver {
    QString host, port, username, password, initialDir;
    QString protocol; // a protocol word (ConnectProtocol.h); empty: the host's record decides
};

// Each writer also empties the other kinds, so that a value left behind by a start that failed
// can't take the place of the connection the user asks for now.
void writePlainHandOver(const PlainHandOver& values);
void writeLinkFileHandOver(const QString& linkFile);
void writeShellUploadHandOver(const QString& server, const QString& remotePath,
                              const QString& files);
void clearHandOver();

// Starts the session program without waiting for it. When it can't be started the user is told
// and the slot is emptied, so that no later session picks the connection up by surprise.
bool startCore(QWidget* parent = nullptr);

} // namespace tandrel::launcher
