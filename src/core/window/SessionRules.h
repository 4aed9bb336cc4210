#pragma once
// Decisions of the session window that need no widget: captions, panel widths, what to store
// as geometry, the repeat rule of the delayed command.

#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "shared/HostInfo.h"

#include <QColor>
#include <QString>
#include <array>
#include <string>

namespace tandrel {

inline constexpr const char* kProgramTitle = "Tandrel 1.2";

// The size a window opened maximized without a remembered size gets when it is restored.
inline constexpr int kRestoredWidth = 652;
inline constexpr int kRestoredHeight = 492;

// "Tandrel 1.2 - user@host:port".
QString sessionCaption(const ThostInfo& info);

// The three status panels for a window `windowWidth` wide: the first takes what the fixed
// second (75) and third (150) leave.
std::array<int, 3> statusPanelWidths(int windowWidth);

QColor toQColor(PaneColor color);

// What closing stores: -1 for all four when maximized; the tree width, or -1 when hidden.
struct StoredGeometry {
    int height, width, top, left, folderView;
};
StoredGeometry geometryToStore(bool maximized, int height, int width, int top, int left,
                               bool treeVisible, int treeWidth);
void applyStoredGeometry(ThostInfo& info, const StoredGeometry& g);

// The delayed-command timer: the command runs `count` times, each an interval after the
// previous one finished.
class DelayedCommand {
public:
    void arm(SessionCommand command, int count) {
        command_ = std::move(command);
        remaining_ = count;
    }
    const SessionCommand& command() const { return command_; }
    // Called after each run; true when the timer must run again. A count that was not 1
    // before this run means "again": so a count of 0 or less repeats until re-armed.
    bool afterRun() {
        const int before = remaining_--;
        if (before != 1)
            return true;
        command_ = cmd::Idle{};
        return false;
    }

private:
    SessionCommand command_ = cmd::Idle{};
    int remaining_ = 0;
};

} // namespace tandrel
