#include "core/engine/Listing.h"

#include "shared/Text.h"
#include "shared/Trace.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <ctime>
#include <iterator>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tandrel {

namespace {

// At least `width` digits of a value that is not negative.
char* putNumber(char* out, int value, int width) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, std::max(value, 0)).ptr;
    for (auto n = end - digits; n < width; ++n)
        *out++ = '0';
    return std::copy(static_cast<const char*>(digits), end, out);
}

// FNV-1a over the lower-cased bytes: names that differ only in ASCII case hash alike.
std::uint64_t foldedHash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ULL;
    for (char c : name) {
        h ^= static_cast<unsigned char>(asciiLower(c));
        h *= 1099511628211ULL;
    }
    return h;
}

// The look-up table's hash of a name: its home slot is the hash under the table's mask. The
// multiply spreads FNV's weak low bits over the bits the mask keeps.
std::uint32_t slotHash(std::string_view name) {
    return static_cast<std::uint32_t>((foldedHash(name) * 0x9E3779B97F4A7C15ULL) >> 32);
}

// A slot holds the row number + 1 (0: free) in its low half and the name's hash in its high
// half, so a probe passes other names without reading their rows, each a cache miss in a big
// listing.
constexpr std::uint64_t slotEntry(std::uint32_t row, std::uint32_t hash) {
    return (std::uint64_t{hash} << 32) | (std::uint64_t{row} + 1);
}
constexpr std::uint32_t slotRow(std::uint64_t entry) {
    return static_cast<std::uint32_t>(entry) - 1;
}
constexpr std::uint32_t slotHashOf(std::uint64_t entry) {
    return static_cast<std::uint32_t>(entry >> 32);
}

} // namespace

ListingTime localListingTime(const ListingTime& utc) {
    if (!utc.utc)
        return utc;
    std::tm fields{};
    fields.tm_year = utc.year - 1900;
    fields.tm_mon = utc.month - 1;
    fields.tm_mday = utc.day;
    fields.tm_hour = utc.hour;
    fields.tm_min = utc.minute;
    fields.tm_sec = utc.second;
    const std::time_t at = timegm(&fields);
    std::tm local{};
    if (!localtime_r(&at, &local))
        return utc;
    ListingTime t = utc;
    t.year = static_cast<std::int16_t>(local.tm_year + 1900);
    t.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    t.day = static_cast<std::uint8_t>(local.tm_mday);
    t.hour = static_cast<std::uint8_t>(local.tm_hour);
    t.minute = static_cast<std::uint8_t>(local.tm_min);
    t.second = static_cast<std::uint8_t>(local.tm_sec);
    t.utc = false;
    return t;
}

std::string listingDateText(const ListingTime& listed) {
    const ListingTime time = localListingTime(listed);
    char text[32];
    char* p = putNumber(text, time.year, 4);
    *p++ = '-';
    if (time.month != 0)
        p = putNumber(p, time.month, 2);
    *p++ = '-';
    p = putNumber(p, time.day, 2);
    *p++ = ' ';
    if (time.timeKnown) {
        p = putNumber(p, time.hour, 2);
        *p++ = ':';
        p = putNumber(p, time.minute, 2);
    } else {
        p = std::copy_n("12.00", 5, p);
    }
    return std::string(text, p);
}

std::string permissionsText(const ListingRow& row) {
    const char* mode = row.permissions.data();
    return std::string(mode, strnlen(mode, row.permissions.size()));
}

struct Listing::NameIndex {
    std::once_flag made;
    bool ready = false; // read only by whoever may change the rows, never during lookups
    std::vector<std::uint64_t> slots;
};

namespace {

// The slot holding `name`, or the free slot where its probe ended.
std::size_t findSlot(const std::vector<std::uint64_t>& slots, const std::vector<ListingRow>& rows,
                     std::string_view name, std::uint32_t hash) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    for (; slots[i] != 0; i = (i + 1) & mask)
        if (slotHashOf(slots[i]) == hash && equalsIgnoringCase(rows[slotRow(slots[i])].name, name))
            break;
    return i;
}

} // namespace

