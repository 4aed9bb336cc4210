/*
 * Turns the desktop's default application for a file into an argument list, with the file placed
 * where the Exec line's field codes say.
 */
#include "core/window/EditPrograms.h"

#include "qtplatform/shell/DesktopApps.h"

namespace tandrel {

std::vector<std::string> fillExecLine(const QStringList& exec, const QString& file) {
    const FilledExec filled = fillFieldCodes(exec, file);
    std::vector<std::string> argv;
    for (const QString& arg : filled.args)
        argv.push_back(arg.toStdString());
    // An empty filled line stays empty, so the file alone never becomes the command.
    if (!argv.empty() && !filled.filePlaced)
        argv.push_back(file.toStdString());
    return argv;
}

std::vector<std::string> desktopProgramFor(const QString& file) {
    const auto app = defaultApplicationFor(file);
    if (!app || app->exec.isEmpty())
        return {};
    return fillExecLine(app->exec, file);
}

} // namespace tandrel
