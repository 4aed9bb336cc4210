// What the engine reads out of a FEAT reply.
#include "core/engine/Reply.h"
#include "core/engine/ServerCapabilities.h"

#include <gtest/gtest.h>

using namespace tandrel;

TEST(ServerFeatures, FromAFeatReply) {
    // Nine feature lines sit between the first and last line of the reply; "MLST" is expected to
    // set the mlsd flag and keep its fact list.
    Reply feat{211,
               {"211-Features:", "MDTM", "MLST type*;size*;modify*;", "REST STREAM", "SIZE", "UTF8",
                "EPSV", "AUTH TLS", "PBSZ", "PROT", "211 End"}};
    const ServerCapabilities caps = parseFeatures(feat);
    EXPECT_TRUE(caps.featAnswered);
    EXPECT_TRUE(caps.mdtm && caps.mlsd && caps.restStream && caps.size && caps.utf8 && caps.epsv &&
                caps.authTls && caps.pbsz && caps.prot);
    EXPECT_FALSE(caps.eprt);
    EXPECT_EQ(caps.mlstFacts, "type*;size*;modify*;");
    EXPECT_EQ(caps.features.size(), 9u);
    // describe lists the flags in a fixed order of its own, not in the order the reply gave them.
    EXPECT_EQ(caps.describe(), "MLSD UTF8 EPSV REST-STREAM SIZE MDTM AUTH-TLS PBSZ PROT");

    // Lower case and a REST without STREAM; a server without FEAT knows nothing.
    const ServerCapabilities odd = parseFeatures({211, {"211-x", "rest", "auth ssl", "211 y"}});
    // A bare "rest" must not count as REST STREAM, and "auth ssl" must not count as AUTH TLS.
    EXPECT_FALSE(odd.restStream);
    EXPECT_FALSE(odd.authTls);
    // A refusal (502) leaves featAnswered false and every feature unset.
    const ServerCapabilities none = parseFeatures({502, {"502 No."}});
    EXPECT_FALSE(none.featAnswered);
    EXPECT_EQ(none.describe(), "no FEAT");
}
