// The table of stored options: every value survives a write and a read, a value that does not
// convert falls back alone, the stored forms are the store's strings; the font text; the filter
// pairs.
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/ui/UiScale.h"
#include "tests/support/TestSupport.h"
#include "workbench/FontText.h"
#include "workbench/SettingsStore.h"

#include <gtest/gtest.h>

#include <QFile>

#include <variant>

namespace {

// The call runs during static initialization, so the test application exists before any test runs.
const bool registered = UseTestApplication();

using O = TWorkbenchOptions;

// A value of the field that differs from its default, of the field's own kind.
void SetOtherValue(const TOptionValue& v, O& o)
{
    // The Kind must match the type held in Field, since std::get throws when the variant holds a
    // different type. An integer gains 7, so the default timeout of 30 becomes the 37 checked
    // later.
    switch (v.Kind) {
    case TOptionKind::Flag: o.*std::get<bool O::*>(v.Field) = !(o.*std::get<bool O::*>(v.Field)); break;
    case TOptionKind::Integer: o.*std::get<int O::*>(v.Field) += 7; break;
    // The color is given as red 1, green 2 and blue 3, and it is stored as "$00030201", with blue
    // first.
    case TOptionKind::Color: o.*std::get<int O::*>(v.Field) = QColorToColor(QColor(1, 2, 3)); break;
    case TOptionKind::Font:
        o.*std::get<QString O::*>(v.Field) = QStringLiteral("\"DejaVu Sans Mono\", 11, [Bold|Underline], [clNavy]");
        break;
    // Each text includes the option's name, so two text options never get the same value, and it
    // adds a non-ASCII letter, a bar, brackets and a "%".
    case TOptionKind::Text: o.*std::get<QString O::*>(v.Field) = QStringLiteral("other \u00e9 | [x] %1").arg(v.Name);
    }
}

bool SameField(const TOptionValue& v, const O& a, const O& b)
{
    // std::visit picks the member's own type, so a single comparison covers flags, integers and
    // strings.
    return std::visit([&](auto field) { return a.*field == b.*field; }, v.Field);
}

// Every option the table reads set away from its default (blank tabs on, so their count is
// written too).
O AllOtherValues()
{
    O o;
    for (const TOptionValue& v : OptionValues())
        SetOtherValue(v, o);
    // This is set after the loop, so the blank-tab count is written whatever the loop did to this
    // flag.
    o.BlankTabsonStart = true;
    return o;
}

class SettingsStore : public ::testing::Test {
protected:
    TempEnvironment FEnv;

    // The writer lives in an inner block, so its key is closed before the reader opens it. When a
    // list is passed in, it receives the names that ReadOptions could not read.
    O WriteAndRead(const O& written, QStringList* unreadable = nullptr)
    {
        {
            TRegistry reg;
            EXPECT_TRUE(reg.OpenKey(InitializationKey(), true));
            WriteOptions(reg, written);
        }
        TRegistry reg;
        EXPECT_TRUE(reg.OpenKeyReadOnly(InitializationKey()));
        O read;
        const QStringList bad = ReadOptions(reg, read);
        if (unreadable)
            *unreadable = bad;
        return read;
    }
};

TEST_F(SettingsStore, EveryValueRoundTripsAsAStoredString)
{
    const O written = AllOtherValues();
    const O read = WriteAndRead(written);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(InitializationKey()));
    for (const TOptionValue& v : OptionValues()) {
        const QString name = QLatin1String(v.Name);
        SCOPED_TRACE(v.Name);
        // An option marked not written must be absent from the store, and an option marked written
        // must be present.
        EXPECT_EQ(reg.ValueExists(name), v.Written);
        if (!v.Written)
            continue;
        EXPECT_EQ(reg.GetDataType(name), rdString);
        EXPECT_TRUE(SameField(v, read, written));
        // This check shows that SetOtherValue really changed the field, so the round trip above is
        // not passing by accident on a default value.
        EXPECT_FALSE(SameField(v, read, O())) << "the test set no other value";
    }
    // The forms of the store, as its file holds them.
    EXPECT_EQ(reg.ReadString(QStringLiteral("Auto Run On")), QStringLiteral("1"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("ClearOnClose")), QStringLiteral("0"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("LimitQueryHistory")), QStringLiteral("1"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("CommandTimeout")), QStringLiteral("37"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("OutputParamColor")), QStringLiteral("$00030201"));
    // The hive of the current user is backed by a file, which must hold both the value names and
    // the text values.
    const QByteArray file = ReadFileBytes(RegistryHiveFileName(HKEY_CURRENT_USER));
    EXPECT_TRUE(file.contains("Auto Run On")) << file.constData();
    EXPECT_TRUE(file.contains("DejaVu Sans Mono")) << file.constData();
}

