#include "core/engine/SessionFolder.h"

#include "core/engine/Reporter.h"

namespace tandrel {

std::string SessionFolder::path() const {
    std::lock_guard guard(lock_);
    return path_;
}

void SessionFolder::setPath(std::string path) {
    std::lock_guard guard(lock_);
    path_ = std::move(path);
}

std::shared_ptr<const Listing> SessionFolder::published() const {
    std::lock_guard guard(lock_);
    return listing_ ? listing_ : std::make_shared<const Listing>();
}

void SessionFolder::publish(std::shared_ptr<const Listing> listing, Reporter& report) {
    {
        std::lock_guard guard(lock_);
        listing_ = listing;
    }
    report.post({MsgListChange, 0, 0, std::move(listing), nullptr});
}

void SessionFolder::forget() {
    std::lock_guard guard(lock_);
    listing_ = std::make_shared<const Listing>();
}

void SessionFolder::loadKnown(const std::string& host) {
    auto known = std::make_unique<KnownPaths>(host);
    known->loadFromReg();
    std::lock_guard guard(lock_);
    known_ = std::move(known);
}

void SessionFolder::remember(const std::string& path, Reporter& report, bool announce) {
    {
        std::lock_guard guard(lock_);
        if (known_)
            known_->remember(path, true);
    }
    if (announce)
        report.post({MsgThreadChangedDir, 0, 0, {}, nullptr});
}

void SessionFolder::forgetKnown(const std::string& folder) {
    std::lock_guard guard(lock_);
    if (known_)
        known_->forget(folder);
}

std::vector<std::string> SessionFolder::known() const {
    std::lock_guard guard(lock_);
    return known_ ? known_->list() : std::vector<std::string>{};
}

} // namespace tandrel
