/*
 * Keeps one process-wide Hooks object, built on first use with real message boxes and an immediate
 * exit. showError, showInfo and endProgram all go through it. ScopedHooks swaps in test
 * replacements and restores the whole set when it is destroyed.
 */
#include "launcher/Hooks.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace tandrel::launcher {

namespace {

Hooks defaults() {
    Hooks h;
    h.errorBox = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QString::fromLatin1(kBoxTitle), text);
    };
    h.infoBox = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, QString::fromLatin1(kBoxTitle), text);
    };
    h.endProgram = [] {
        // Nothing to save: every setting is written when it changes, and the console lock goes
        // with the process.
        std::fflush(nullptr);
        // _Exit runs no destructors or atexit handlers, so the C streams are flushed by hand just
        // before it.
        std::_Exit(0);
    };
    return h;
}

} // namespace

Hooks& hooks() {
    // Function-local static: built on the first call and shared by every caller after that.
    static Hooks current = defaults();
    return current;
}

ScopedHooks::ScopedHooks(Hooks replacement) : saved_(hooks()) {
    Hooks& h = hooks();
    // Only the functions the replacement actually sets are taken over; empty ones leave the
    // current hook in place.
    if (replacement.errorBox)
        h.errorBox = std::move(replacement.errorBox);
    if (replacement.infoBox)
        h.infoBox = std::move(replacement.infoBox);
    if (replacement.endProgram)
        h.endProgram = std::move(replacement.endProgram);
}

ScopedHooks::~ScopedHooks() {
    // Restores all three hooks as they were at construction, including any that were not replaced.
    hooks() = saved_;
}

void showError(QWidget* parent, const QString& text) {
    hooks().errorBox(parent, text);
}

void showInfo(QWidget* parent, const QString& text) {
    hooks().infoBox(parent, text);
}

void endProgram() {
    hooks().endProgram();
}

} // namespace tandrel::launcher