// The names, the section and the defaults as the settings' own documentation gives them, written
// out here, so that a misspelt name or a wrong default in the table shows.
TEST_F(SettingsStore, TheTableHoldsTheDocumentedNamesAndDefaults)
{
    // Opened from the root of the user's hive, hence the leading separator.
    EXPECT_EQ(SettingsKey, QStringLiteral("\\Software\\Varnholt Research\\Tavlo"));
    EXPECT_EQ(InitializationKey(), QStringLiteral("\\Software\\Varnholt Research\\Tavlo\\Initialization"));
    // The defaults are the strings expected when untouched options are written.
    const struct {
        const char* Name;
        const char* Default; // as stored; null: computed from the window or the data folder
    } documented[] = {
        {"LastVersionRun", nullptr},
        {"BaseFont", "\"Courier\", 9, [], [clWindowText]"},
        {"WindowPos", "100"},
        {"WindowTop", "100"},
        {"WindowWidth", "620"},
        {"WindowHeight", "480"},
        // Off on a fresh install: Enter in a half-typed statement must not run it.
        {"Auto Run On", "0"},
        {"LimitQueryHistory", "0"},
        {"QueryHistoryLimit", "255"},
        {"ClearOnClose", "1"},
        {"Synch Colours", "0"},
        {"Keep Query History", "1"},
        {"Insert Tab Preference", "0"},
        {"Default Tab Location", "0"},
        {"Default Settings Tab Pos", "3"},
        {"Default Tables Tab Pos", "0"},
        {"User File Filters", "SQL (*.sql)|*.sql|Text (*.txt)|*.txt|All Files (*.*)|*.*|"},
        {"Default Tab", "QueryTab"},
        {"BlankTabsonStart", "0"},
        {"N Blank Tabs", "0"},
        {"ShowTableHints", "0"},
        {"ShowTableHintName", "1"},
        {"ShowTableHintCount", "0"},
        {"ShowTableHintStructure", "1"},
        {"AutoHideTableHints", "0"},
        {"AutoPositionTableHints", "0"},
        {"LeaveHintFocus", "0"},
        {"HistoryListWidth", "175"},
        {"Filter MSSQL Sys Tables", "1"},
        {"Suppress Info Messages", "0"},
        {"Escape Key Clear Active", "1"},
        {"Auto Display Connect Dialog", "1"},
        {"No Connect Dialog on File Open", "0"},
        {"TablesListWidth", nullptr},
        {"AdminTreeWidth", "140"},
        {"AdminVertHeight", "288"},
        {"InstallDir", nullptr},
        {"HelpIndexPage", nullptr},
        {"AutoShowMemos", "0"},
        {"AutoShowBlobs", "0"},
        {"AutoRestoreGrids", "0"},
        {"AutoRunKeyOn", "1"},
        {"AutoRunKey", "F5"},
        {"QuoteChar", "'"},
        {"FilterNullColumns", "1"},
        {"DiplayNullsAs", "(null)"},
        {"KeepSessionLog", "1"},
        {"CommandTimeout", "30"},
        {"AutoSizeMax", "5000"},
        {"spIncludeMasks", "*"},
        {"spExcludeMasks", ""},
        {"OutputParamColor", "clBlue"},
        {"MessagesWindowFont", nullptr},
        {"MessagesWindowColor", nullptr},
        {"MessagesWindowSelectColor", "clHighlight"},
        {"ShowAlterQueries", "0"},
        {"IndexPanelHeight", "80"},
        {"MsgPanelHeight", "50"},
        {"ShowMessagesWindows", "1"},
        {"LogLevel", "4"},
    };
    // Every name of the table is a documented one.
    QStringList names;
    // Only one direction is checked: every name in OptionValues must be documented, but a
    // documented name need not appear in the table.
    for (const auto& d : documented)
        names << QLatin1String(d.Name);
    for (const TOptionValue& v : OptionValues())
        EXPECT_TRUE(names.contains(QLatin1String(v.Name))) << v.Name;
    // The defaults, as written from untouched options (blank tabs on, so their count is written).
    O defaults;
    defaults.BlankTabsonStart = true;
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(InitializationKey(), true));
        WriteOptions(reg, defaults);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(InitializationKey()));
    for (const auto& d : documented) {
        SCOPED_TRACE(d.Name);
        // The table entry is looked up by name. A documented name that is missing from the table,
        // has no fixed default, or is never written is skipped.
        const TOptionValue* v = nullptr;
        for (const TOptionValue& o : OptionValues())
            if (QLatin1String(o.Name) == QLatin1String(d.Name))
                v = &o;
        if (!v || !d.Default || !v->Written)
            continue;
        const QString stored = reg.ReadString(QLatin1String(d.Name));
        const QString expected = QString::fromUtf8(d.Default);
        if (QLatin1String(d.Name) == QLatin1String("BlankTabsonStart"))
            EXPECT_EQ(stored, QStringLiteral("1")); // set above, so the count is written
        else
            EXPECT_EQ(stored, expected);
    }
}

