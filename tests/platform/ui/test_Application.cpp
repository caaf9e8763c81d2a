// The application-wide exception handler: an exception that escapes an event handler is shown in
// the error box, handed to the hook once, and the event loop goes on.
#include "platform/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <functional>
#include <stdexcept>

namespace {

// Initialising this namespace-scope constant calls UseTestApplication before any test in this file
// runs.
const bool registered = UseTestApplication();

TApplication& App()
{
    return TestApplication();
}

// Throws from its event handler for user events.
class Thrower : public QObject {
public:
    // Called once for each User event; the test decides whether it throws.
    std::function<void()> Throw;
    int Handled = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // The count goes up before Throw, so an event whose handler throws is still counted.
        ++Handled;
        Throw();
        return true;
    }
};

class KeyThrower : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { throw Exception(QStringLiteral("Key handler failed")); }
};

class ExceptionHandler : public ::testing::Test {
protected:
    // Creating the application here makes it exist before the first SetUp installs the hook on it.
    static void SetUpTestSuite() { App(); }
    void SetUp() override
    {
        // The raw pointer lets the tests read the recorded messages, while ownership passes to the
        // dialog service; the service this replaces is kept in FOld and put back in TearDown.
        auto scripted = std::make_unique<TScriptedDialogs>();
        FDialogs = scripted.get();
        FOld = SetDialogService(std::move(scripted));
        // The hook captures this, so TearDown clears it before the fixture goes away.
        App().OnException = [this](const Exception& e) { FHooked << e.Message(); };
    }
    void TearDown() override
    {
        App().OnException = nullptr;
        SetDialogService(std::move(FOld));
    }

    // Runs the event loop until the timers queued so far and one more have fired.
    static void RunLoop()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }

    TScriptedDialogs* FDialogs = nullptr;
    std::unique_ptr<TDialogService> FOld;
    QStringList FHooked;
};

// Exception and EConvertError show their messages, a std::runtime_error shows its what() text, and
// a thrown int shows "Unknown error".
TEST_F(ExceptionHandler, EveryKindOfExceptionFromATimerIsShownAndHookedOnce)
{
    const struct {
        std::function<void()> thrower;
        QString text;
    } cases[] = {
        {[] { throw Exception(QStringLiteral("Table 'Grüße' not found")); }, QStringLiteral("Table 'Grüße' not found")},
        {[] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); },
         QStringLiteral("'x' is not a valid integer value")},
        {[] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")},
        {[] { throw 42; }, QStringLiteral("Unknown error")},
    };
    for (const auto& c : cases) {
        // The box and hook records belong to the fixture and would otherwise pile up from case to
        // case.
        FDialogs->Messages.clear();
        FHooked.clear();
        bool after = false;
        QTimer::singleShot(0, &App(), c.thrower);
        // This timer is queued after the throwing one, so its running shows the loop went on past
        // the exception.
        QTimer::singleShot(0, &App(), [&] { after = true; });
        RunLoop();
        EXPECT_TRUE(after) << c.text.toStdString(); // the loop went on
        ASSERT_EQ(FDialogs->Messages.size(), 1u) << c.text.toStdString();
        EXPECT_EQ(FDialogs->Messages[0].Text, c.text);
        EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
        EXPECT_EQ(FDialogs->Messages[0].Buttons, mbOK);
        EXPECT_EQ(FHooked, QStringList{c.text});
    }
}

// The first sendEvent returns false because its handler threw; the second returns true because
// Throw no longer throws. The posted third event is delivered by ProcessMessages, and only the
// first exception is reported.
TEST_F(ExceptionHandler, EventWhoseHandlerThrewCountsAsNotHandledAndLaterEventsArrive)
{
    Thrower target;
    int calls = 0;
    target.Throw = [&] {
        if (++calls == 1)
            throw Exception(QStringLiteral("first only"));
    };
    QEvent sent(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&target, &sent));
    QEvent again(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &again));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    TApplication::ProcessMessages();
    EXPECT_EQ(target.Handled, 3);
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("first only")});
    EXPECT_EQ(FHooked, QStringList{QStringLiteral("first only")});
}

