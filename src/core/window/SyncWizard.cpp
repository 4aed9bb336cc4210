/*
 * Drives the five-step synchronisation wizard: choosing a folder, comparing, choosing what to do,
 * transferring, and showing results. Each step is a window-modal form made once and reused. stage_
 * records where the wizard stands, and the step buttons and the engine's events move it on. After
 * each doCommand call, stage_ is checked again, because events handled during the call can already
 * have moved it. A Cancel during the transfer only interrupts the engine, and the results step
 * then follows as usual.
 */
#include "core/window/SyncWizard.h"

#include "core/dialogs/SyncChoiceStep.h"
#include "core/dialogs/SyncCompareStep.h"
#include "core/dialogs/SyncFolderStep.h"
#include "core/dialogs/SyncResultStep.h"
#include "core/dialogs/SyncUpdateStep.h"
#include "shared/HostInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

namespace tandrel {

SyncWizard::SyncWizard(QWidget* window, Hooks hooks)
    : QObject(window), window_(window), hooks_(std::move(hooks)) {
    step1_ = new SyncFolderStep(window);
    step2_ = new SyncCompareStep(window);
    step3_ = new SyncChoiceStep(window);
    step4_ = new SyncUpdateStep(window);
    step5_ = new SyncResultStep(window);
    for (SyncStepForm* step : steps()) {
        // The session window takes no input while the wizard is open; its engine messages
        // still arrive.
        step->setWindowModality(Qt::WindowModal);
        // Every step's Cancel goes to cancel() with that step, which decides between interrupting
        // the engine and closing the wizard.
        connect(step, &SyncStepForm::cancelClicked, this, [this, step] { cancel(step); });
    }
    connect(step1_, &SyncStepForm::nextClicked, this, &SyncWizard::next);
    connect(step3_, &SyncStepForm::backClicked, this, &SyncWizard::back);
    connect(step3_, &SyncStepForm::startClicked, this, &SyncWizard::start);
    // Step 5 shows the results, so its start button ends the wizard.
    connect(step5_, &SyncStepForm::startClicked, this, &SyncWizard::closeWizard);
}

std::array<SyncStepForm*, 5> SyncWizard::steps() const {
    return {step1_, step2_, step3_, step4_, step5_};
}

// Steps are checked in order from 1 to 5, giving the first visible one. open() uses this so a
// second request raises the open wizard instead of restarting it.
SyncStepForm* SyncWizard::visibleStep() const {
    for (SyncStepForm* step : steps())
        if (step->isVisible())
            return step;
    return nullptr;
}

void SyncWizard::open(bool treeFocus) {
    if (SyncStepForm* open = visibleStep()) {
        open->raise();
        open->activateWindow();
        return;
    }
    treeFocus_ = treeFocus;
    // With no hostName hook, last stays empty and the home folder is shown.
    const std::string last = hooks_.hostName ? readLastSyncFolder(hooks_.hostName()) : "";
    // The home folder stands where a first synchronisation has nothing remembered.
    step1_->setFolder(last.empty() ? QDir::homePath() : QString::fromStdString(last));
    stage_ = Stage::Choosing;
    step1_->showAt(nullptr);
}

void SyncWizard::next() {
    const QString folder = step1_->folder();
    if (!QFileInfo(folder).isDir()) {
        if (hooks_.errorBox)
            hooks_.errorBox(step1_, "The folder " + folder + " does not exist.");
        return;
    }
    step2_->setComparing(QString());
    step2_->showAt(step1_);
    step1_->hide();
    stage_ = Stage::Comparing;
    // treeFocus_ is used only once. After Back and Next, the names come from the list's selection.
    const std::vector<std::string> names = hooks_.names(treeFocus_);
    treeFocus_ = false;
    // The folder is remembered before the comparison runs, so it is kept even if the comparison is
    // cancelled.
    if (hooks_.hostName)
        saveLastSyncFolder(hooks_.hostName(), folder.toStdString());
    const bool done = hooks_.doCommand(cmd::SyncCompare{names, folder.toStdString()});
    // A comparison that ended without its list (cancelled, or the engine is gone) closes the
    // wizard.
    if (stage_ == Stage::Comparing || !done)
        closeWizard();
}

void SyncWizard::back() {
    step1_->showAt(step3_);
    step3_->hide();
    stage_ = Stage::Choosing;
}

void SyncWizard::start() {
    const std::vector<SyncItem> items = step3_->items();
    step4_->setItems(items);
    step4_->showAt(step3_);
    step3_->hide();
    stage_ = Stage::Transferring;
    hooks_.doCommand(cmd::SyncRun{syncActions(items)});
    // The engine went away before it was done: the results so far are all there will be.
    if (stage_ == Stage::Transferring)
        transferCompleted();
}

// Steps 1, 3 and 5 just close. Step 2 interrupts the running comparison first. Step 4 interrupts
// without closing, and its Cancel is disabled so the stop word is written only once.
void SyncWizard::cancel(SyncStepForm* step) {
    if (step == step4_) {
        // Step 5 follows with the results so far once the engine has stopped.
        step4_->cancelButton()->setEnabled(false);
        hooks_.interrupt(StopWord::Cancel);
        return;
    }
    if (step == step2_)
        hooks_.interrupt(StopWord::Cancel);
    closeWizard();
}

void SyncWizard::closeWizard() {
    for (SyncStepForm* step : steps())
        step->hide();
    stage_ = Stage::Closed;
    window_->activateWindow();
    window_->setFocus();
}

bool SyncWizard::handle(const SessionEvent& e) {
    // Any event not in the visitor falls to the generic branch, which clears taken so the caller
    // can pass it on.
    bool taken = true;
    std::visit(Overloaded{
                   [&](const ev::SyncComparing& c) {
                       step2_->setComparing(QString::fromStdString(c.text));
                   },
                   [&](const ev::SyncCompared& c) { compareComplete(c.items); },
                   [&](const ev::SyncEntryDone& d) {
                       step4_->setResult(d.index, d.outcome, QString::fromStdString(d.text));
                   },
                   [&](const ev::SyncFilePercent& p) { step4_->setProgress(p.percent); },
                   [&](const ev::SyncDone&) {
                       // Because of this check, a transfer whose results start() has already shown
                       // is not shown a second time.
                       if (stage_ == Stage::Transferring)
                           transferCompleted();
                   },
                   [&](const auto&) { taken = false; },
               },
               e);
    return taken;
}

void SyncWizard::compareComplete(const std::vector<SyncItem>& items) {
    // A list that comes after Cancel belongs to a wizard that is closed.
    if (stage_ != Stage::Comparing)
        return;
    step3_->setItems(items);
    step3_->showAt(step2_);
    step2_->hide();
    stage_ = Stage::Verifying;
}

void SyncWizard::transferCompleted() {
    // The rows are copied into step 5 before step 4 is hidden. Step 5 therefore shows every result
    // reported so far, including those of a cancelled run.
    step5_->copyRows(step4_->listView());
    step5_->showAt(step4_);
    step4_->hide();
    stage_ = Stage::Results;
    step5_->closeButton()->setFocus();
}

} // namespace tandrel
