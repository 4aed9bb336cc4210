// The properties of a folder in a real session window against a real server: the command the
// menus send, the form filled from the engine's facts and its running totals, and the user's
// new mode reaching the server.
#include "core/dialogs/MultiPropertiesWindow.h"
#include "core/engine/SessionControl.h"
#include "core/window/MessagePane.h"
#include "core/window/PropertiesWindows.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tandrel;
namespace fs = std::filesystem;
using testsupport::pumpUntil;
using testsupport::writeFile;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(PropertiesSession, TheFolderFormShowsTheTotalsAndItsNewModeReachesTheServer) {
    testsupport::TempRegistry temp;
    testsupport::PyFtpServer server;
    const fs::path root = server.root().path();
    writeFile(root / "top/sub1/a.bin", "aaaa");
    writeFile(root / "top/sub2/b.bin", "bb");
    fs::permissions(root / "top", fs::perms(0750));
    temp.seed();

    testsupport::LoggedInSession session(server);
    ASSERT_TRUE(session.settled()) << server.log();
    SessionWindow* form = session.form.get();

    // The user waits for the totals, adds write for the group and presses OK.
    MultiPropertiesWindow* f = form->parts().propertiesWindows->multiForm();
    QString shownLocation;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!f->isVisible() || f->containsLabel()->text() != "2 files, 2 folders")
            return;
        shownLocation = f->locationLabel()->text();
        f->checkBox(4)->click();
        f->okButton()->click();
        user.stop();
    });
    user.start();
    ASSERT_TRUE(form->doCommand(propertiesCommand({"/top"})));
    EXPECT_FALSE(user.isActive()) << "the form never showed the totals";
    EXPECT_EQ(shownLocation, "127.0.0.1/");
    EXPECT_EQ(f->sizeLabel()->text(), "6 bytes (6 bytes)");
    EXPECT_EQ(modeOf(root / "top"), 0770u);
    EXPECT_TRUE(
        form->parts().messagePane->toPlainText().split('\n').contains("SITE CHMOD 770 /top"));
}

} // namespace
