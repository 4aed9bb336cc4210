#include "qtplatform/shell/EventSound.h"

#include "qtplatform/sound/SoundModule.h"
#include "shared/Settings.h"
#include "shared/Trace.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QThread>
#include <QWidget>
#include <exception>

namespace tandrel {

namespace {

constexpr int kFlashMs = 1500; // long enough to be seen once, short enough not to nag

QWidget* attentionWindow() {
    if (QWidget* w = QApplication::activeWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return w;
    return nullptr;
}

QString& lastSound() {
    static QString last;
    return last;
}

// The sound module, loaded with the first sound; null when it is not installed (a build
// without Qt's multimedia library), which leaves every sound silent.
TandrelPlaySound* soundPlayer() {
    static TandrelPlaySound* const play = []() -> TandrelPlaySound* {
        const QString dir = QCoreApplication::applicationDirPath() + "/";
        const QString name = QString::fromLatin1(kSoundModuleName);
        const QString installed = dir + "../" TANDREL_MODULE_DIR "/" + name;
        for (const QString& path : QStringList{dir + name, installed}) {
            if (!QFileInfo::exists(path))
                continue;
            // Never unloaded: the player it made lives until the application object goes.
            auto* module = new QLibrary(QDir::cleanPath(path));
            if (auto* f = reinterpret_cast<TandrelPlaySound*>(module->resolve(kPlaySoundSymbol)))
                return f;
            debugTrace("Sound module not loaded: " + module->errorString().toStdString());
            delete module;
        }
        return nullptr;
    }();
    return play;
}

void alertAndPlay(const QString& file) {
    if (QApplication::applicationState() != Qt::ApplicationActive)
        if (QWidget* w = attentionWindow())
            QApplication::alert(w, kFlashMs);
    const bool playable = !file.isEmpty() && QFileInfo(file).isFile();
    lastSound() = playable ? file : QString();
    if (playable)
        if (TandrelPlaySound* play = soundPlayer())
            play(file);
}

} // namespace

QString lastEventSound() {
    return lastSound();
}

void playEventSound(int event) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    QString file;
    try {
        file = QString::fromStdString(getEventSoundFile(event));
    } catch (const std::exception&) {
        // A sound is a courtesy: a settings problem must not break the operation that beeps.
    }
    if (QThread::currentThread() == app->thread())
        alertAndPlay(file);
    else
        QMetaObject::invokeMethod(
            app, [file] { alertAndPlay(file); }, Qt::QueuedConnection);
}

} // namespace tandrel
