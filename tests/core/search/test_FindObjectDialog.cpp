// The find dialog: its two kinds and the texts it remembers.
#include "core/search/FindObjectDialog.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

// Kind 0 is the column search and is shown before any kind is set. Kind 1 hides the
// column-definition box, and an unknown kind leaves the form as it was.
TEST(FindObjectDialog, KindsShowTheirBoxes)
{
    TFindObjectForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find Column"));
    EXPECT_FALSE(form.cbxSearchAll->isChecked());
    EXPECT_TRUE(form.cbxExcludeSystem->isChecked());
    EXPECT_FALSE(form.cbxIncludeColDef->isChecked());
    form.SetSearchKind(1);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find Procedure"));
    EXPECT_TRUE(form.cbxIncludeColDef->isHidden());
    EXPECT_FALSE(form.cbxSearchAll->isHidden());
    form.SetSearchKind(7); // no such kind: nothing changes
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find Procedure"));
    form.SetSearchKind(0);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Find Column"));
    EXPECT_FALSE(form.cbxIncludeColDef->isHidden());
}

TEST(FindObjectDialog, OkKeepsEachTrimmedTextOnceNewestFirst)
{
    TFindObjectForm form;
    for (const char* typed : {"  cust ", "order", "cust"}) {
        form.FindCombo->setEditText(QString::fromUtf8(typed));
        form.Button1Click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // "  cust " is stored trimmed as "cust", then "order" goes in front. The second "cust" is
    // already there, so it is neither added again nor moved, which leaves two items.
    ASSERT_EQ(form.FindCombo->count(), 2);
    EXPECT_EQ(form.FindCombo->itemText(0), QStringLiteral("order"));
    EXPECT_EQ(form.FindCombo->itemText(1), QStringLiteral("cust"));
}

} // namespace
