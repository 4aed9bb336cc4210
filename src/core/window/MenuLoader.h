#pragma once
// Reads the desktop's file templates for the New menu on a thread of its own, once per
// session, so that a slow or large templates folder does not hold up the window. When done it
// posts NewFileTypesLoaded with the types; the window owns them from then on.

#include "core/engine/SessionEvents.h"

#include <thread>

namespace tandrel {

class MenuLoader {
public:
    explicit MenuLoader(SessionPort& window) : window_(window) {}
    ~MenuLoader(); // waits for the thread
    MenuLoader(const MenuLoader&) = delete;
    MenuLoader& operator=(const MenuLoader&) = delete;

    void start();

private:
    void Execute();

    SessionPort& window_;
    std::thread thread_;
};

} // namespace tandrel
