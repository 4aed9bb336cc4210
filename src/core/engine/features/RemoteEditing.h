#pragma once
// Remote files open in local programs: a download into a folder of its own, the program
// started on it, and a watch that uploads every save into the folder the file came from.

#include "core/engine/EditedFiles.h"
#include "core/engine/SessionCommand.h"
#include "core/engine/features/SessionParts.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tandrel {

class RemoteEditing {
public:
    // `pollActive` is the session's flag the window reads: true while a copy is watched.
    RemoteEditing(SessionParts& parts, std::atomic<bool>& pollActive);
    ~RemoteEditing();
    RemoteEditing(const RemoteEditing&) = delete;
    RemoteEditing& operator=(const RemoteEditing&) = delete;

    void open(const cmd::Edit& c);
    // One look at every copy: changed ones go up, ended programs end their rows.
    void poll();
    // True when the engine should place the next look.
    bool pollDue(std::int64_t now) const;
    // Programs that ended since the last turn of the engine's loop.
    void noticeHandOvers();
    void started();
    void afterReconnect();
    // After a login: changes that wait for the server are tried at the next look.
    void retryNow();
    // The session ends: the last changes go up and the copies go.
    void finish();

private:
    void openForEditing(const cmd::Edit& c);
    EditUpload uploadChanges(EditedFile& file);
    void closeEditedFile(std::size_t row);
    void readPollInterval();
    EditedFiles& edits();

    SessionParts& s_;
    std::atomic<bool>& pollActive_;
    std::unique_ptr<EditedFiles> list_; // made at the first opening
    std::int64_t lastPollTick_ = 0;
    std::int64_t pollIntervalMs_ = 1000;
};

} // namespace tandrel
