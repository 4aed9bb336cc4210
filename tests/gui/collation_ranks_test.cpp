// Ranks in locale order for many texts, as the file list sorts by them: the texts are ranked a
// chunk at a time and merged, so equal texts far apart must still share a rank.
#include "core/window/CollationRanks.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

using namespace tandrel;

TEST(CollationRanks, FollowTheLocaleAcrossManyTextsAndShareRanksForEqualOnes) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const char* const stems[] = {"file", "File", "FILE", "f\xC3\xA9le", "file_", "file name ", ""};
    std::vector<std::string> owned;
    for (int i = 0; i < 40000; ++i)
        owned.push_back(stems[i % std::size(stems)] + std::to_string((i * 7919) % 3000));
    std::vector<std::string_view> texts(owned.begin(), owned.end());

    const std::vector<int> ranks = collationRanks(texts);
    ASSERT_EQ(ranks.size(), texts.size());
    std::vector<std::size_t> byRank(texts.size());
    std::iota(byRank.begin(), byRank.end(), 0);
    std::stable_sort(byRank.begin(), byRank.end(),
                     [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });

    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    EXPECT_EQ(ranks[byRank.front()], 0);
    for (std::size_t i = 1; i < byRank.size(); ++i) {
        const std::size_t a = byRank[i - 1], b = byRank[i];
        const int order =
            collator.compare(QString::fromStdString(owned[a]), QString::fromStdString(owned[b]));
        ASSERT_LE(order, 0) << owned[a] << " / " << owned[b];
        // Dense ranks: the next text collating later gets the next rank.
        ASSERT_EQ(ranks[b] - ranks[a], order == 0 ? 0 : 1) << owned[a] << " / " << owned[b];
    }
    EXPECT_TRUE(collationRanks({}).empty());
}
