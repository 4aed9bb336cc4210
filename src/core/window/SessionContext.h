#pragma once
// What the parts of the session window share: the window, its main controls, the host record,
// the message boxes and the way to the engine. The window fills it in once its controls exist
// and hands each part a copy; a part reaches nothing of the window beyond it and its own hooks.

#include "core/engine/SessionCommand.h"

#include <functional>
#include <string>

class QMainWindow;

namespace tandrel {

class AddressBox;
class FileListView;
class FolderTree;
class HostRecord;
class MessagePane;
class Navigator;
class SessionControl;
struct MessageBoxes;

struct SessionContext {
    QMainWindow* window = nullptr;
    MessagePane* pane = nullptr;
    FolderTree* tree = nullptr;
    FileListView* list = nullptr;
    AddressBox* addressBox = nullptr;
    Navigator* nav = nullptr;
    HostRecord* host = nullptr;
    // The window's boxes, read when used: tests replace them after the window is made.
    const MessageBoxes* boxes = nullptr;
    // The running engine; null before the session starts.
    std::function<SessionControl*()> engine;
    // Hands one command to the engine and returns once it is done; false when the engine ended.
    std::function<bool(const SessionCommand&)> doCommand;
    // Runs a command once, `ms` from now.
    std::function<void(const SessionCommand&, int ms)> delayedCommand;

    // The engine's current folder; "/" while there is no engine.
    std::string currentPath() const;
    // The engine is logged in and has not ended.
    bool connected() const;
    // The folder tree is shown and has the keyboard focus.
    bool treeHasFocus() const;
};

} // namespace tandrel
