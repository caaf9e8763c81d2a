// The structure page of the main window: the column grid as text (per connection kind), printed
// into a PDF and read back, written to a file through the save dialog, and the grids' drawing.
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/util/TextFileStream.h"
#include "platform/Locale.h"
#include "platform/SysUtils.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "tests/support/TestSupport.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The call runs while this file's namespace-scope objects are initialised, before any test starts,
// so every test below uses the workbench application it sets up.
const bool registered = UseWorkbenchTestApplication();

// Every literal in these tests goes through here, so non-ASCII text would be decoded as UTF-8
// rather than Latin-1.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Builds the rule expected under the title row; for example, Dashes(83) is the rule of the MySQL
// layout.
QString Dashes(int n)
{
    return QString(n, u'-');
}

class Structure : public WorkbenchWindowTest {
protected:
    Structure() : WorkbenchWindowTest(false) {}

    // The column grid of a picked table, its title row first.
    void FillGrid(const QString& table, const std::vector<QStringList>& rows)
    {
        // The list is emptied so the given table is the only item and becomes current at row 0.
        // The grid's column count is taken from the title row, so `rows` must not be empty and
        // later rows are expected to be no wider.
        FForm->TablesListBox->clear();
        FForm->TablesListBox->addItem(table);
        FForm->TablesListBox->setCurrentRow(0);
        TStringGrid* grid = FForm->StringGrid1;
        grid->SetColCount(static_cast<int>(rows.front().size()));
        grid->SetRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid->SetCells(c, r, rows[r][c]);
    }

    // Gives the tests their work folder for PDFs and saved files, and `WriteFile` for preparing
    // old content.
    TempEnvironment FEnv;
};

TEST_F(Structure, TextPadsCellsAndRulesTheTitleByKind)
{
    // Thirty characters is wider than the 24-character Field column (four blanks, then "Field" and
    // 19 blanks in the title), so the name overflows its cell.
    const QString longName = S("a_column_name_of_thirty_chars_");
    ASSERT_EQ(longName.size(), 30);
    FillGrid(S("Orders"), {{S(""), S("Field"), S("Type"), S("Size"), S("Null"), S("Key"), S("Default")},
                           {S("1"), longName, S("varchar"), S("40"), S("YES"), S(""), S("x")}});
    // Cell widths are 4, 24, 14, 6, 8, 8 and 8. After the 30-character name plus one blank, the
    // later cells of the row start 7 characters further right than their titles (30 + 1 - 24).
    const QString title = S("    Field                   Type          Size  Null    Key     Default ");
    // The long name is written whole and keeps one blank before the next column.
    const QString row = S("1   ") + longName + S(" varchar       40    YES             x       ");

    const struct {
        TServerKind kind;
        int dashes; // 0: no rule
    } cases[] = {{skMSSQL, 77}, {skStandard, 77}, {skMySQL, 83}, {skMSSQL7, 0}, {skAccess, 0}};
    for (const auto& c : cases) {
        const QStringList lines = FForm->TableStructureText(c.kind);
        QStringList expected{S("Table Structure: Orders"), QString(), title};
        if (c.dashes)
            expected.append(Dashes(c.dashes));
        expected.append(row);
        // `mid(1)` drops the first line, the date line, which changes with the clock and is
        // checked on its own below.
        EXPECT_EQ(lines.mid(1), expected) << c.kind;
    }
}

TEST_F(Structure, DateLineIsTheRegionalShortDateAndLongTime)
{
    FillGrid(S("t"), {{S("x")}});
    // The date is sampled before and after the call, so a clock tick in between still matches one
    // of the two.
    const QString before = FormatDateTime(S("c"), Now(), RegionalSettings());
    const QString line = FForm->TableStructureText(skMySQL).first();
    const QString after = FormatDateTime(S("c"), Now(), RegionalSettings());
    EXPECT_TRUE(line == before || line == after) << line.toStdString();
}

// ---- A MariaDB table printed and saved ------------------------------------------------------

