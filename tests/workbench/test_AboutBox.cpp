// The about box: its texts from a program file with a set time, Esc, the web label, and the Help
// menu's "&About".
#include "workbench/AboutBox.h"

#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

class AboutBoxTest : public ::testing::Test {
protected:
    // A file written at noon, local time, of the day.
    QString FileOf(QDate day)
    {
        const QString path = FEnv.WriteFile(QStringLiteral("program"), "not a program");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
        return path;
    }
    TempEnvironment FEnv;
    ScriptedDialogsScope FScripted;
    TScriptedDialogs* FDialogs = FScripted.Dialogs;
};

TEST_F(AboutBoxTest, VersionAndBuildDateOfTheProgramFile)
{
    struct Case {
        QDate Day;
        const char* Label;
    };
    const Case cases[] = {{QDate(2003, 1, 5), "Build Date: 5-Jan-2003"},
                          {QDate(2026, 10, 31), "Build Date: 31-Oct-2026"}};
    for (const Case& c : cases) {
        TAboutBox box(nullptr, FileOf(c.Day));
        EXPECT_EQ(box.DateLabel->text(), QLatin1String(c.Label));
        // A file without our version section: "Version " and nothing, which is also the caption.
        EXPECT_EQ(box.Version->text(), QStringLiteral("Version "));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Version "));
    }
    // The running program carries its version.
    TAboutBox running;
    EXPECT_TRUE(running.Version->text().startsWith(QStringLiteral("Version ")));
    EXPECT_GT(running.Version->text().size(), 8);
    EXPECT_EQ(running.windowTitle(), running.Version->text());
    EXPECT_EQ(running.ProductName->text(), QStringLiteral("Varnholt Research  --  Tavlo"));

    // Without the program file the date and the caption keep their texts.
    TAboutBox missing(nullptr, FEnv.WorkDir() + QStringLiteral("/no such program"));
    EXPECT_EQ(missing.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(missing.DateLabel->text(), QStringLiteral("Build Date:"));
}

TEST_F(AboutBoxTest, EscAndTheWebLabelClose)
{
    TAboutBox box;
    box.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&box, &esc);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());

    box.show();
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(box.Label1, &click);
    EXPECT_EQ(FDialogs->Opened, QStringList{TAboutBox::WebAddress});
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

class AboutFromTheMenu : public WorkbenchWindowTest {};

TEST_F(AboutFromTheMenu, HelpAboutAndTheStatsPagesPictureShowTheBoxModally)
{
    TAboutBox box;
    AboutBox = &box;
    ASSERT_TRUE(FForm->About1->isEnabled());
    int shown = 0;
    WhenModal([&](QWidget* w) {
        shown += w == &box;
        box.OKButton->click();
    });
    FForm->About1->trigger();
    EXPECT_EQ(shown, 1);

    // The picture of the Stats/Log page, clicked where the user sees it.
    FForm->PageControl1->setCurrentWidget(FForm->StatsTab);
    QLabel* picture = FForm->StatsTab->findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->pixmap().isNull());
    WhenModal([&](QWidget* w) {
        shown += w == &box;
        box.OKButton->click();
    });
    const QPointF at = picture->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    QApplication::sendEvent(picture, &release);
    EXPECT_EQ(shown, 2);
    AboutBox = nullptr;
}

} // namespace
