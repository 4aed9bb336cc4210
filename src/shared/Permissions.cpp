#include "shared/Permissions.h"

#include "shared/Text.h"

namespace tandrel {

namespace {

// Position as in "drwxr-xr-x": 1 is the type letter, 2..10 the nine permission letters.
bool letterAt(std::string_view perms, std::size_t position, char letter) {
    return perms.size() >= position && asciiLower(perms[position - 1]) == letter;
}

} // namespace

bool isDirectoryEntry(std::string_view perms) {
    return letterAt(perms, 1, 'd');
}

bool isLinkEntry(std::string_view perms) {
    return letterAt(perms, 1, 'l');
}

bool hasOwnerReadWrite(std::string_view perms) {
    perms = trimBlanks(perms);
    return perms.size() > 2 && letterAt(perms, 2, 'r') && letterAt(perms, 3, 'w');
}

PermissionFlags permissionFlags(std::string_view perms) {
    static constexpr char kLetters[] = "rwxrwxrwx";
    PermissionFlags flags{};
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = letterAt(perms, i + 2, kLetters[i]);
    return flags;
}

// Decimal weights rather than octal ones: the text reads like the octal mode without its
// leading zeros ("644", "44", "0"), which is what SITE CHMOD takes.
std::string flagsToOctal(const PermissionFlags& flags) {
    static constexpr int kValues[] = {400, 200, 100, 40, 20, 10, 4, 2, 1};
    int mode = 0;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            mode += kValues[i];
    return std::to_string(mode);
}

std::string permissionsToOctal(std::string_view perms) {
    return flagsToOctal(permissionFlags(perms));
}

} // namespace tandrel