class MySQLStructure : public Structure {
protected:
    void SetUp() override
    {
        Structure::SetUp();
        // `GTEST_SKIP` in `SetUp` skips the body, but `TearDown` still runs. That is why
        // `TearDown` checks `Connected` before sending SQL.
        if (!ConnectMySQLTestServer(OveltDM1->MySQLDatabase1))
            GTEST_SKIP() << "the MariaDB test server is not reachable";
        FForm->UseConnection(skMySQL);
        // The table is dropped first so a table left by an aborted run cannot make the create
        // fail.
        Exec("drop table if exists wbs_items");
        Exec("create table wbs_items (code varchar(10) not null primary key, label varchar(20), note text)");
        FForm->TablesListBox->addItem(S("wbs_items"));
        FForm->TablesListBox->setCurrentRow(0);
        // The click loads the grid from the server's column data for the picked table. Every
        // `MySQLStructure` test reads that grid.
        FForm->TablesListBoxClick();
    }
    void TearDown() override
    {
        if (OveltDM1->MySQLDatabase1->Connected())
            Exec("drop table if exists wbs_items");
        Structure::TearDown();
    }
    void Exec(const char* sql)
    {
        TZMySqlQuery* q = OveltDM1->MySQLAdminQuery;
        // The query is closed before its SQL is replaced, and the whole text becomes the one given
        // statement.
        q->Close();
        q->SQL() = QStringList{S(sql)};
        q->ExecSQL();
    }
};

TEST_F(MySQLStructure, ThreeColumnTableText)
{
    const QStringList lines = FForm->TableStructureText(skMySQL);
    // The MySQL layout has an Extra column and no Size column, and uses the 83-dash rule. Each row
    // is padded to the full width even when its last cells are empty.
    EXPECT_EQ(lines.mid(1), (QStringList{
                                S("Table Structure: wbs_items"),
                                QString(),
                                S("    Field                   Type          Null  Key     Default Extra   "),
                                Dashes(83),
                                S("1   code                    varchar(10)   NO    PRI                     "),
                                S("2   label                   varchar(20)   YES                           "),
                                S("3   note                    text          YES                           "),
                            }));
}

TEST_F(MySQLStructure, PrintsIntoAPdfOrReportsTheRowsWhenCancelled)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString pdf = QDir(FEnv.WorkDir()).filePath(QStringLiteral("structure.pdf"));
    TPrintChoice choice;
    choice.OutputFileName = pdf;
    // Each queued answer serves one print dialog in order. An answer with `OutputFileName` prints
    // into that PDF.
    FDialogs->PrintAnswers.push_back(choice);
    FForm->PrintStructure1->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess p;
    // `-layout` keeps the printed columns apart in the text, and "-" sends it to standard output.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& expected : {S("Table Structure: wbs_items"), Dashes(83), S("varchar(20)"), S("note")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The PDF is removed first, so the check after the cancelled print proves that nothing was
    // written.
    QFile::remove(pdf);
    // `std::nullopt` answers the dialog as cancelled. The form then reports the grid's row count,
    // which must be the first text shown.
    FDialogs->PrintAnswers.push_back(std::nullopt);
    FForm->PrintStructure1->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(FDialogs->Texts().value(0), QString::number(FForm->StringGrid1->RowCount()));
}

// The words pdftotext reads off a PDF, line by line from the top, each with its left edge.
struct TPrintedWord {
    QString Text;
    double Left = 0;
};
// Reads the `-bbox` output of pdftotext, capturing each word's xMin, yMin and text. Callers check
// that pdftotext exists, because a failed start gives empty output and no lines.
std::vector<std::vector<TPrintedWord>> PrintedLines(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(S("pdftotext")), {S("-bbox"), pdf, S("-")});
    p.waitForFinished();
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        S(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    std::vector<std::vector<TPrintedWord>> lines;
    double lastTop = -1;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double top = m.captured(2).toDouble();
        // A word opens a new line when its top differs by more than one point from the previous
        // word's top, not from the top of the line's first word.
        if (lines.empty() || std::abs(top - lastTop) > 1)
            lines.emplace_back();
        lastTop = top;
        QString text = m.captured(3);
        // `&amp;` is replaced last, so an escaped "&amp;lt;" comes out as "&lt;" and not "<".
        text.replace(S("&lt;"), S("<")).replace(S("&gt;"), S(">")).replace(S("&quot;"), S("\"")).replace(S("&amp;"), S("&"));
        lines.back().push_back({text, m.captured(1).toDouble()});
    }
    return lines;
}