TEST_F(SettingsStore, EachUnreadableValueFallsBackAloneToItsDefault)
{
    const O written = AllOtherValues();
    for (const TOptionValue& v : OptionValues()) {
        // A text option accepts any string, so it has no form that fails to read.
        if (!v.Written || v.Kind == TOptionKind::Text)
            continue; // any text is a text
        SCOPED_TRACE(v.Name);
        {
            TRegistry reg;
            ASSERT_TRUE(reg.OpenKey(InitializationKey(), true));
            WriteOptions(reg, written);
            // A single value is overwritten after all the others are written, so exactly one value
            // is unreadable.
            reg.WriteString(QLatin1String(v.Name), QStringLiteral("not [a] value"));
        }
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(InitializationKey()));
        O read;
        // ReadOptions must report only the broken name, with every other value still read.
        EXPECT_EQ(ReadOptions(reg, read), QStringList{QLatin1String(v.Name)});
        O fallback;
        // A pixel option falls back to its default scaled for the screen, just as a missing
        // WindowWidth reads as Scaled(620) below.
        if (v.Pixels)
            fallback.*std::get<int O::*>(v.Field) = Scaled(fallback.*std::get<int O::*>(v.Field));
        EXPECT_TRUE(SameField(v, read, fallback));
        for (const TOptionValue& other : OptionValues()) {
            if (other.Written && &other != &v) {
                EXPECT_TRUE(SameField(other, read, written)) << other.Name;
            }
        }
    }
}

TEST_F(SettingsStore, MissingValuesAndOddFormsReadAsTheStoreMeansThem)
{
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(InitializationKey(), true));
        // An empty Default Tab reads as the default "QueryTab" and is not reported as unreadable.
        reg.WriteString(QStringLiteral("Default Tab"), QString());
        reg.WriteString(QStringLiteral("Keep Query History"), QStringLiteral("2")); // not 0: ticked
        // The surrounding spaces are tolerated, so " 1 " reads as ticked.
        reg.WriteString(QStringLiteral("Auto Run On"), QStringLiteral(" 1 "));
        reg.WriteInteger(QStringLiteral("CommandTimeout"), 12); // an integer value of an older writer
        // "12x" is the only value reported: it falls back to 255. The binary value also falls back
        // to its default but is not reported.
        reg.WriteString(QStringLiteral("QueryHistoryLimit"), QStringLiteral("12x"));
        reg.WriteBinaryData(QStringLiteral("DiplayNullsAs"), QByteArray("\x01", 1));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(InitializationKey()));
    O read;
    EXPECT_EQ(ReadOptions(reg, read), QStringList{QStringLiteral("QueryHistoryLimit")});
    EXPECT_EQ(read.DefaultTab, QStringLiteral("QueryTab"));
    EXPECT_TRUE(read.KeepQueryHistory);
    EXPECT_TRUE(read.AutoRunOn);
    EXPECT_EQ(read.CommandTimeout, 12);
    EXPECT_EQ(read.FQueryHistoryLimit, 255);
    EXPECT_EQ(read.DiplayNullsAs, QStringLiteral("(null)"));
    EXPECT_EQ(read.WindowWidth, Scaled(620));
    // Values that were never written take their defaults: WindowWidth is scaled, while WindowPos
    // stays 100.
    EXPECT_EQ(read.WindowPos, 100);
}

