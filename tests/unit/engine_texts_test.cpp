// Texts the engine computes for the windows, and what it reads out of a FEAT reply.
#include "core/engine/Reply.h"
#include "core/engine/ServerCapabilities.h"
#include "core/engine/TransferProgress.h"

#include <gtest/gtest.h>

using namespace tandrel;

TEST(TransferTexts, EstimatingAndShortenedPaths) {
    struct Case {
        std::string folder, estimating;
    } estimating[] = {
        {"/pub/", "Estimating size of /pub/"},
        {"/123456789012345678901234", "Estimating size of /123456789012345678901234"},
        {"/a/1234567890123456789012345", "Estimating size of ../1234567890123456789012345"},
        {"/pub/releases/debian/iso/12.5/", "Estimating size of ../releases/debian/iso/12.5/"},
    };
    for (const auto& c : estimating)
        EXPECT_EQ(estimatingText(c.folder, "../"), c.estimating) << c.folder;

    const std::string longPath = "/home/someone/a/rather/deep/folder/of/downloads/file.bin";
    EXPECT_EQ(shortenTransferPath("/short/file.bin", "..../..."), "/short/file.bin");
    EXPECT_EQ(shortenTransferPath(longPath, "..../..."),
              "/home/some..../...er/deep/folder/of/downloads/file.bin");
}

TEST(ServerFeatures, FromAFeatReply) {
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
    EXPECT_EQ(caps.describe(), "MLSD UTF8 EPSV REST-STREAM SIZE MDTM AUTH-TLS PBSZ PROT");

    // Lower case and a REST without STREAM; a server without FEAT knows nothing.
    const ServerCapabilities odd = parseFeatures({211, {"211-x", "rest", "auth ssl", "211 y"}});
    EXPECT_FALSE(odd.restStream);
    EXPECT_FALSE(odd.authTls);
    const ServerCapabilities none = parseFeatures({502, {"502 No."}});
    EXPECT_FALSE(none.featAnswered);
    EXPECT_EQ(none.describe(), "no FEAT");
}
