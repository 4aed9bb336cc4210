#include "core/window/ListSort.h"

#include "core/window/CollationRanks.h"
#include "shared/Permissions.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <functional>
#include <string>

namespace tandrel {

namespace {

// One rank per listing row for a text column: rows whose texts collate equal share a rank. The
// locale comparison runs once per distinct text, so the sort itself only compares integers (a
// folder of 100,000 names sorts in a few hundred ms otherwise). Distinct texts are found through
// a table of their numbers rather than a map of nodes, which would cost more than the listing's
// own rows.
template <class TextOf>
std::vector<int> collationRanks(const std::vector<int>& order, const std::vector<ListingRow>& rows,
                                TextOf textOf) {
    std::vector<std::string_view> distinct;
    std::vector<int> textOfRow(rows.size(), -1);
    {
        std::vector<int> slots(std::bit_ceil(std::max<std::size_t>(16, order.size() * 2)), -1);
        const std::size_t mask = slots.size() - 1;
        for (int i : order) {
            const std::string_view text = textOf(rows[static_cast<std::size_t>(i)]);
            const std::size_t hash = std::hash<std::string_view>{}(text);
            std::size_t slot = hash & mask;
            while (slots[slot] >= 0 && distinct[static_cast<std::size_t>(slots[slot])] != text)
                slot = (slot + 1) & mask;
            if (slots[slot] < 0) {
                slots[slot] = static_cast<int>(distinct.size());
                distinct.push_back(text);
            }
            textOfRow[static_cast<std::size_t>(i)] = slots[slot];
        }
    }
    const std::vector<int> rankOfText = tandrel::collationRanks(distinct);
    for (int i : order) {
        int& text = textOfRow[static_cast<std::size_t>(i)];
        text = rankOfText[static_cast<std::size_t>(text)];
    }
    return textOfRow; // rows outside `order` keep -1 and are never compared
}

template <class Less> void stableOrder(std::vector<int>& order, Less less) {
    std::stable_sort(order.begin(), order.end(), less);
}

// Later dates compare greater. The fields go in as listed, garbled ones too, so every row gets
// a place.
std::int64_t dateKey(const ListingTime& t) {
    std::int64_t key = t.year;
    for (int field : {int(t.month), int(t.day), t.timeKnown ? int(t.hour) : 12,
                      t.timeKnown ? int(t.minute) : 0})
        key = key * 256 + field;
    return key * 64 + t.second; // 0 but for MLSD rows, whose times are exact
}

template <class Key>
void orderByKey(std::vector<int>& order, const std::vector<Key>& keys, bool ascending) {
    auto key = [&](int i) { return keys[static_cast<std::size_t>(i)]; };
    if (ascending)
        stableOrder(order, [&](int a, int b) { return key(a) < key(b); });
    else
        stableOrder(order, [&](int a, int b) { return key(a) > key(b); });
}

} // namespace

std::optional<SortKey> sortKeyFromText(std::string_view text) {
    if (text == "Name")
        return SortKey::Name;
    if (text == "Size")
        return SortKey::Size;
    if (text == "Type")
        return SortKey::Type;
    if (text == "Date")
        return SortKey::Date;
    if (text == "Permissions")
        return SortKey::Permissions;
    return std::nullopt;
}

void sortRows(std::vector<int>& order, const std::vector<ListingRow>& rows, SortKey key,
              bool toggle, FileTypes& types) {
    auto at = [&](int i) -> const ListingRow& { return rows[static_cast<std::size_t>(i)]; };
    switch (key) {
    case SortKey::Size:
        if (toggle)
            stableOrder(order, [&](int a, int b) { return at(a).size > at(b).size; });
        else
            stableOrder(order, [&](int a, int b) { return at(a).size < at(b).size; });
        return;
    case SortKey::Permissions: {
        std::vector<char> rw(rows.size(), 0);
        for (int i : order) {
            const auto& mode = at(i).permissions;
            rw[static_cast<std::size_t>(i)] =
                hasOwnerReadWrite({mode.data(), strnlen(mode.data(), mode.size())}) ? 1 : 0;
        }
        auto has = [&](int i) { return rw[static_cast<std::size_t>(i)] != 0; };
        if (toggle)
            stableOrder(order, [&](int a, int b) { return !has(a) && has(b); });
        else
            stableOrder(order, [&](int a, int b) { return has(a) && !has(b); });
        return;
    }
    case SortKey::Date: {
        std::vector<std::int64_t> keys(rows.size(), 0);
        for (int i : order)
            keys[static_cast<std::size_t>(i)] = dateKey(at(i).time);
        orderByKey(order, keys, toggle);
        return;
    }
    case SortKey::Name: {
        // Links sort by the text shown for them; only those need a text of their own.
        std::deque<std::string> linkNames;
        orderByKey(order,
                   collationRanks(order, rows,
                                  [&](const ListingRow& r) -> std::string_view {
                                      if (!r.isLink() || r.linkTarget.empty())
                                          return r.name;
                                      return linkNames.emplace_back(shownName(r));
                                  }),
                   toggle);
        return;
    }
    case SortKey::Type:
        orderByKey(order,
                   collationRanks(
                       order, rows,
                       [&](const ListingRow& r) -> std::string_view { return types.typeOf(r); }),
                   toggle);
        return;
    }
}

} // namespace tandrel
