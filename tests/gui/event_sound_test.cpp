#include "platform/registry/Registry.h"
#include "qtplatform/shell/EventSound.h"
#include "qtplatform/sound/SoundModule.h"
#include "shared/GlobalConsts.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

// Sounds come from the engine's threads too, and a user's sound file may be gone or broken:
// none of that may crash or block the caller.
TEST(EventSound, MissingOrUnplayableFilesStaySilentFromAnyThread) {
    testsupport::TempRegistry tree;
    testsupport::TempDir tmp;
    const std::string broken = tmp.str() + "/broken.wav";
    std::ofstream(broken) << "not a wave file";
    platform::Registry reg;
    reg.writeInt(tandrel::kRootKey, "AA-", 1);
    reg.writeString(tandrel::kRootKey, "AA1", tmp.str() + "/missing.wav");
    reg.writeString(tandrel::kRootKey, "AA2", broken);

    QWidget window;
    window.show();
    auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QCoreApplication::processEvents();
    };
    tandrel::playEventSound(2);
    EXPECT_EQ(tandrel::lastEventSound().toStdString(), broken); // a file: handed to the player
    tandrel::playEventSound(1);
    EXPECT_TRUE(tandrel::lastEventSound().isEmpty()); // missing: silent

    // From another thread the sound is only queued; the main thread plays it.
    std::thread worker([] { tandrel::playEventSound(2); });
    worker.join();
    EXPECT_TRUE(tandrel::lastEventSound().isEmpty());
    settle();
    EXPECT_EQ(tandrel::lastEventSound().toStdString(), broken);

    // Sounds switched off: nothing plays even with a file set.
    reg.writeInt(tandrel::kRootKey, "AA-", 0);
    tandrel::playEventSound(2);
    settle();
    EXPECT_TRUE(tandrel::lastEventSound().isEmpty());
}

#ifdef SOUND_MODULE
// The programs find the player by name in a module they load: a module that does not export it
// would leave every session silent without a word.
TEST(EventSound, TheSoundModuleExportsAPlayerThatTakesABrokenFile) {
    testsupport::TempDir tmp;
    const std::string broken = tmp.str() + "/broken.wav";
    std::ofstream(broken) << "not a wave file";
    QLibrary module(SOUND_MODULE);
    auto* play = reinterpret_cast<TandrelPlaySound*>(module.resolve(kPlaySoundSymbol));
    ASSERT_NE(play, nullptr) << module.errorString().toStdString();
    play(QString::fromStdString(broken));
    play(QString::fromStdString(tmp.str() + "/missing.wav"));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents();
}
#endif
