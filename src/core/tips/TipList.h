#pragma once
// The tips the session shows one at a time: an 8-bit text whose first line holds how many
// tips follow, then one tip per line ("Tip #1: ..."), lines ending in CR LF.

#include <QString>
#include <QStringList>

namespace tandrel {

struct TipList {
    int count = 0;     // as the first line says
    QStringList lines; // every line, the count's included: lines[n] is tip n
    // Tip n (1 to count); "" for a number the text does not hold.
    QString tip(int n) const;
};

TipList parseTipList(const QByteArray& text);
// The list the program carries.
const TipList& builtInTips();

// The tip after `current` (the last one shown; 0 for none yet), wrapping after the last.
int tipAfter(int current, int count);
// Reads currentTip, stores and returns the tip after it.
int nextTipNumber();

} // namespace tandrel
