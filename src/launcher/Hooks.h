#pragma once
// The launcher's ways of talking to the user and of ending, in one place so that tests can
// watch them instead of blocking on a modal box or losing their own process.

#include <QString>
#include <functional>

class QWidget;

namespace tandrel::launcher {

inline constexpr const char* kBoxTitle = "Tandrel";

struct Hooks {
    std::function<void(QWidget* parent, const QString& text)> errorBox;
    std::function<void(QWidget* parent, const QString& text)> infoBox;
    // Ends the launcher at once; sessions are separate processes and go on.
    std::function<void()> endProgram;
};

// The hooks in force; by default real message boxes and an immediate process exit.
Hooks& hooks();

// Installs `replacement` for the lifetime of the object (tests).
class ScopedHooks {
public:
    explicit ScopedHooks(Hooks replacement);
    ~ScopedHooks();
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

private:
    Hooks saved_;
};

void showError(QWidget* parent, const QString& text);
void showInfo(QWidget* parent, const QString& text);
void endProgram();

} // namespace tandrel::launcher
