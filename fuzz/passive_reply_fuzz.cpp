// The PASV and EPSV reply parsers on arbitrary lines: no crash, and what they accept is an
// address they could have been given.

#include "core/engine/PassiveReply.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    if (const auto pasv = tandrel::parsePasvReply(line)) {
        int dots = 0;
        for (char c : pasv->host) {
            if (c == '.')
                ++dots;
            else if (c < '0' || c > '9')
                std::abort();
        }
        if (dots != 3 || pasv->host.size() > 15)
            std::abort();
    }
    if (const auto port = tandrel::parseEpsvReply(line)) {
        if (*port == 0)
            std::abort();
    }
    return 0;
}