Listing::Listing() : index_(std::make_unique<NameIndex>()) {}

Listing::~Listing() = default;

Listing::Listing(const Listing& other)
    : rows_(other.rows_), totalSize_(other.totalSize_), folderCount_(other.folderCount_),
      index_(std::make_unique<NameIndex>()) {}

Listing& Listing::operator=(const Listing& other) {
    if (this != &other) {
        rows_ = other.rows_;
        totalSize_ = other.totalSize_;
        folderCount_ = other.folderCount_;
        index_ = std::make_unique<NameIndex>();
    }
    return *this;
}

Listing::Listing(Listing&& other) noexcept
    : rows_(std::move(other.rows_)), totalSize_(std::exchange(other.totalSize_, 0)),
      folderCount_(std::exchange(other.folderCount_, 0)), index_(std::move(other.index_)) {
    other.rows_.clear();
}

Listing& Listing::operator=(Listing&& other) noexcept {
    if (this != &other) {
        rows_ = std::move(other.rows_);
        other.rows_.clear();
        totalSize_ = std::exchange(other.totalSize_, 0);
        folderCount_ = std::exchange(other.folderCount_, 0);
        index_ = std::move(other.index_);
    }
    return *this;
}

void Listing::rowsChanged() {
    if (!index_ || index_->ready)
        index_ = std::make_unique<NameIndex>();
}

void Listing::add(ListingRow row, LineTrace trace) {
    if (trace != LineTrace::Off)
        debugTrace(kAddedTrace);
    rowsChanged();
    addToTotals(row);
    rows_.push_back(std::move(row));
}

void Listing::addToTotals(const ListingRow& row) {
    folderCount_ += row.isFolder();
    const std::uint64_t bytes = row.size > 0 ? static_cast<std::uint64_t>(row.size) : 0;
    const std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - totalSize_;
    totalSize_ += bytes < room ? bytes : room;
}

void Listing::putFirst(std::vector<ListingRow> front) {
    if (front.empty())
        return;
    rowsChanged();
    for (const ListingRow& row : front)
        addToTotals(row);
    rows_.insert(rows_.begin(), std::make_move_iterator(front.begin()),
                 std::make_move_iterator(front.end()));
}

void Listing::reserve(std::size_t rows) {
    rows_.reserve(rows);
}

// Made in row order, so the first row of a name keeps it. At least every other slot stays
// free, so probes stay short and always reach a free slot.
const Listing::NameIndex& Listing::nameIndex() const {
    NameIndex& index = *index_;
    std::call_once(index.made, [&] {
        const std::size_t size = std::max<std::size_t>(16, std::bit_ceil(rows_.size() * 2));
        index.slots.assign(size, 0);
        for (std::uint32_t row = 0; row < rows_.size(); ++row) {
            const std::string_view name = rows_[row].name;
            const std::uint32_t hash = slotHash(name);
            std::uint64_t& slot = index.slots[findSlot(index.slots, rows_, name, hash)];
            if (slot == 0)
                slot = slotEntry(row, hash);
        }
        index.ready = true;
    });
    return index;
}

const ListingRow& Listing::row(int index) const {
    if (index < 0 || index >= count())
        throw std::out_of_range("listing row " + std::to_string(index));
    return rows_[static_cast<std::size_t>(index)];
}

int Listing::getDirListID(std::string_view name) const {
    if (rows_.empty())
        return -1;
    const std::vector<std::uint64_t>& slots = nameIndex().slots;
    const std::uint64_t slot = slots[findSlot(slots, rows_, name, slotHash(name))];
    return slot == 0 ? -1 : static_cast<int>(slotRow(slot));
}

bool Listing::isFolder(int index) const {
    return index >= 0 && index < count() && rows_[static_cast<std::size_t>(index)].isFolder();
}

bool Listing::isLink(int index) const {
    return index >= 0 && index < count() && rows_[static_cast<std::size_t>(index)].isLink();
}

} // namespace tandrel
