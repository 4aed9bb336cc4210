// Windows that open centred stay wholly on the screen's available area, whatever the size and
// place of the window they open over.
#include "core/dialogs/SyncFolderStep.h"
#include "core/tips/TipWindow.h"
#include "core/window/SearchWindow.h"
#include "qtplatform/windows/WindowPlacement.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace tandrel;

namespace {

struct PlacementCase {
    const char* what;
    QSize frame;
    QRect over;
    QRect expected;
};

// The available area spans x 0 to 1023 and y 30 to 767, so a 400x300 frame can start at most at x
// 624 and y 468.
const QRect kArea(0, 30, 1024, 738); // a panel across the top

// Each expected rect is the frame centred on the owner and then pushed inside kArea: for the roomy
// owner, its centre (500, 430) minus half the frame gives (300, 280); the owner off the right and
// bottom edges centres at (1100, 800) and is pulled back to (624, 468); the owner above the panel
// centres at y -100, giving -250, which is raised to 30.
const PlacementCase kPlacementCases[] = {
    {"centred over a roomy owner", {400, 300}, {100, 130, 800, 600}, {300, 280, 400, 300}},
    {"wider than a small owner at the left edge",
     {820, 440},
     {50, 50, 640, 480},
     {0, 70, 820, 440}},
    {"an owner partly off the right and bottom edges",
     {400, 300},
     {900, 600, 400, 400},
     {624, 468, 400, 300}},
    {"above the panel", {400, 300}, {100, -200, 300, 200}, {50, 30, 400, 300}},
    {"bigger than the area", {1200, 900}, {0, 30, 1024, 738}, kArea},
};

// Checking containment as well as the exact rect keeps each case honest should an expected value
// itself lie outside kArea.
TEST(WindowPlacement, CentredFramesAreKeptInsideTheArea) {
    for (const PlacementCase& c : kPlacementCases) {
        const QRect placed = centredPlacement(c.frame, c.over, kArea);
        EXPECT_EQ(placed, c.expected) << c.what;
        EXPECT_TRUE(kArea.contains(placed)) << c.what;
    }
}

SearchWindow::Hooks quietHooks() {
    SearchWindow::Hooks h;
    h.engine = [] { return nullptr; };
    h.enableSession = [](bool) {};
    return h;
}

// The primary screen's available geometry leaves out panels and docks, which is the area every
// window here must stay within.
QRect availableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The search window at its own size, opened from a session window made small and put in each
// corner of the screen.
TEST(WindowPlacement, TheSearchWindowOpensWhollyOnTheScreen) {
    const QRect area = availableArea();
    // Each corner is moved in by the session's 300x200 size, so the session starts inside the area
    // at all four corners.
    const QPoint corners[] = {area.topLeft(), area.topRight() - QPoint(300, 0),
                              area.bottomLeft() - QPoint(0, 200),
                              area.bottomRight() - QPoint(300, 200)};
    for (const QPoint& corner : corners) {
        QWidget session;
        session.resize(300, 200);
        // On a screen wider than 700 the shift pushes the two right-hand sessions 10 px past the
        // area's right edge.
        session.move(corner + QPoint(area.width() > 700 ? 10 : 0, 0));
        session.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&session));
        SearchWindow search(&session, quietHooks());
        search.search("/");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&search));
        EXPECT_TRUE(area.contains(search.frameGeometry()))
            << "over a session at " << corner.x() << "," << corner.y() << ": at "
            << search.frameGeometry().x() << "," << search.frameGeometry().y() << " "
            << search.frameGeometry().width() << "x" << search.frameGeometry().height();
        // The search window is closed before the next corner's session replaces this one.
        search.closeWindow();
    }
}

TEST(WindowPlacement, TheTipAndASynchronisationStepStayOnTheScreen) {
    testsupport::TempRegistry registry;
    registry.seed(); // a new user's settings: tips on
    const QRect area = availableArea();
    TipWindow tip;
    tip.ShowTip(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
    EXPECT_TRUE(area.contains(tip.frameGeometry()))
        << tip.frameGeometry().x() << "," << tip.frameGeometry().y() << " "
        << tip.frameGeometry().width() << "x" << tip.frameGeometry().height() << " in "
        << area.width() << "x" << area.height() << " min " << tip.minimumWidth() << "x"
        << tip.minimumHeight();

    // A step follows the one before, which the user dragged half off the screen.
    QWidget previous;
    previous.resize(520, 380);
    // The previous window's top-left sits 100 px inside the bottom-right corner, so most of its
    // 520x380 lies outside the area.
    previous.move(area.bottomRight() - QPoint(100, 100));
    SyncFolderStep step;
    step.showAt(&previous);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&step));
    EXPECT_TRUE(area.contains(step.frameGeometry()))
        << step.frameGeometry().x() << "," << step.frameGeometry().y() << " "
        << step.frameGeometry().width() << "x" << step.frameGeometry().height();
}

} // namespace
