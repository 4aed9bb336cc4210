#pragma once
// What the desktop knows about files: type descriptions, default programs, user folders.

#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// The desktop's description of the type (".txt" -> "Plain text document"), or the extension
// in capitals followed by " File" ("ZQX File") when the type is unknown.
std::string getFileTypeDescription(std::string_view ext);

// The program that opens `name`: an executable file is its own program; otherwise the file
// name of the default application's program ("Unknown application" when none).
std::string getAssociatedProgram(const std::string& name);

// Where the default-application lookup looks. fromEnvironment() follows the XDG rules.
struct MimeAppsSearch {
    std::vector<std::string> listFiles;       // mimeapps.list files, most important first
    std::vector<std::string> applicationDirs; // folders holding .desktop files
    static MimeAppsSearch fromEnvironment();
};

// The desktop file of the first MIME type in `mimeTypes` (most specific first) that has an
// installed default or associated application; "" when none has.
std::string findDefaultApplication(const std::vector<std::string>& mimeTypes,
                                   const MimeAppsSearch& search);
// The file name of the program a desktop file runs, else its Name; "" when it has neither.
std::string desktopEntryProgram(const std::string& desktopFile);

// User folders, without a trailing "/". The templates folder is "" when the user has none.
std::string getDocumentsPath();
std::string getTemplatesPath();
// The suite's own folder of Send To targets (desktop files and links). Not created here.
std::string getSendToPath();

} // namespace tandrel
