#include "core/engine/SessionFolder.h"

#include "core/engine/Reporter.h"
#include "core/engine/TransferBatch.h"

#include <algorithm>
#include <string>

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

namespace {

// The most unsafe names one listing names in the pane; a server may send millions.
constexpr int kNamedUnsafeRows = 20;

// The listing without rows whose names are paths ("../../.ssh/authorized_keys", "/tmp/x"):
// no command of the window may take such a name for a file of this folder. Each is named in
// red; the same listing comes back when it has none.
std::shared_ptr<const Listing> withoutUnsafeNames(std::shared_ptr<const Listing> listing,
                                                  Reporter& report) {
    if (!listing)
        return listing;
    const auto& rows = listing->rows();
    if (std::none_of(rows.begin(), rows.end(),
                     [](const ListingRow& r) { return unsafeLocalName(r.name); }))
        return listing;
    Listing safe;
    safe.reserve(rows.size());
    int unsafe = 0;
    for (const ListingRow& row : rows) {
        if (!unsafeLocalName(row.name)) {
            safe.add(row, LineTrace::Off);
        } else if (++unsafe <= kNamedUnsafeRows) {
            report.message("Skipping unsafe name: " + row.name, PaneColor::Red);
        }
    }
    if (unsafe > kNamedUnsafeRows)
        report.message("Skipped " + std::to_string(unsafe - kNamedUnsafeRows) +
                           " more unsafe names.",
                       PaneColor::Red);
    return std::make_shared<const Listing>(std::move(safe));
}

} // namespace

void SessionFolder::publish(std::shared_ptr<const Listing> listing, Reporter& report) {
    listing = withoutUnsafeNames(std::move(listing), report);
    {
        std::lock_guard guard(lock_);
        listing_ = listing;
    }
    report.post(ev::ListChanged{std::move(listing)});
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
        report.post(ev::FolderChanged{});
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
