#pragma once
// Finding an entry of the file list by typing the start of its name: the keys typed within the
// desktop's key interval (QApplication::keyboardInputInterval) make one prefix, as in a file
// manager, so "file03000" goes to that file and not to the first name starting with "f".
// Typing one letter again and again steps through the names that start with it.

#include <QString>
#include <functional>

namespace tandrel {

class TypeAhead {
public:
    struct Search {
        QString prefix;
        bool fromNext = false; // start after the current row rather than at it
    };
    // `text` was typed `sincePrevious` ms after the key before (negative: no key before).
    Search typed(const QString& text, qint64 sincePrevious, int intervalMs);
    void reset() { typed_.clear(); }

private:
    QString typed_;
};

// The first of `count` rows from `start` on (wrapping round to the top) whose name starts with
// `prefix`, ignoring case; -1 when none does.
int findByPrefix(int count, int start, const QString& prefix,
                 const std::function<QString(int row)>& nameOf);

} // namespace tandrel
