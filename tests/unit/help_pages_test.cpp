// The help pages as shipped: every topic a program can ask for has its page, no page links to
// something that is not installed with it, and the pages speak of this system only.
#include "qtplatform/shell/HelpTopics.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;
using tandrel::help::kPages;

namespace {

const fs::path kHelpDir = fs::path(TANDREL_SOURCE_DIR) / "resources" / "help";

std::vector<fs::path> htmlPages() {
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(kHelpDir))
        if (entry.path().extension() == ".html")
            pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    return pages;
}

bool hasId(const std::string& html, std::string_view id) {
    return html.find("id=\"" + std::string(id) + "\"") != std::string::npos;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

TEST(HelpPages, EveryTopicHasItsPageAndAnchor) {
    std::set<std::string_view> topics;
    for (const auto& page : kPages) {
        EXPECT_TRUE(topics.insert(page.topic).second) << "topic twice: " << page.topic;
        const fs::path file = kHelpDir / page.file;
        ASSERT_TRUE(fs::is_regular_file(file)) << page.topic << " -> " << file;
        if (!page.anchor.empty()) {
            EXPECT_TRUE(hasId(testsupport::readFile(file), page.anchor))
                << file << " has no id " << page.anchor;
        }
    }
    EXPECT_EQ(tandrel::help::pageFor(tandrel::help::kIntroduction).file, "index.html");
    EXPECT_EQ(tandrel::help::pageFor("NoSuchTopic").file, "index.html");
}

// Also: every page lists all the others, so no page is a dead end or out of reach.
TEST(HelpPages, EveryLinkAndStylesheetResolves) {
    const std::vector<fs::path> pages = htmlPages();
    ASSERT_GE(pages.size(), kPages.size());
    const std::regex reference(R"re((?:href|src)="([^"]*)")re");
    for (const fs::path& page : pages) {
        const std::string html = testsupport::readFile(page);
        EXPECT_NE(html.find("rel=\"stylesheet\""), std::string::npos) << page;
        std::set<std::string> linked;
        for (std::sregex_iterator it(html.begin(), html.end(), reference), end; it != end; ++it) {
            const std::string target = (*it)[1];
            // Nothing outside the folder: the pages must work offline and once installed.
            ASSERT_EQ(target.find(':'), std::string::npos) << page << " links out: " << target;
            const auto hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path resolved = file.empty() ? page : kHelpDir / file;
            linked.insert(resolved.filename().string());
            ASSERT_TRUE(fs::is_regular_file(resolved)) << page << " -> " << target;
            if (hash != std::string::npos) {
                EXPECT_TRUE(hasId(testsupport::readFile(resolved), target.substr(hash + 1)))
                    << page << " -> " << target;
            }
        }
        for (const fs::path& other : pages)
            EXPECT_TRUE(linked.count(other.filename().string()))
                << page << " does not list " << other.filename();
    }
}

TEST(HelpPages, SpeakOfThisSystemOnly) {
    for (const auto& entry : fs::directory_iterator(kHelpDir)) {
        const std::string text = testsupport::readFile(entry.path());
        const std::string folded = lower(text);
        for (const char* word : {"registry", ".exe", "<script"})
            EXPECT_EQ(folded.find(word), std::string::npos) << entry.path() << ": " << word;
        // The other system's name, not the plural of "window".
        EXPECT_EQ(text.find("Windows"), std::string::npos) << entry.path();
    }
}
