#pragma once
// Reads the desktop's file templates for the New menu on a thread of its own, once per
// session, so that a slow or large templates folder does not hold up the window. When done it
// posts MsgMenusLoadedDone with the types as the payload; the window owns them from then on.

#include <thread>

namespace tandrel {

class WindowPort;

class TMenuLoader {
public:
    explicit TMenuLoader(WindowPort& window) : window_(window) {}
    ~TMenuLoader(); // waits for the thread
    TMenuLoader(const TMenuLoader&) = delete;
    TMenuLoader& operator=(const TMenuLoader&) = delete;

    void start();

private:
    void Execute();

    WindowPort& window_;
    std::thread thread_;
};

} // namespace tandrel
