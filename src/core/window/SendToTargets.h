#pragma once
// The Send To targets: the entries of the suite's own Send To folder. A desktop file of a
// program sends files to that program; a desktop link to a folder (or a symbolic link to one,
// or a folder itself) downloads there; any other file stands for a built-in target by its
// extension (".MAPIMail" mail, ".mydocs" the documents folder, ".DeskLink" a desktop link).

#include <QIcon>
#include <QString>
#include <string>
#include <vector>

namespace tandrel {

struct SendToTarget {
    enum class Kind { BuiltIn, Program, Folder };
    QString caption;
    QIcon icon;
    Kind kind = Kind::BuiltIn;
    // BuiltIn: the extension (".MAPIMail"); Program: "program|parameters" with "%1" for the
    // file, as the edit command takes it; Folder: the local folder, ending in "/".
    std::string target;
};

// The folder's entries in name order; nothing when it is missing. Each entry taken or
// skipped is traced.
std::vector<SendToTarget> loadSendToTargets(const std::string& folder);

// A desktop file's Exec arguments as "program|parameters": "%f", "%F", "%u", "%U" become
// "%1", "%%" a percent sign, other codes go; "%1" is added when no code names the file.
std::string programTarget(const QStringList& exec);

inline const char* kMailTarget = ".MAPIMail";
inline const char* kDocumentsTarget = ".mydocs";
inline const char* kDeskLinkTarget = ".DeskLink";

} // namespace tandrel