TEST_F(SettingsStore, BlankTabCountIsWrittenOnlyWhileBlankTabsAreOn)
{
    O o;
    o.NBlankTabs = 3;
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(InitializationKey(), true));
    // The count is 3, but it is not written while blank tabs are off.
    WriteOptions(reg, o);
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("N Blank Tabs")));
    o.BlankTabsonStart = true;
    WriteOptions(reg, o);
    EXPECT_EQ(reg.ReadString(QStringLiteral("N Blank Tabs")), QStringLiteral("3"));
    // ShowAlterQueries is read by ReadOptions but never written by WriteOptions.
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("ShowAlterQueries"))); // read, never written
}

TEST(FontText, WritesAndReadsTheStoredForm)
{
    TFontSpec arial;
    arial.Name = QStringLiteral("Arial");
    arial.Size = 10;
    arial.Bold = arial.Italic = true;
    arial.Color = clBlack;
    // The stored form is a quoted name, the size, the style words joined by bars in brackets, and
    // a color in brackets; the round trip below must give the same spec back.
    EXPECT_EQ(FontToString(arial), QStringLiteral("\"Arial\", 10, [Bold|Italic], [clBlack]"));
    TFontSpec back;
    ASSERT_TRUE(StringToFont(FontToString(arial), back));
    EXPECT_EQ(back, arial);
    EXPECT_EQ(FontToString(TFontSpec()), QStringLiteral("\"Courier\", 9, [], [clWindowText]"));

    // Every text that fails to read must leave the font exactly as it was, which is checked
    // against the "untouched" name.
    const struct {
        const char* Text;
        bool Reads;
        TFontSpec Expected;
    } cases[] = {
        {"\"Courier New\", 12, [Strikeout|Underline], [$00FF0000]",
         true,
         {QStringLiteral("Courier New"), 12, false, false, true, true, clBlue}},
        {"\"Mono\", 8, [], [clHighlight]", true, {QStringLiteral("Mono"), 8, false, false, false, false, clHighlight}},
        // Unknown style words are left out.
        {"\"A\", 7, [Bold|Shadow], [clRed]", true, {QStringLiteral("A"), 7, true, false, false, false, clRed}},
        {"Courier, 9, [], [clWindowText]", false, {}},
        {"\"Courier\", nine, [], [clWindowText]", false, {}},
        {"\"Courier\", 0, [], [clWindowText]", false, {}},
        {"\"Courier\", 9, [], [clNoSuchColour]", false, {}},
        {"\"Courier\", 9", false, {}},
        {"\"Courier\", 9, [], clBlue", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TFontSpec font;
        font.Name = QStringLiteral("untouched");
        const TFontSpec before = font;
        EXPECT_EQ(StringToFont(QString::fromUtf8(c.Text), font), c.Reads);
        EXPECT_EQ(font, c.Reads ? c.Expected : before);
    }
}

TEST(SplitFilterPairs, GivesOneItemPerPair)
{
    const struct {
        const char* Text;
        QStringList Items;
    } cases[] = {
        {"SQL (*.sql)|*.sql|Text (*.txt)|*.txt|All Files (*.*)|*.*|",
         {QStringLiteral("SQL (*.sql)|*.sql"), QStringLiteral("Text (*.txt)|*.txt"),
          QStringLiteral("All Files (*.*)|*.*")}},
        {"SQL|*.sql", {QStringLiteral("SQL|")}},
        {"no bar at all", {}},
        {"", {}},
        {"A|*.a|B", {QStringLiteral("A|*.a")}},
    };
    for (const auto& c : cases) {
        QStringList items;
        SplitFilterPairs(QString::fromUtf8(c.Text), items);
        EXPECT_EQ(items, c.Items) << c.Text;
    }
}

TEST_F(SettingsStore, AnOptionsSectionTavloCreatesIsMarkedAsConverted)
{
    {
        TRegistry reg;
        // Opening a section that did not exist before creates it, and EncryptVer "1" is written
        // into it.
        ASSERT_TRUE(OpenInitializationForWriting(reg));
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(InitializationKey()));
    EXPECT_EQ(reg.ReadString(QStringLiteral("EncryptVer")), QStringLiteral("1"));

    // A section of an earlier installation stays as it is: its logins may still be converted.
    ASSERT_TRUE(reg.OpenKey(InitializationKey(), true));
    reg.DeleteValue(QStringLiteral("EncryptVer"));
    reg.CloseKey();
    TRegistry again;
    // The section already exists, so reopening it does not add EncryptVer back.
    ASSERT_TRUE(OpenInitializationForWriting(again));
    EXPECT_FALSE(again.ValueExists(QStringLiteral("EncryptVer")));
}

} // namespace
