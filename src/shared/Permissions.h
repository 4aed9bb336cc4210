#pragma once
// Tests on a listing's permission column ("drwxr-xr-x"). Letters count in either case, and a
// text too short for a position simply lacks that permission.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tandrel {

bool isDirectoryEntry(std::string_view perms);
bool isLinkEntry(std::string_view perms);
// Blanks trimmed, longer than 2 characters, "r" and "w" at positions 2 and 3.
bool hasOwnerReadWrite(std::string_view perms);

// The mode for SITE CHMOD: "-rwxr-xr-x" gives "755". Special letters (s, t) add nothing.
std::string permissionsToOctal(std::string_view perms);

// The nine permissions as the properties windows' check boxes hold them: owner read, write,
// exec, then the same for the group and for everybody else.
using PermissionFlags = std::array<bool, 9>;
PermissionFlags permissionFlags(std::string_view perms);
// The same digits as permissionsToOctal, from the boxes: {r,w,-, r,-,-, r,-,-} gives "644".
std::string flagsToOctal(const PermissionFlags& flags);

// One of the nine permissions, by its place in PermissionFlags.
template <std::size_t Place> bool permits(std::string_view perms) {
    return permissionFlags(perms)[Place];
}
inline constexpr auto ownerCanRead = &permits<0>;
inline constexpr auto ownerCanWrite = &permits<1>;
inline constexpr auto ownerCanExecute = &permits<2>;
inline constexpr auto groupCanRead = &permits<3>;
inline constexpr auto groupCanWrite = &permits<4>;
inline constexpr auto groupCanExecute = &permits<5>;
inline constexpr auto othersCanRead = &permits<6>;
inline constexpr auto othersCanWrite = &permits<7>;
inline constexpr auto othersCanExecute = &permits<8>;

} // namespace tandrel