TEST_F(ExceptionHandler, KeyHandlerThatThrowsIsReported)
{
    KeyThrower w;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&w, &key);
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("Key handler failed")});
}

TEST_F(ExceptionHandler, TheBoxComesBeforeTheHook)
{
    QStringList order;
    // Records "box" before handing the message on, so the box's place in the order can be compared
    // with the hook's.
    struct Recording : TScriptedDialogs {
        QStringList* Order = nullptr;
        int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
        {
            *Order << QStringLiteral("box");
            return TScriptedDialogs::MessageDlg(text, type, buttons);
        }
    };
    auto recording = std::make_unique<Recording>();
    recording->Order = &order;
    // The fixture's scripted service is held in mine and put back before the checks, so TearDown
    // still restores the service it saved.
    std::unique_ptr<TDialogService> mine = SetDialogService(std::move(recording));
    App().OnException = [&](const Exception&) { order << QStringLiteral("hook"); };
    QTimer::singleShot(0, &App(), [] { throw Exception(QStringLiteral("x")); });
    RunLoop();
    SetDialogService(std::move(mine));
    EXPECT_EQ(order, (QStringList{QStringLiteral("box"), QStringLiteral("hook")}));
}

// A fault while reporting (the hook or the box throwing) must not reach Qt and end the program.
TEST_F(ExceptionHandler, FailingHookOrErrorBoxDoesNotEndTheProgram)
{
    int hookCalls = 0;
    App().OnException = [&](const Exception&) {
        ++hookCalls;
        throw std::runtime_error("hook failed");
    };
    QTimer::singleShot(0, &App(), [] { throw Exception(QStringLiteral("one")); });
    RunLoop();
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("one")});
    EXPECT_EQ(hookCalls, 1);

    // With a box that throws, the hook still receives "two" and the next timer still runs.
    struct Broken : TDialogService {
        int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override
        {
            throw Exception(QStringLiteral("no box"));
        }
        void ShowMessage(const QString&) override {}
    };
    std::unique_ptr<TDialogService> mine = SetDialogService(std::make_unique<Broken>());
    QStringList hooked;
    App().OnException = [&](const Exception& e) { hooked << e.Message(); };
    bool after = false;
    QTimer::singleShot(0, &App(), [] { throw Exception(QStringLiteral("two")); });
    QTimer::singleShot(0, &App(), [&] { after = true; });
    RunLoop();
    SetDialogService(std::move(mine));
    EXPECT_TRUE(after);
    EXPECT_EQ(hooked, QStringList{QStringLiteral("two")});
}

// A direct HandleException call reports to the box and the hook just as an escaped exception does;
// with no hook set, the loop still shows the box, making two texts.
TEST_F(ExceptionHandler, HandleExceptionReportsLikeTheLoopAndWorksWithoutAHook)
{
    App().HandleException(Exception(QStringLiteral("caught by the caller")));
    EXPECT_EQ(FDialogs->Texts(), QStringList{QStringLiteral("caught by the caller")});
    EXPECT_EQ(FHooked, QStringList{QStringLiteral("caught by the caller")});
    App().OnException = nullptr;
    QTimer::singleShot(0, &App(), [] { throw Exception(QStringLiteral("no hook")); });
    RunLoop();
    EXPECT_EQ(FDialogs->Texts().size(), 2);
}

TEST_F(ExceptionHandler, ApplicationObjectAndTitle)
{
    EXPECT_EQ(Application(), &App());
    // SetTitle changes Title() but is expected to leave Qt's application display name alone.
    App().SetTitle(QStringLiteral("Tavlo Utility"));
    EXPECT_EQ(App().Title(), QStringLiteral("Tavlo Utility"));
    // Qt's display name would be appended to every window caption by the window system.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), QStringLiteral("Tavlo Utility"));
}

} // namespace
