// The number edit: the key filter, the right alignment and the value kept from the last number.
#include "workbench/NumberEdit.h"

#include "tests/workbench/WorkbenchTestSupport.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

void Type(TNumberEdit& edit, const QString& keys)
{
    for (QChar c : keys) {
        const int key = c == QChar(8) ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &press);
    }
}

TEST(NumberEdit, TypedKeysAreFiltered)
{
    struct Case {
        const char* Start;
        int Caret; // -1: at the end
        bool MaxOn;
        int Max;
        const char* Keys;
        const char* Text;
    };
    const Case cases[] = {
        {"", -1, false, 0, "12a-3 .", "123"},
        {"45", -1, false, 0, "\b", "4"},
        {"", -1, true, 120, "130", "13"},
        {"", -1, true, 120, "120", "120"},
        // The digit is checked as appended to the text, wherever the caret is: 150 > 120.
        {"15", 0, true, 120, "0", "15"},
        {"12", 0, true, 120, "1", "12"},
        {"10", 0, true, 120, "2", "210"},
        // Text that holds more than digits is not checked against the bound.
        {"1x", -1, true, 5, "9", "1x9"},
        // A number past the range of int is larger than any bound.
        {"2147483647", -1, true, 2147483647, "0", "2147483647"},
        {"99999999999999999999", -1, true, 5, "1", "99999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Start << " + " << c.Keys);
        TNumberEdit edit;
        edit.MaxOn = c.MaxOn;
        edit.Max = c.Max;
        edit.setText(QString::fromLatin1(c.Start));
        edit.setCursorPosition(c.Caret < 0 ? int(edit.text().size()) : c.Caret);
        Type(edit, QString::fromLatin1(c.Keys));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.Text));
    }
    TNumberEdit edit;
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    // Pasted text is not filtered.
    edit.setText(QStringLiteral("7"));
    edit.selectAll();
    edit.insert(QStringLiteral("-3x"));
    EXPECT_EQ(edit.text(), QStringLiteral("-3x"));
}

TEST(NumberEdit, ValueKeepsTheLastNumber)
{
    TNumberEdit edit;
    EXPECT_EQ(edit.Value(), 0);
    edit.setText(QStringLiteral("007"));
    EXPECT_EQ(edit.Value(), 7);
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    for (const char* other : {"", "12a", "-5", "99999999999"}) {
        edit.setText(QString::fromLatin1(other));
        EXPECT_EQ(edit.Value(), 7) << other;
        EXPECT_EQ(edit.text(), QString::fromLatin1(other));
    }
    edit.SetValue(5000);
    EXPECT_EQ(edit.text(), QStringLiteral("5000"));
    EXPECT_EQ(edit.Value(), 5000);
}

} // namespace
