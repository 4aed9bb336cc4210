#pragma once
// What the server says it supports in its FEAT reply (RFC 2389 and the extensions that use
// it). Read once after login; operations choose their commands from it.

#include <string>
#include <vector>

namespace tandrel {

struct Reply;

struct ServerCapabilities {
    bool featAnswered = false; // false: the server has no FEAT, nothing below is known
    bool mlsd = false;         // MLST in FEAT means MLSD as well
    std::string mlstFacts;     // "type*;size*;modify*;..." as listed
    bool utf8 = false;
    bool epsv = false;
    bool eprt = false;
    bool restStream = false;
    bool size = false;
    bool mdtm = false;
    bool authTls = false;
    bool pbsz = false;
    bool prot = false;
    std::vector<std::string> features; // every feature line, trimmed, as sent

    // One line per feature for the trace.
    std::string describe() const;
};

// Reads a FEAT reply; a reply that is not 211 leaves everything false.
ServerCapabilities parseFeatures(const Reply& reply);

} // namespace tandrel
