/*
 * Sends CWD and CDUP on the control connection and reads the folder out of a PWD reply, with
 * backslashes turned into slashes.
 */
#include "core/engine/ops/ChangeDir.h"

namespace tandrel {

namespace {

std::string forwardSlashes(std::string path) {
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace

bool changeDirectory(FtpContext& ctx, const std::string& path) {
    const Reply r = ctx.exchange("CWD " + forwardSlashes(path));
    const std::string code = r.first().substr(0, 3);
    return !r.empty() && code != "550" && code != "501";
}

void changeToParent(FtpContext& ctx) {
    ctx.exchange("CDUP", "CDUP ");
}

std::string pathFromPwdReply(const Reply& r) {
    const std::string& line = r.first();
    std::string path;
    if (line.size() > 5) {
        // In 257 "/pub" the quote sits at index 4, so the path starts at 5 and runs to the closing
        // quote: "/pub" becomes "/pub/".
        const std::size_t end = line.find('"', 5);
        path = line.substr(5, end == std::string::npos ? std::string::npos : end - 5);
    }
    if (path.empty() || path.back() != '/')
        path += '/';
    return forwardSlashes(path);
}

} // namespace tandrel
