#include "core/window/MenuLoader.h"

#include "shared/NewFileTemplates.h"
#include "shared/Trace.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tandrel {

MenuLoader::~MenuLoader() {
    if (thread_.joinable())
        thread_.join();
}

void MenuLoader::start() {
    thread_ = std::thread([this] { Execute(); });
}

void MenuLoader::Execute() {
    // Below the window and the engine: the menu can wait, a session's start cannot.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
    std::vector<NewFileType> types;
    try {
        types = readNewFileTypes();
    } catch (const std::exception& e) {
        // Without templates the menu still offers a folder.
        debugTrace(std::string("Menuloader: templates not read: ") + e.what());
    }
    window_.post(ev::NewFileTypesLoaded{std::move(types)});
}

} // namespace tandrel
