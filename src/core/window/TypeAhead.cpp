#include "core/window/TypeAhead.h"

namespace tandrel {

TypeAhead::Search TypeAhead::typed(const QString& text, qint64 sincePrevious, int intervalMs) {
    const bool goesOn = sincePrevious >= 0 && sincePrevious <= intervalMs && !typed_.isEmpty();
    typed_ = goesOn ? typed_ + text : text;
    // "fff": the third name that starts with "f", as a user tapping one key expects.
    const bool oneKey = typed_.size() > 1 && typed_.count(typed_.front()) == typed_.size();
    if (oneKey)
        return {QString(typed_.front()), true};
    // A new search moves on from the current row; a longer prefix may stay on it.
    return {typed_, !goesOn};
}

int findByPrefix(int count, int start, const QString& prefix,
                 const std::function<QString(int row)>& nameOf) {
    if (count <= 0 || prefix.isEmpty())
        return -1;
    if (start < 0 || start >= count)
        start = 0;
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (nameOf(row).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

} // namespace tandrel
