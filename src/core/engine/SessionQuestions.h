#pragma once
// What the engine asks its window, one struct per question, each naming the type of its
// answer. A question travels as Asked<Q>: the question and the slot its answer comes back on.
// An empty answer means nobody answered (the window went away, or no window was there): every
// asker then takes the safe choice (skip, keep, cancel).

#include "shared/EventPort.h"
#include "shared/PropertiesInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tandrel {

template <class Q> struct Asked {
    Q question;
    std::shared_ptr<AnswerSlot<typename Q::Answer>> reply;
};

// An error box; answered (true) when the user has closed it.
struct ErrorBox {
    using Answer = bool;
    std::string text;
};

struct PasswordAnswer {
    bool ok = false;
    std::string password;
};
struct PasswordQuestion {
    using Answer = PasswordAnswer;
    std::string user;
};

// The passphrase of the user's SSH key file.
struct PassphraseQuestion {
    using Answer = PasswordAnswer;
    std::string keyFile;
};

enum class HostKeyAnswer {
    TrustOnce,   // this connection only
    TrustAlways, // and append the key to known_hosts
    Cancel
};

// An SSH server's host key that no known_hosts line vouches for. No answer counts as Cancel.
struct HostKeyQuestion {
    using Answer = HostKeyAnswer;
    std::string host;
    int port = 22;
    std::string keyType;           // "ssh-ed25519", "ecdsa-sha2-nistp256", ...
    std::string sha256Fingerprint; // "SHA256:..." as ssh-keygen -l prints it
};

// The server refused one data connection mode: switch to the other one? Yes is true.
enum class ModeSwitch { ToPassive, ToActive };
struct ModeQuestion {
    using Answer = bool;
    ModeSwitch change = ModeSwitch::ToPassive;
    std::string reply; // the server's refusal
};

// The program to open an edited file's copy with: the desktop knows which program opens a
// file of that name; the window asks the user when it knows none. The answer is the program's
// argument list with the local path in place; empty when the file is not to be opened.
struct EditProgramQuestion {
    using Answer = std::vector<std::string>;
    std::string localPath;  // the copy (a placeholder of that name while the question is open)
    std::string remotePath; // for the user's question
};

// A server certificate the system does not vouch for and the user never trusted: what the
// certificate window shows. No answer counts as Cancel.
enum class CertificateChoice { TrustOnce, TrustAlways, Cancel };
struct CertificateQuestion {
    using Answer = CertificateChoice;
    std::string host;
    std::string subject, issuer;
    std::string validFrom, validUntil;
    std::string sha256;
    std::string problem; // why the system does not trust it
};

// The target exists. The answer is one of the five words "Yes", "No", "Yes to All",
// "No to All", "Resume".
struct ToverWriteQuestion {
    using Answer = std::string;
    std::string questionText;
    std::string existingSize, existingDate;
    std::string newSize, newDate;
    std::string fileName; // picks the type icon
    bool resumeAllowed = false;
};

enum class AutoresumeChoice { Yes, No, NoDontAskAgain };
struct AutoresumeQuestion {
    using Answer = AutoresumeChoice;
};

// The download needs more room than the disk has: true to go on anyway.
struct DiskSpaceQuestion {
    using Answer = bool;
    std::int64_t freeBytes = 0;
    std::int64_t neededBytes = 0;
};

// The properties window of one file (kind File), or of a folder or several items. It stays
// open while the engine adds up folders, so the engine polls the slot rather than waiting.
struct PropertiesQuestion {
    using Answer = PropertiesAnswer;
    PropertiesInfo info;
};

} // namespace tandrel
