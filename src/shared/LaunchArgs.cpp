/*
 * Converts Qt's argument list into a two-entry argv for the Settings.h test; any other argument
 * count is never a launcher start.
 */
#include "shared/LaunchArgs.h"

#include "shared/Settings.h"

#include <string>

namespace tandrel {

bool isStartedByLauncher(const QStringList& args) {
    if (args.size() != 2)
        return false;
    const std::string program = args[0].toStdString();
    const std::string arg = args[1].toStdString();
    const char* argv[] = {program.c_str(), arg.c_str()};
    return isStartedByLauncher(2, argv);
}

} // namespace tandrel
