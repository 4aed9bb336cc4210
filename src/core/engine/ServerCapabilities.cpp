/*
 * Turns a FEAT reply into the flags that operations use to choose their commands, and writes those
 * flags back as one short line for the trace. parseFeatures fills a fresh ServerCapabilities.
 * describe reads it back and relies on featAnswered to tell a server without FEAT from one that
 * listed nothing it knows.
 */
#include "core/engine/ServerCapabilities.h"

#include "core/engine/Reply.h"
#include "shared/Text.h"

namespace tandrel {

ServerCapabilities parseFeatures(const Reply& reply) {
    ServerCapabilities caps;
    // Any other code returns the defaults with featAnswered false, so describe then gives "no
    // FEAT".
    if (!reply.is(211))
        return caps;
    caps.featAnswered = true;
    // The first and the last line carry the code; the features are the lines between.
    for (std::size_t i = 1; i + 1 < reply.lines.size(); ++i) {
        const std::string line = trimmedText(reply.lines[i]);
        if (line.empty())
            continue;
        caps.features.push_back(line);
        // The name is the text up to the first space. "AUTH TLS" gives AUTH and TLS, while "UTF8",
        // having no space, is all name with empty params.
        const std::size_t blank = line.find(' ');
        const std::string name = toUpperAscii(line.substr(0, blank));
        const std::string params =
            blank == std::string::npos ? std::string() : toUpperAscii(line.substr(blank + 1));
        if (name == "MLST") {
            caps.mlsd = true;
            // The facts keep the server's case; only params is upper-cased, and only for matching.
            caps.mlstFacts = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        } else if (name == "UTF8") {
            caps.utf8 = true;
        } else if (name == "EPSV") {
            caps.epsv = true;
        } else if (name == "EPRT") {
            caps.eprt = true;
        } else if (name == "REST") {
            caps.restStream = params.find("STREAM") != std::string::npos;
        } else if (name == "SIZE") {
            caps.size = true;
        } else if (name == "MDTM") {
            caps.mdtm = true;
        } else if (name == "AUTH") {
            caps.authTls = params.find("TLS") != std::string::npos;
        } else if (name == "PBSZ") {
            caps.pbsz = true;
        } else if (name == "PROT") {
            caps.prot = true;
        }
    }
    return caps;
}

std::string ServerCapabilities::describe() const {
    if (!featAnswered)
        return "no FEAT";
    std::string out;
    // Joins the names with single spaces, so a reply with only mlsd and size set gives "MLSD
    // SIZE".
    auto add = [&](bool on, const char* name) {
        if (on)
            out += out.empty() ? name : std::string(" ") + name;
    };
    add(mlsd, "MLSD");
    add(utf8, "UTF8");
    add(epsv, "EPSV");
    add(eprt, "EPRT");
    add(restStream, "REST-STREAM");
    add(size, "SIZE");
    add(mdtm, "MDTM");
    add(authTls, "AUTH-TLS");
    add(pbsz, "PBSZ");
    add(prot, "PROT");
    return out.empty() ? "none known" : out;
}

} // namespace tandrel
