#pragma once
// Names and paths. Remote paths use "/"; local paths on this system use "/" too, so the
// routines that once told local from remote paths by their separator now share one rule.

#include <string>
#include <string_view>

namespace tandrel {

// The part after the last "/" or ":" (a DOS-style server may answer with "C:name").
std::string extractRemoteFileName(std::string_view path);
// Up to and including the last "/" or ":"; a "\" counts as, and comes out as, "/".
std::string extractRemoteFilePath(std::string_view path);

// The last component, trailing "/" ignored: "/pub/linux/" -> "linux"; "" and "///" -> "".
std::string getLastPathPart(std::string_view path);
// Text before the last "." anywhere in it (also in a folder part); unchanged without ".".
std::string removeExtension(std::string_view name);

// True when the text, blanks trimmed, is not empty and does not end with the local folder
// separator "/". The old name is kept because every caller knows the routine by it.
bool lacksTrailingBackslash(std::string_view text);
// Appends `c` unless the text already ends with it; "" becomes the character alone.
std::string ensureTrailingChar(std::string_view text, char c);
// Drops every trailing `c`.
std::string stripTrailingChar(std::string_view text, char c);

} // namespace tandrel