// Regression: a cell as wide as its column or wider ran into the next one ("…chars_decimal"),
// and in an editor font of proportional letters the blanks that pad the cells did not line the
// columns up on paper.
TEST_F(MySQLStructure, PrintedColumnsStayApartAndLineUpInAnyEditorFont)
{
    if (QStandardPaths::findExecutable(S("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    Exec("drop table if exists wbs_wide");
    // The name is wider than the Field column, and "decimal(10,2) unsigned" at 22 characters is
    // wider than the 14-character Type column. Both cells must therefore still end one blank
    // before the next column.
    Exec("create table wbs_wide (a_column_name_of_thirty_chars_ decimal(10,2) unsigned not null, id int)");
    FForm->TablesListBox->addItem(S("wbs_wide"));
    FForm->TablesListBox->setCurrentRow(FForm->TablesListBox->count() - 1);
    FForm->TablesListBoxClick();
    const QString pdf = QDir(FEnv.WorkDir()).filePath(S("wide.pdf"));
    // One monospaced and one proportional family are used, since padding with blanks only lines
    // the columns up in the first.
    for (const char* family : {"Courier New", "DejaVu Sans"}) {
        SCOPED_TRACE(family);
        QFont font(QString::fromLatin1(family), 10);
        FForm->SyntaxMemo1->SetFont(font);
        TPrintChoice choice;
        choice.OutputFileName = pdf;
        FDialogs->PrintAnswers.push_back(choice);
        FForm->PrintStructure1->trigger();
        const auto lines = PrintedLines(pdf);
        QFile::remove(pdf);
        // date, "Table Structure: wbs_wide", the title row, the rule, two column rows
        ASSERT_EQ(lines.size(), 6u);
        const auto& title = lines[2];
        const auto& wide = lines[4];
        const auto& narrow = lines[5];
        QStringList wideWords;
        for (const TPrintedWord& w : wide)
            wideWords << w.Text;
        // The name and the type read as separate words, so they did not run together. The type
        // splits at its own blank into "decimal(10,2)" and "unsigned".
        EXPECT_EQ(wideWords, (QStringList{S("1"), S("a_column_name_of_thirty_chars_"), S("decimal(10,2)"),
                                          S("unsigned"), S("NO")}));
        // Field, Type, Null stand above the short row's name, type and "YES".
        ASSERT_GE(title.size(), 3u);
        ASSERT_GE(narrow.size(), 4u);
        // The title's first cell is blank, so title[0] is Field while narrow[0] is the row number
        // "1".
        EXPECT_EQ(title[0].Text, S("Field"));
        EXPECT_EQ(narrow[1].Text, S("id"));
        EXPECT_EQ(narrow[3].Text, S("YES"));
        // Left edges are in PDF points, and half a point of drift is allowed.
        EXPECT_NEAR(title[0].Left, narrow[1].Left, 0.5);
        EXPECT_NEAR(title[1].Left, narrow[2].Left, 0.5);
        EXPECT_NEAR(title[2].Left, narrow[3].Left, 0.5);
    }
    // An assertion failure in the loop returns before this drop, which is why the table is also
    // dropped before it is created.
    Exec("drop table wbs_wide");
}

TEST_F(MySQLStructure, SavingTwiceOffersTheFirstFolder)
{
    QDir work(FEnv.WorkDir());
    ASSERT_TRUE(work.mkpath(S("first")) && work.mkpath(S("second")));
    const QString first = work.filePath(S("first/items.sql"));
    const QString second = work.filePath(S("second/items.sql"));
    // The old content is longer than the new text, so a save that only overwrote the start would
    // leave a tail and fail the comparison.
    FEnv.WriteFile(S("second/items.sql"), "older and longer content that must be replaced whole");

    // These three answers serve the three dialogs in order; the empty name cancels the third save.
    FDialogs->FileAnswers = {first, second, QString()};
    FForm->PrinttoFile1->trigger();
    FForm->PrinttoFile1->trigger();
    FForm->PrinttoFile1->trigger(); // cancelled: nothing written, the folder kept
    ASSERT_EQ(FDialogs->Questions.size(), 3u);
    // The first dialog offers no folder, the second offers the folder of the first file, and the
    // third offers the folder of the second.
    EXPECT_EQ(FDialogs->Questions[0].InitialDir, QString());
    EXPECT_EQ(FDialogs->Questions[0].DefaultExt, S("sql"));
    EXPECT_EQ(QDir(FDialogs->Questions[1].InitialDir), QDir(work.filePath(S("first"))));
    EXPECT_EQ(QDir(FDialogs->Questions[2].InitialDir), QDir(work.filePath(S("second"))));

    const QStringList lines = FForm->TableStructureText(skMySQL);
    for (const QString& path : {first, second}) {
        // The file ends with CRLF, hence the empty last element. The date line is skipped because
        // the reference text is built after the saves. "(missing)" makes an absent file fail the
        // comparison.
        const QStringList written = QString::fromUtf8(ReadFileBytes(path, "(missing)")).split(S("\r\n"));
        EXPECT_EQ(written.mid(1), lines.mid(1) + QStringList{QString()}) << path.toStdString();
    }

    // A folder that has gone is not offered.
    ASSERT_TRUE(QDir(work.filePath(S("second"))).removeRecursively());
    // With the remembered folder deleted, the next dialog falls back to no initial folder.
    FDialogs->FileAnswers = {QString()};
    FForm->PrinttoFile1->trigger();
    EXPECT_EQ(FDialogs->Questions.back().InitialDir, QString());
}

TEST_F(Structure, UnwritableFileRaisesAndLeavesNothing)
{
    FillGrid(S("t"), {{S("x")}});
    // The parent folders do not exist, so creating the file fails and must raise `EFCreateError`
    // without leaving a file.
    const QString path = QDir(FEnv.WorkDir()).filePath(S("missing/folder/t.sql"));
    FDialogs->FileAnswers = {path};
    EXPECT_THROW(FForm->SaveTableStructureToFile(skMySQL), EFCreateError);
    EXPECT_FALSE(QFile::exists(path));
}

// Regression: a failed flush still renamed the short file over the old one, so a full disk left
// an empty file.
TEST_F(Structure, SavingOnAReadOnlyOrFullFolderKeepsTheOldFileAndSaysWhy)
{
    FillGrid(S("t"), {{S("x")}});
    // The lambda makes one save to the given path and returns the error's message, or an empty
    // string when the save raised nothing.
    ExpectFailedSavesKeepTheOldFile(S("t.sql"), [&](const QString& path) {
        FDialogs->FileAnswers = {path};
        try {
            FForm->SaveTableStructureToFile(skMySQL);
        } catch (const EFCreateError& e) {
            return e.Message();
        }
        return QString();
    });
}

// ---- Cell drawing ---------------------------------------------------------------------------

TEST_F(Structure, FixedCellsInButtonTextOneDotIn)
{
    // Row 0 is the title row drawn as a fixed cell, and row 1 is an ordinary cell.
    FillGrid(S("t"), {{S("Field")}, {S("cell")}});
    const struct {
        int row;
        QColor ink;
    } cases[] = {{0, QColor(255, 0, 0)}, {1, QColor(0, 0, 255)}};
    for (const auto& c : cases) {
        QImage image(120, 20, QImage::Format_RGB32);
        // Green is in no palette role, so any green pixel left after drawing is a spot the cell
        // did not paint.
        image.fill(Qt::green);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.font = FForm->StringGrid1->font();
        // Distinct inks for `ButtonText` and `Text` show which role drew the text. Row 0 must come
        // out red and row 1 blue.
        option.palette.setColor(QPalette::ButtonText, QColor(255, 0, 0));
        option.palette.setColor(QPalette::Text, QColor(0, 0, 255));
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Button, Qt::white);
        // The model's own background is cleared, so the palette alone decides the fill.
        FForm->StringGrid1->model()->setData(FForm->StringGrid1->model()->index(c.row, 0), QVariant(),
                                             Qt::BackgroundRole);
        FForm->StringGrid1DrawCell(&painter, option, FForm->StringGrid1->model()->index(c.row, 0));
        painter.end();
        bool ink = false;
        bool edgeInked = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                EXPECT_NE(p, QColor(Qt::green)) << "unfilled at " << x << "," << y;
                if (p != QColor(Qt::white)) {
                    // A pixel counts as ink when the expected channel exceeds the other by more
                    // than 60. Anti-aliased edges blended with white then do not count.
                    const bool dominant = c.ink.red() ? p.red() - p.blue() > 60 : p.blue() - p.red() > 60;
                    ink = ink || dominant;
                    // No ink may touch the top row or the left column, which keeps the text at
                    // least one pixel in from the cell's edge.
                    edgeInked = edgeInked || x == 0 || y == 0;
                }
                // The test stops at the first failure instead of reporting up to 2400 pixels (120
                // × 20). This also skips any remaining case.
                if (HasFailure())
                    return;
            }
        EXPECT_TRUE(ink) << c.row;
        EXPECT_FALSE(edgeInked) << c.row;
    }
}

} // namespace
