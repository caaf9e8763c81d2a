/*
 * Checks FindCmdSwitch against a table of cases. For each case it gives the 1-based index of the
 * first parameter that, after a switch character, equals the switch name, or -1 when none does;
 * case folding also covers non-ASCII letters. Each case replaces the process parameters with
 * SetCommandLineParams, so the fixture saves them first and restores them on teardown.
 */
#include "core/util/CommandLine.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shows QStrings readably in failure messages.
std::string S(const QString& s)
{
    return s.toStdString();
}

class FindCmdSwitchTest : public testing::Test {
protected:
    FindCmdSwitchTest()
    {
        // Parameters are counted from 1, the same numbering that the expected results below use.
        for (int i = 1; i <= ParamCount(); ++i)
            FSaved << ParamStr(i);
    }
    // Restoring in the destructor also runs when an expectation fails, so later tests see the real
    // parameters.
    ~FindCmdSwitchTest() override { SetCommandLineParams(FSaved); }
    QStringList FSaved;
};

TEST_F(FindCmdSwitchTest, FindsFirstMatchingParameter)
{
    struct Case {
        QStringList params;
        const char16_t* sw;
        const char16_t* chars;
        bool ignoreCase;
        // The expected value is the 1-based parameter index, or -1 when nothing matches.
        short expected;
    };
    // The whole rest of a parameter must equal the switch: "-ab" does not match "a". An empty
    // parameter is skipped, and a lone "-" matches an empty switch name.
    const Case cases[] = {
        {{"file.sql", "/SCC"}, u"scc", u"-/", true, 2},
        {{"file.sql", "/SCC"}, u"scc", u"-/", false, -1},
        {{"file.sql", "/SCC"}, u"SCC", u"-/", false, 2},
        {{"--scc"}, u"scc", u"-/", true, 1},
        // "--" is only shortened when "-" introduces switches.
        {{"--scc"}, u"scc", u"/", true, -1},
        {{"--scc"}, u"-scc", u"", true, 1},
        {{"---x"}, u"-x", u"-", true, 1},
        {{"/scc"}, u"scc", u"-", true, -1},
        {{"scc"}, u"scc", u"-/", true, -1},
        // Without switch characters any first character introduces a switch.
        {{"xscc"}, u"scc", u"", true, 1},
        {{"", "-a"}, u"a", u"", true, 2},
        {{"-a", "-a"}, u"a", u"-", true, 1},
        {{"-ab"}, u"a", u"-", true, -1},
        {{"-"}, u"", u"-", true, 1},
        {{}, u"a", u"-/", true, -1},
        {{"/\u00C4BC"}, u"\u00E4bc", u"/", true, 1},
        {{"/\u00C4BC"}, u"\u00E4bc", u"/", false, -1},
    };
    for (const Case& c : cases) {
        SetCommandLineParams(c.params);
        // The message names the parameters and the switch, so a failing row can be found in the
        // table.
        EXPECT_EQ(FindCmdSwitch(QString::fromUtf16(c.sw), QString::fromUtf16(c.chars), c.ignoreCase), c.expected)
            << S(c.params.join(u' ')) << " / " << S(QString::fromUtf16(c.sw));
    }
}

} // namespace
