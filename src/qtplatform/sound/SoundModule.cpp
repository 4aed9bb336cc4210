#include "qtplatform/sound/SoundModule.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

extern "C" Q_DECL_EXPORT void tandrelPlaySound(const QString& file) {
    // One player for the whole program, so a new sound replaces the one still playing. It
    // lives as long as the application object; an unplayable file just stays silent.
    static QPointer<QSoundEffect> player;
    if (!player)
        player = new QSoundEffect(QCoreApplication::instance());
    player->stop();
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
}

// The loader resolves the symbol by name; this keeps its type and the definition in step.
[[maybe_unused]] static TandrelPlaySound* const kChecked = &tandrelPlaySound;
