// The number edits of the settings page: their stored defaults, the key filter, and the options
// they set as the user types.
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"
#include "workbench/NumberEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

class Options : public WorkbenchWindowTest {
protected:
    Options() : WorkbenchWindowTest(false) {}
    TempEnvironment FEnv;
};

TEST_F(Options, NumberEditsSetTheTimeOutAndTheAutoSizeLimit)
{
    TNumberEdit* timeout = FForm->TimeoutEdit;
    EXPECT_EQ(timeout->text(), QStringLiteral("30"));
    EXPECT_EQ(FForm->AutoSizeMaxEdit->text(), QStringLiteral("5000"));
    EXPECT_FALSE(timeout->MaxOn);

    timeout->setText(QString());
    for (QChar c : QStringLiteral("4x5")) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(timeout, &press);
    }
    EXPECT_EQ(timeout->text(), QStringLiteral("45"));
    EXPECT_EQ(FForm->Options.CommandTimeout, 45);
    // Text that is no number leaves the option as it was.
    timeout->setText(QStringLiteral("-3"));
    EXPECT_EQ(FForm->Options.CommandTimeout, 45);
    FForm->AutoSizeMaxEdit->setText(QStringLiteral("0"));
    EXPECT_EQ(FForm->Options.AutoSizeMax, 0);
}

} // namespace
