/*
 * Forwards each call of the window's handle to one SessionEngine, either one it made and owns or
 * one lent to it. Commands go through the engine's command slot, and stop words interrupt it.
 * Cancel and quit only set engine flags. The queries read engine state, or its transfer pool,
 * which may not exist yet.
 */
#include "core/engine/SessionControl.h"

#include "core/engine/SessionEngine.h"

namespace tandrel {

// owned_ is declared before engine_, so it is built first and engine_ points at the engine it
// owns.
SessionControl::SessionControl(SessionPort& window, HostRecord& host)
    : owned_(std::make_unique<SessionEngine>(window, host)), engine_(owned_.get()) {}

// owned_ stays empty, so destroying this handle leaves the lent engine alive.
SessionControl::SessionControl(SessionEngine& engine) : engine_(&engine) {}

// Defaulted here, where SessionEngine is a complete type, because unique_ptr's deleter needs the
// full type.
SessionControl::~SessionControl() = default;

void SessionControl::setOnIdle(std::function<void()> wake) {
    engine_->command.setOnIdle(std::move(wake));
}

void SessionControl::start() {
    engine_->start();
}

void SessionControl::join() {
    engine_->join();
}

bool SessionControl::send(SessionCommand command) {
    return engine_->command.place(std::move(command));
}

void SessionControl::stop(StopWord word) {
    engine_->command.interrupt(word);
}

void SessionControl::cancel() {
    // Unlike stop, this writes nothing into the command slot; it only sets a flag on the engine.
    engine_->cancelRequested = true;
}

void SessionControl::quit() {
    engine_->quitRequested = true;
}

bool SessionControl::quitting() const {
    return engine_->quitRequested;
}

bool SessionControl::idle() const {
    return engine_->command.isIdle();
}

bool SessionControl::busy() const {
    return engine_->busy();
}

bool SessionControl::ended() const {
    return engine_->ended;
}

bool SessionControl::connected() const {
    return engine_->connected;
}

bool SessionControl::editing() const {
    return engine_->editPollActive;
}

std::string SessionControl::running() const {
    return engine_->command.running();
}

std::string SessionControl::currentPath() const {
    return engine_->currentPath();
}

std::string SessionControl::capabilitiesText() const {
    return engine_->capabilitiesText();
}

std::string SessionControl::tlsDescription() const {
    return engine_->tlsDescription();
}

std::vector<std::string> SessionControl::knownRemotePaths() const {
    return engine_->knownRemotePaths();
}

std::shared_ptr<const Listing> SessionControl::listing() const {
    return engine_->listing();
}

HiddenItems SessionControl::hiddenItems() const {
    return engine_->hiddenItems();
}

void SessionControl::setHiddenItems(HiddenItems items) {
    engine_->setHiddenItems(std::move(items));
}

void SessionControl::setSearchCriteria(SearchCriteria criteria) {
    engine_->setSearchCriteria(std::move(criteria));
}

std::shared_ptr<TransferPool> SessionControl::transferPool() const {
    return engine_->transferPool();
}

void SessionControl::cancelPooled(std::optional<CancelSelection> only) {
    // The pool is fetched once, so the null test and the call act on the same object. With no pool
    // there is nothing to cancel.
    const auto pool = engine_->transferPool();
    if (!pool)
        return;
    if (only)
        pool->cancelSelected(std::move(*only));
    else
        pool->cancelAll();
}

std::string SessionControl::pooledHost() const {
    const auto pool = engine_->transferPool();
    return pool ? pool->host() : std::string();
}

void SessionControl::releasePool() {
    if (const auto pool = engine_->transferPool())
        pool->terminateAndWait(0);
}

FxpLink& SessionControl::fxp() {
    return engine_->fxp;
}

} // namespace tandrel
