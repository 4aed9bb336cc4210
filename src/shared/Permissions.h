#pragma once
// Tests on a listing's permission column ("drwxr-xr-x"). Letters count in either case, and a
// text too short for a position simply lacks that permission.

#include <array>
#include <string>
#include <string_view>

namespace tandrel {

bool isDirectoryEntry(std::string_view perms);
bool isLinkEntry(std::string_view perms);
// Blanks trimmed, longer than 2 characters, "r" and "w" at positions 2 and 3.
bool hasOwnerReadWrite(std::string_view perms);

bool ownerCanRead(std::string_view perms);
bool ownerCanWrite(std::string_view perms);
bool ownerCanExecute(std::string_view perms);
bool groupCanRead(std::string_view perms);
bool groupCanWrite(std::string_view perms);
bool groupCanExecute(std::string_view perms);
bool othersCanRead(std::string_view perms);
bool othersCanWrite(std::string_view perms);
bool othersCanExecute(std::string_view perms);

// The mode for SITE CHMOD: "-rwxr-xr-x" gives "755". Special letters (s, t) add nothing.
std::string permissionsToOctal(std::string_view perms);

// The nine permissions as the properties windows' check boxes hold them: owner read, write,
// exec, then the same for the group and for everybody else.
using PermissionFlags = std::array<bool, 9>;
PermissionFlags permissionFlags(std::string_view perms);
// The same digits as permissionsToOctal, from the boxes: {r,w,-, r,-,-, r,-,-} gives "644".
std::string flagsToOctal(const PermissionFlags& flags);

} // namespace tandrel
