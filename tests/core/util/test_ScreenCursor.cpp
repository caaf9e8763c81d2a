/*
 * Tests the screen cursor helpers through Qt's application-wide override cursor: SaveAndSetCursor
 * and SetScreenCursor set it, and RestoreDefaultCursor must clear it completely. A QApplication
 * lives for the whole suite, and the destructor restores the cursor after each test; a last test
 * shows the helpers do nothing when there is no application.
 */
#include "core/util/ScreenCursor.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// The screen cursor needs an application object.

class GuiTest : public testing::Test {
protected:
    // argc and argv are static because QApplication keeps references to them for its whole life.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_ScreenCursor";
        static char* argv[] = {name, nullptr};
        FApp = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete FApp;
        FApp = nullptr;
    }
    static QApplication* FApp;
};
QApplication* GuiTest::FApp = nullptr;

class ScreenCursorTest : public GuiTest {
protected:
    // Restoring in the destructor keeps a failed test from leaving an override cursor for the next
    // one.
    ~ScreenCursorTest() override { RestoreDefaultCursor(); }
    static Qt::CursorShape Current()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        // With no override cursor the default arrow is shown.
        return c ? c->shape() : Qt::ArrowCursor;
    }
};

TEST_F(ScreenCursorTest, SetAndRestore)
{
    SaveAndSetCursor(Qt::WaitCursor);
    EXPECT_EQ(Current(), Qt::WaitCursor);
    SetScreenCursor(Qt::IBeamCursor);
    EXPECT_EQ(Current(), Qt::IBeamCursor);
    RestoreDefaultCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The screen cursor is one setting: setting it twice and restoring once must not leave an
// hourglass behind, as stacking override cursors would.
TEST_F(ScreenCursorTest, RepeatedSetsDoNotStack)
{
    SaveAndSetCursor(Qt::WaitCursor);
    SaveAndSetCursor(Qt::WaitCursor);
    SetScreenCursor(Qt::BusyCursor);
    RestoreDefaultCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ScreenCursorWithoutApplication, DoesNothing)
{
    // Runs only when no application exists; passing means the three calls return without effect or
    // crash.
    if (QCoreApplication::instance())
        GTEST_SKIP() << "an application object exists";
    SaveAndSetCursor(Qt::WaitCursor);
    SetScreenCursor(Qt::IBeamCursor);
    RestoreDefaultCursor();
}

} // namespace
