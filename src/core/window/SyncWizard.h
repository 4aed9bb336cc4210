#pragma once
// The session window's side of folder synchronisation: the five steps of the wizard, the
// commands they send (a comparison, then the synchronisation) and the engine's messages that
// move the wizard on. While a step is open the session window takes no input.

#include "core/engine/SessionCommand.h"
#include "core/engine/SessionEvents.h"
#include "shared/SyncItems.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tandrel {

class SyncStepForm;
class SyncFolderStep;
class SyncCompareStep;
class SyncChoiceStep;
class SyncUpdateStep;
class SyncResultStep;

class SyncWizard : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool(const SessionCommand&)> doCommand;
        // Writes a stop word over the running command.
        std::function<void(StopWord)> interrupt;
        // The names of the items to synchronise: the list's selection, or every item when
        // nothing is selected; `fromTree` first makes the tree's node the selection.
        std::function<std::vector<std::string>(bool fromTree)> names;
        std::function<std::string()> hostName;
        std::function<void(QWidget* owner, const QString& text)> errorBox;
    };
    SyncWizard(QWidget* window, Hooks hooks);

    // Opens step 1; `treeFocus` says whether the session's folder tree had the focus.
    void open(bool treeFocus);
    // Handles the engine's synchronisation events; false for any other event.
    bool handle(const SessionEvent& e);
    bool active() const { return stage_ != Stage::Closed; }

    SyncFolderStep* step1() const { return step1_; }
    SyncCompareStep* step2() const { return step2_; }
    SyncChoiceStep* step3() const { return step3_; }
    SyncUpdateStep* step4() const { return step4_; }
    SyncResultStep* step5() const { return step5_; }

private:
    enum class Stage { Closed, Choosing, Comparing, Verifying, Transferring, Results };

    void next();
    void back();
    void start();
    void cancel(SyncStepForm* step);
    void closeWizard();
    void compareComplete(const std::vector<SyncItem>& items);
    void transferCompleted();
    SyncStepForm* visibleStep() const;
    std::array<SyncStepForm*, 5> steps() const;

    QWidget* window_;
    Hooks hooks_;
    Stage stage_ = Stage::Closed;
    bool treeFocus_ = false;
    SyncFolderStep* step1_ = nullptr;
    SyncCompareStep* step2_ = nullptr;
    SyncChoiceStep* step3_ = nullptr;
    SyncUpdateStep* step4_ = nullptr;
    SyncResultStep* step5_ = nullptr;
};

} // namespace tandrel
