/*
 * Parses the tip text into numbered lines, keeps the program's own list once, and steps the stored
 * place through it in the registry.
 */
#include "core/tips/TipList.h"

#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"

#include <QFile>
#include <algorithm>

namespace tandrel {

QString TipList::tip(int n) const {
    // Bounded by lines, not count: lines[0] is the count line, so tip 1 is lines[1].
    return n >= 1 && n < lines.size() ? lines[n] : QString();
}

TipList parseTipList(const QByteArray& text) {
    TipList list;
    // 8-bit text: every byte keeps its character.
    list.lines = QString::fromLatin1(text).split('\n');
    for (QString& line : list.lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // Trailing empty lines are dropped, so a final CR LF adds no empty tip.
    while (!list.lines.isEmpty() && list.lines.back().isEmpty())
        list.lines.removeLast();
    if (!list.lines.isEmpty())
        list.count = std::max(0, list.lines.front().trimmed().toInt());
    return list;
}

const TipList& builtInTips() {
    // Read on the first call only; a resource that won't open gives an empty list with count 0.
    static const TipList tips = [] {
        QFile f(QStringLiteral(":/TIPOFTHEDAYDATA"));
        return parseTipList(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }();
    return tips;
}

int tipAfter(int current, int count) {
    const int next = current + 1;
    // E.g. count 5: current 2 gives 3, current 5 gives 1, and a negative or too-large stored value
    // also gives 1.
    return next > count || next < 1 ? 1 : next;
}

int nextTipNumber() {
    platform::Registry reg;
    const int next = tipAfter(reg.readInt(kRootKey, "currentTip"), builtInTips().count);
    reg.writeInt(kRootKey, "currentTip", next);
    return next;
}

} // namespace tandrel
