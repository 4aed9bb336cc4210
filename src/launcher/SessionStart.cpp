/*
 * Passes a connection to a new session program through the hand-over slot under kConnectKey, then
 * starts that program detached with the argument START. The link-file writer and the shell-upload
 * writer each work in one registry transaction. They create the key, delete the value names of the
 * other kinds and then write their own values. The plain kind goes through storePlainHandOver.
 * When the start fails, the slot is cleared and the user is shown the program and the error.
 */
#include "launcher/SessionStart.h"

#include "launcher/Hooks.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/PlainHandOver.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QProcess>
#include <array>
#include <string_view>

namespace tandrel::launcher {

namespace {

// The plain kind's value names, which the other writers delete so that no plain values sit beside
// theirs.
constexpr std::array<std::string_view, 7> kPlainNames = {
    "Host", "Port", "Username", "Password", kPasswordInKeyring, "initialDir", kHandOverProtocol};
constexpr std::array<std::string_view, 3> kShellNames = {"shextServer", "shextPath", "shextFiles"};

// Takes either name array, and calls deleteValue once for each name in it.
void removeValues(platform::Registry& reg, auto const& names) {
    for (std::string_view name : names)
        reg.deleteValue(kConnectKey, name);
}

} // namespace

void writePlainHandOver(const PlainHandOver& v) {
    storePlainHandOver({v.host.toStdString(), v.port.toStdString(), v.username.toStdString(),
                        v.password.toStdString(), v.initialDir.toStdString(),
                        v.protocol.toStdString()});
}

void writeLinkFileHandOver(const QString& linkFile) {
    platform::Registry reg;
    reg.transaction([&] {
        // The key is created first, so the deletes and writes that follow have a key to act on.
        reg.createKey(kConnectKey);
        removeValues(reg, kPlainNames);
        removeValues(reg, kShellNames);
        reg.writeString(kConnectKey, "File", linkFile.toStdString());
    });
}

void writeShellUploadHandOver(const QString& server, const QString& remotePath,
                              const QString& files) {
    platform::Registry reg;
    reg.transaction([&] {
        reg.createKey(kConnectKey);
        // The shell writer removes the link file's single value and the plain names. The link
        // writer removes the plain and shell names.
        reg.deleteValue(kConnectKey, "File");
        removeValues(reg, kPlainNames);
        reg.writeString(kConnectKey, "shextServer", server.toStdString());
        reg.writeString(kConnectKey, "shextPath", remotePath.toStdString());
        reg.writeString(kConnectKey, "shextFiles", files.toStdString());
    });
}

void clearHandOver() {
    clearStoredHandOver();
}

bool startCore(QWidget* parent) {
    QString program;
    try {
        // When the registry can't give the path, the bare program name is used instead, and
        // QProcess then looks for it on the search path.
        program = QString::fromStdString(programPath(Program::Core));
    } catch (const platform::RegistryError& e) {
        debugTrace(std::string("startCore: ") + e.what());
        program = QStringLiteral("tandrel-core");
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("START")});
    // startDetached returns without waiting for the session to end. The launcher only learns
    // whether the process could be started.
    if (process.startDetached())
        return true;
    debugTrace("startCore failed: " + program.toStdString() + ": " +
               process.errorString().toStdString());
    // The slot is emptied before the message appears, so it is already empty while the error
    // dialog waits.
    clearHandOver();
    showError(parent, QStringLiteral("The session program could not be started:\n%1\n\n%2")
                          .arg(program, process.errorString()));
    return false;
}

} // namespace tandrel::launcher
