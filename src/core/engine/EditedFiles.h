#pragma once
// Remote files open in a local program: each has a private copy in a folder of its own under
// the session's temporary folder, the program that was started for it, and the copy's last
// known modification date. The session uploads the copy whenever that date changes.
//
// A program that ends within a few seconds of its start has most likely handed the file to an
// instance that was already running (single-instance editors do that); its copy stays watched
// until the session ends, so later saves are not lost.
//
// A copy whose changes could not be uploaded (the server refused them, the folder was gone, the
// session was disconnected) is never deleted: its row stays, also after its program has ended,
// until an upload goes through or the user deletes the copy, and it is left on disk when the
// session ends.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tandrel {

struct EditedFile {
    std::string localName;
    std::string localFolder; // ends in "/"
    std::string remoteName;
    std::string remoteFolder; // ends in "/"
    pid_t pid = -1;
    // The copy's date as the server has it: taken when the download finished (a save made
    // before the first look is a change too), then after every upload.
    std::string date;
    std::string failedDate;     // the copy's date when its upload last failed; empty when none
    int failedTries = 0;        // failed uploads of that same date
    std::int64_t retryAtMs = 0; // that date is tried again from then on (0: at once)
    std::int64_t startedMs = 0;
    bool exited = false;     // its program has ended (and was reaped)
    bool handedOver = false; // it ended at once; the copy is watched until the session ends
    bool kept = false; // its program has ended with changes not uploaded; the copy waits for them

    std::string localPath() const { return localFolder + localName; }
};

// What a look at a copy came to.
enum class EditUpload {
    Unchanged, // the server has what the copy holds
    Uploaded,  // a change went over now
    Waiting,   // a change is not on the server yet (failed, not connected, unreadable copy)
};

class EditedFiles {
public:
    static constexpr std::int64_t kHandOverMs = 3000;
    // A failed upload of an unchanged copy is tried again after this, doubled for every further
    // failure up to kLongestRetryMs; a new save, a new login and the session's end try at once.
    static constexpr std::int64_t kRetryMs = 30000;
    static constexpr std::int64_t kLongestRetryMs = 240000;

    // `sessionFolder` (ending in "/") is made on first use, owner-only.
    explicit EditedFiles(std::string sessionFolder) : sessionFolder_(std::move(sessionFolder)) {}

    const std::string& sessionFolder() const { return sessionFolder_; }
    // A new, empty folder for one copy: the first number whose folder does not exist, so a
    // copy still open is never written over. Empty when it cannot be made.
    std::string newCopyFolder();

    void add(EditedFile file) { rows_.push_back(std::move(file)); }
    std::vector<EditedFile>& rows() { return rows_; }
    bool empty() const { return rows_.empty(); }
    // Whether any copy is still watched because its program runs or its last look is due (not
    // merely handed over, nor kept for an upload that failed): closing waits for these.
    bool anyProgramRunning() const;
    // After a failed upload of the copy at `date`: when to try that date again.
    static void noteFailure(EditedFile& file, const std::string& date, std::int64_t nowMs);

    // Removes a copy and its folder.
    static void removeCopy(const EditedFile& file);
    // Removes the session's folder with everything left in it.
    void removeSessionFolder();

private:
    std::string sessionFolder_;
    std::vector<EditedFile> rows_;
};

// The copy's modification time as text; "---" when the file cannot be read.
std::string localFileDate(const std::string& path);

// The program's arguments for a program given with the command: `program`, then `parameters`
// split at blanks with every "%1" replaced by the file, or only the file when there is no
// parameter template.
std::vector<std::string> programArguments(const std::string& program, const std::string& parameters,
                                          const std::string& file);

} // namespace tandrel
