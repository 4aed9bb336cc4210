#pragma once
// The error report: the user's description and the session's trace, saved together as one
// zip archive ("description.txt", "debug.log") that the user can send on.

#include <string>
#include <vector>

namespace tandrel {

// The trace as the report carries it: any word following a PASS command is masked, and every
// occurrence of a secret (the session's password, plain and as stored) becomes "*******".
std::vector<std::string> reportTraceLines(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& secrets);

// Writes the two files into a private folder under the work root, packs them into `archive`
// and removes the folder again, whatever happened. "" on success, else what went wrong.
std::string writeErrorReport(const std::string& archive, const std::string& description,
                             const std::vector<std::string>& traceLines);

} // namespace tandrel
