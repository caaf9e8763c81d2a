// The data layer's wait cursor: shown on the GUI thread only, while it lives, nested ones
// restoring in turn, and never by a component whose setting is off.
#include "platform/data/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "tavlo";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

Qt::CursorShape Shape()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

TEST(BusyCursor, ShowsTheWaitCursorOnTheGuiThreadWhileItLives)
{
    App();
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        TBusyCursor off(false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(TBusyCursor::Showing(), 0);
    }
    const long before = TBusyCursor::TimesShown();
    {
        TBusyCursor outer(true);
        EXPECT_EQ(Shape(), Qt::WaitCursor);
        {
            TBusyCursor inner(true);
            EXPECT_EQ(TBusyCursor::Showing(), 2);
        }
        EXPECT_EQ(Shape(), Qt::WaitCursor);
        EXPECT_EQ(TBusyCursor::Showing(), 1);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(TBusyCursor::TimesShown(), before + 2);

    // Another thread has no cursor to set.
    std::thread worker([] { TBusyCursor busy(true); });
    worker.join();
    EXPECT_EQ(TBusyCursor::TimesShown(), before + 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
