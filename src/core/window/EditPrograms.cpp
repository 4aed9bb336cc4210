#include "core/window/EditPrograms.h"

#include "qtplatform/shell/DesktopApps.h"

namespace tandrel {

std::vector<std::string> fillExecLine(const QStringList& exec, const QString& file) {
    std::vector<std::string> argv;
    bool filePlaced = false;
    for (const QString& arg : exec) {
        QString out;
        bool dropped = false;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != '%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            const QChar code = arg[++i];
            if (code == '%') {
                out += '%';
            } else if (QStringLiteral("fFuU").contains(code)) {
                out += file;
                filePlaced = true;
            } else if (arg.size() == 2) {
                dropped = true; // "%i", "%c", "%k" alone: nothing to give
            }
        }
        if (!dropped)
            argv.push_back(out.toStdString());
    }
    if (!argv.empty() && !filePlaced)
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
