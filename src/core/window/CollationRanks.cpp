#include "core/window/CollationRanks.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <numeric>
#include <optional>

namespace tandrel {

namespace {

// A collation key costs well over 100 bytes, so keys are made for one chunk of texts at a time;
// the sorted chunks are then merged, with a key alive only for the head of each chunk. Every
// text's key is made twice, which costs far less than comparing texts without keys.
constexpr std::size_t kChunk = 8192;

struct Run {
    std::size_t at, end; // the part of `sorted` still to merge
};

} // namespace

std::vector<int> collationRanks(const std::vector<std::string_view>& texts) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    auto keyOf = [&](int text) {
        const std::string_view s = texts[static_cast<std::size_t>(text)];
        return collator.sortKey(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
    };

    std::vector<int> sorted(texts.size());
    std::iota(sorted.begin(), sorted.end(), 0);
    std::vector<Run> runs;
    for (std::size_t begin = 0; begin < texts.size(); begin += kChunk) {
        const std::size_t end = std::min(texts.size(), begin + kChunk);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(end - begin);
        for (std::size_t t = begin; t < end; ++t)
            keys.push_back(keyOf(static_cast<int>(t)));
        auto key = [&](int text) -> const QCollatorSortKey& {
            return keys[static_cast<std::size_t>(text) - begin];
        };
        std::sort(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                  sorted.begin() + static_cast<std::ptrdiff_t>(end),
                  [&](int a, int b) { return key(a).compare(key(b)) < 0; });
        runs.push_back({begin, end});
    }

    struct Head {
        QCollatorSortKey key;
        std::size_t run;
    };
    std::vector<Head> heads;
    heads.reserve(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r)
        heads.push_back({keyOf(sorted[runs[r].at]), r});
    // A heap whose top is the head that collates first.
    auto later = [](const Head& a, const Head& b) { return a.key.compare(b.key) > 0; };
    std::make_heap(heads.begin(), heads.end(), later);

    std::vector<int> ranks(texts.size(), 0);
    std::optional<QCollatorSortKey> previous;
    int rank = -1;
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), later);
        Head& head = heads.back();
        Run& run = runs[head.run];
        if (!previous || previous->compare(head.key) != 0)
            ++rank;
        ranks[static_cast<std::size_t>(sorted[run.at])] = rank;
        previous = head.key;
        if (++run.at < run.end) {
            head.key = keyOf(sorted[run.at]);
            std::push_heap(heads.begin(), heads.end(), later);
        } else {
            heads.pop_back();
        }
    }
    return ranks;
}

} // namespace tandrel
