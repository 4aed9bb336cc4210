#include "qtplatform/shell/EventSound.h"

#include "shared/Settings.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <QWidget>

#ifdef TANDREL_WITH_SOUND
#include <QSoundEffect>
#endif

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

void alertAndPlay(const QString& file) {
    if (QApplication::applicationState() != Qt::ApplicationActive)
        if (QWidget* w = attentionWindow())
            QApplication::alert(w, kFlashMs);
    const bool playable = !file.isEmpty() && QFileInfo(file).isFile();
    lastSound() = playable ? file : QString();
#ifdef TANDREL_WITH_SOUND
    if (!playable)
        return;
    // One player for the whole program, so a new sound replaces the one still playing. It
    // lives as long as the application object; an unplayable file just stays silent.
    static QPointer<QSoundEffect> player;
    if (!player)
        player = new QSoundEffect(qApp);
    player->stop();
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
#else
    (void)file;
#endif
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
