#pragma once
// Every program of the suite carries the text "TANDREL-FILEVERSION:a.b.c.d" (linked in by the
// build), so the version of an installed binary can be read without running it.

#include <string>

namespace platform {

// "a.b.c.d" of the first well-formed stamp in `file`; "" when there is none or the file
// cannot be read.
std::string readStamp(const std::string& file);

} // namespace platform
