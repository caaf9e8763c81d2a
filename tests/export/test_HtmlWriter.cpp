// The HTML writer end to end: real results from MariaDB (native components) and SQLite (ODBC)
// exported through the grid source, read back as text and through a real HTML parser.
#include "export/HtmlWriter.h"

#include "export/ExportComponent.h"
#include "export/ExportWriter.h"
#include "tests/export/ExportTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

using namespace exporttest;

namespace {

// Calls UseTestApplication once before any test body; the constant is never read.
const bool registered = UseTestApplication();

const QString kSelect = QStringLiteral("select id, name, amount, price, born, note from %1 order by id");

// Splits at CRLF, the page's line ending. The file ends without one, so the last entry is the
// closing tags.
QStringList Lines(const QByteArray& page)
{
    return QString::fromUtf8(page).split(QStringLiteral("\r\n"));
}

enum class Kind { MariaDb, Sqlite };

// Maps this file's Kind to a backend.
std::unique_ptr<Backend> MakeBackend(Kind kind)
{
    if (kind == Kind::MariaDb)
        return std::make_unique<MariaDbBackend>();
    return std::make_unique<SqliteBackend>();
}

class HtmlExport : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        Db = MakeBackend(GetParam());
        // A non-empty reason skips the test for that backend.
        const QString why = Db->Open(Env.Env.WorkDir(), kSelect);
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        Grid = std::make_unique<ResultGrid>(Db->DataSet());
        Export.SetDBGrid(&Grid->View);
        Export.SetViewOnly(false);
        Export.SetExportType(xHTML);
        Export.SetOptions({ShowColHeaders});
        // The black-and-white template; the expected lines below carry its colours.
        Export.SetHTML_Template(htBW);
        Target = Env.Env.WorkDir() + QStringLiteral("/out.htm");
    }

    ExportEnvironment Env;
    std::unique_ptr<Backend> Db;
    std::unique_ptr<ResultGrid> Grid;
    TExportDBGrid Export;
    QString Target;
};

TEST_P(HtmlExport, PageLinesAreThoseOfTheTemplateAndTheRows)
{
    Export.SetTitle(QStringLiteral("Results"));
    Export.SetHeader({QStringLiteral("Top")});
    Export.SetFooter({QStringLiteral("Rows: %.0n")});
    Export.SetHTML_Options({htColHeadersBold, htOddRowColoring});
    Export.SetExportFile(Target);
    ASSERT_TRUE(Export.RunExport());
    // The component clears its file name after a run, so every run here sets it again first.
    EXPECT_TRUE(Export.ExportFile().isEmpty());

    const QStringList lines = Lines(ReadBytes(Target));
    ASSERT_GT(lines.size(), 20);
    // Captions are bold white on black. The first data row is odd and gets #F3F3F3 because of
    // htOddRowColoring.
    const QStringList head = {
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                       "<title>Results</title></head>"),
        QStringLiteral("<body bgcolor=\"#FFFFFF\" link=\"blue\" vlink=\"purple\" text=\"#000000\" alink=\"red\">"),
        QStringLiteral("<font color=\"#000000\" face=\"Arial,Helvetica\">"),
        QStringLiteral("Top<br>"),
        QStringLiteral("<br>"),
        QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" border=\"0\" bgcolor=\"#FFFFFF\">"),
        QStringLiteral("<tr valign=\"top\" bgcolor=\"#000000\">"),
        QStringLiteral("<td><b><font face=\"Arial,Helvetica\" color=\"#FFFFFF\">id</font></b></td>"),
        QStringLiteral("<td><b><font face=\"Arial,Helvetica\" color=\"#FFFFFF\">name</font></b></td>"),
        QStringLiteral("<td><b><font face=\"Arial,Helvetica\" color=\"#FFFFFF\">amount</font></b></td>"),
        QStringLiteral("<td><b><font face=\"Arial,Helvetica\" color=\"#FFFFFF\">price</font></b></td>"),
        QStringLiteral("<td><b><font face=\"Arial,Helvetica\" color=\"#FFFFFF\">born</font></b></td>"),
        QStringLiteral("<td><b><font face=\"Arial,Helvetica\" color=\"#FFFFFF\">note</font></b></td>"),
        QStringLiteral("</tr>"),
        QStringLiteral("<tr valign=\"top\" bgcolor=\"#F3F3F3\">"),
        QStringLiteral("<td><font face=\"Arial,Helvetica\">1</td>"),
        QStringLiteral("<td><font face=\"Arial,Helvetica\">Grüße 名 ÿ</td>"),
    };
    EXPECT_EQ(lines.mid(0, head.size()), head);
    // Row 2: the even background, markup escaped, NULL as a non-breaking space, line breaks.
    const qsizetype row2 = lines.indexOf(QStringLiteral("<tr valign=\"top\" bgcolor=\"#FFFFFF\">"));
    ASSERT_GT(row2, 0);
    // Name is escaped markup, and the NULL amount becomes &nbsp;.
    EXPECT_EQ(lines[row2 + 2],
              QStringLiteral("<td><font face=\"Arial,Helvetica\">&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;</td>"));
    EXPECT_EQ(lines[row2 + 3], QStringLiteral("<td><font face=\"Arial,Helvetica\">&nbsp;</td>"));
    // The note spans three lines. Each line break becomes <br> and a CRLF, and the tab becomes
    // three &nbsp;.
    EXPECT_EQ(lines.mid(row2 + 6, 3),
              (QStringList{QStringLiteral("<td><font face=\"Arial,Helvetica\">line one<br>"),
                           QStringLiteral("line two<br>"), QStringLiteral("three&nbsp;&nbsp;&nbsp;tabbed</td>")}));
    // The footer follows the table on its line, with %.0n as the row count 4. An empty line comes
    // before the closing tags.
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{QStringLiteral("</table><br>Rows: 4<br>"), QString(),
                                                        QStringLiteral("</font></body></html>")}));
}

TEST_P(HtmlExport, EveryCellRoundTripsThroughAnHtmlParser)
{
    Export.SetExportFile(Target);
    ASSERT_TRUE(Export.RunExport());
    const ParsedPage page = ParseHtml(Target);
    ASSERT_TRUE(page.Error.isEmpty()) << page.Error.toStdString();

    // What the data set itself gives, read with its own cursor.
    TDataSet* ds = Db->DataSet();
    std::vector<QStringList> expected;
    QStringList captions;
    // Expected captions are the field names of all six fields.
    for (int c = 0; c < ds->FieldCount(); ++c)
        captions << ds->Fields(c)->FieldName();
    expected.push_back(captions);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList cells;
        for (int c = 0; c < ds->FieldCount(); ++c) {
            TField* f = ds->Fields(c);
            // Memo fields are compared by AsString, others by DisplayText. ParsedCell turns each
            // value into what the parser is expected to read back.
            cells << ParsedCell(f->DataType() == ftMemo ? f->AsString() : f->DisplayText());
        }
        expected.push_back(cells);
    }
    EXPECT_EQ(page.Rows, expected);

    // And the texts as inserted, where no backend formats them.
    ASSERT_EQ(page.Rows.size(), 5u);
    const std::vector<Row> rows = Rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        // A null name reads back as one non-breaking space.
        EXPECT_EQ(page.Rows[r + 1][1], rows[r].Name ? QString::fromUtf8(rows[r].Name) : QString(QChar(0xA0)));
        EXPECT_EQ(page.Rows[r + 1][5], ParsedCell(rows[r].Note));
    }
    // The default options link web and mail addresses.
    EXPECT_EQ(page.Links,
              (QStringList{QStringLiteral("http://example.com/a?b=1&c=2"), QStringLiteral("mailto:bob@example.com")}));
}

TEST_P(HtmlExport, ViewingWritesATemporaryFileAndOpensIt)
{
    // With a viewer registered for htm, a viewing export writes a temporary file and opens it.
    ExportEnvironment::RegisterViewer(QStringLiteral("htm"), QStringLiteral("htmlfile"));
    Export.SetViewOnly(true);
    ASSERT_TRUE(Export.RunExport());
    ASSERT_EQ(Env.Dialogs->Opened.size(), 1);
    const QString opened = Env.Dialogs->Opened.front();
    const QFileInfo info(opened);
    EXPECT_EQ(info.absolutePath(), QDir(Env.TempDir).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("exp")));
    EXPECT_EQ(info.suffix(), QStringLiteral("htm"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(opened).constData(), &st), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(ReadBytes(opened).endsWith("</font></body></html>"));
    // The temporary file is recorded, and DeleteExportTempFiles removes every recorded file.
    EXPECT_TRUE(ExportTempFiles().contains(opened));
    EXPECT_TRUE(Env.Dialogs->Questions.empty()); // no file was asked for

    DeleteExportTempFiles();
    EXPECT_FALSE(QFile::exists(opened));
}

INSTANTIATE_TEST_SUITE_P(Backends, HtmlExport, ::testing::Values(Kind::MariaDb, Kind::Sqlite),
                         [](const auto& info) { return info.param == Kind::MariaDb ? "MariaDB" : "SQLite"; });

// ---------------------------------------------------------------------------------------------
// Options, events and failures, over the SQLite result.

class HtmlOptions : public ::testing::Test {
protected:
    // Each event appends one word to Events, so tests compare the order of begin, footer, finished
    // and failed.
    void SetUp() override
    {
        ASSERT_TRUE(Db.Open(Env.Env.WorkDir(), kSelect).isEmpty());
        Grid = std::make_unique<ResultGrid>(Db.DataSet());
        Export.SetDBGrid(&Grid->View);
        Export.SetViewOnly(false);
        Export.SetExportType(xHTML);
        Export.SetOptions({ShowColHeaders});
        Export.SetHTML_Options({});
        Export.SetHTML_Template(htBW);
        Target = Env.Env.WorkDir() + QStringLiteral("/out.htm");
        Export.OnBeginExport = [this](TExportXComponent*) { Events << QStringLiteral("begin"); };
        Export.OnExportFinished = [this](TExportXComponent*) { Events << QStringLiteral("finished"); };
        Export.OnExportFailed = [this](TExportXComponent*) { Events << QStringLiteral("failed"); };
        // The footer event gets the row count.
        Export.OnWriteFooter = [this](TExportXComponent*, int n) { Events << QStringLiteral("footer %1").arg(n); };
    }

    // The file name is set on each call because a run clears it.
    QString Run()
    {
        Export.SetExportFile(Target);
        EXPECT_TRUE(Export.RunExport());
        return QString::fromUtf8(ReadBytes(Target));
    }

    ExportEnvironment Env;
    SqliteBackend Db;
    std::unique_ptr<ResultGrid> Grid;
    TExportDBGrid Export;
    QString Target;
    QStringList Events;
};

TEST_F(HtmlOptions, EachOptionChangesWhatThePageHolds)
{
    struct Case {
        const char* Name;
        std::function<void(TExportDBGrid&)> Setup;
        QStringList Present;
        QStringList Absent;
    };
    const QString cell = QStringLiteral("<td><font face=\"Arial,Helvetica\">");
    // Each case starts from the same reset settings; Present texts must appear in the page and
    // Absent ones must not.
    const std::vector<Case> cases = {
        {"grid lines",
         [](auto& e) { e.SetHTML_Options({htShowGridLines}); },
         {QStringLiteral("border=\"1\" bgcolor=\"#FFFFFF\">")},
         {}},
        {"plain captions",
         [](auto&) {},
         {QStringLiteral("<td><font face=\"Arial,Helvetica\" color=\"#FFFFFF\">id</font></td>")},
         {QStringLiteral("<b>")}},
        {"no column captions",
         [](auto& e) { e.SetOptions({}); },
         {QStringLiteral("bgcolor=\"#FFFFFF\">\r\n<tr valign=\"top\">\r\n") + cell + QStringLiteral("1</td>")},
         {QStringLiteral(">id</font>")}},
        {"row numbers",
         [](auto& e) {
             // An extra first column captioned Item numbers the rows 1 to 4. Since the ids are
             // also 1 to 4, each row starts with the same number twice.
             e.SetOptions({ShowColHeaders, NumberRows});
         },
         {QStringLiteral(">Item</font></td>\r\n"),
          QStringLiteral("<tr valign=\"top\">\r\n") + cell + QStringLiteral("1</td>\r\n") + cell +
              QStringLiteral("1</td>"),
          QStringLiteral("<tr valign=\"top\">\r\n") + cell + QStringLiteral("4</td>\r\n") + cell +
              QStringLiteral("4</td>")},
         {}},
        {"title as heading",
         [](auto& e) {
             // The tab is removed from the title, giving AB in both the title tag and the heading.
             e.SetTitle(QStringLiteral("A\tB"));
             e.SetHTML_Options({htDisplayTitle});
         },
         {QStringLiteral("<title>AB</title>"), QStringLiteral("\r\n<h1>AB</h1>\r\n")},
         {}},
        {"rules",
         [](auto& e) {
             e.SetHeader({QStringLiteral("Top")});
             e.SetFooter({QStringLiteral("End")});
             // Rules take the place of the break after the header and before the footer.
             e.SetHTML_Options({htHorzRules});
         },
         {QStringLiteral("\r\nTop<br>\r\n<hr>\r\n"),
          QStringLiteral("</table><hr>End<br>\r\n\r\n</font></body></html>")},
         {}},
        {"line breaks ignored",
         [](auto& e) {
             e.SetHeader({QStringLiteral("Top"), QStringLiteral("Second")});
             e.SetFooter({QStringLiteral("End")});
             // No <br> anywhere; line breaks stay as CRLF in the text, and the tab is dropped
             // rather than turned into spaces.
             e.SetHTML_Options({htIgnoreLineBreaks});
         },
         {QStringLiteral("\r\nTop\r\nSecond\r\n\r\n<table"), QStringLiteral("line one\r\nline two\r\nthreetabbed</td>"),
          QStringLiteral("</table>End\r\n\r\n")},
         {QStringLiteral("<br>"), QStringLiteral("&nbsp;&nbsp;")}},
        {"custom template",
         [](auto& e) { e.SetHTML_CustomTemplate(QStringLiteral("a;b;c;d;e;f;g;h;i;j;k")); },
         {QStringLiteral(
              "<body bgcolor=\"a\" link=\"b\" vlink=\"c\" text=\"j\" alink=\"d\">\r\n<font color=\"e\" face=\"f\">"),
          QStringLiteral("<tr valign=\"top\" bgcolor=\"g\">\r\n<td><font face=\"f\" color=\"h\">id"),
          QStringLiteral("border=\"0\" bgcolor=\"i\">")},
         {}},
        {"links in header and footer, none in captions",
         [](auto& e) {
             e.SetHeader({QStringLiteral("Docs: http://x.org/h")});
             e.SetFooter({QStringLiteral("Ask ann@x.org")});
             e.SetCaptions({QStringLiteral("see http://x.org/c")});
             // Header and footer texts are linked, but the caption text is not.
             e.SetHTML_Options({htAutoLink});
         },
         {QStringLiteral("\r\nDocs: <a href=\"http://x.org/h\">http://x.org/h</a><br>\r\n<br>\r\n"),
          QStringLiteral("</table><br>Ask <a href=\"mailto:ann@x.org\">ann@x.org</a><br>\r\n\r\n"),
          QStringLiteral("color=\"#FFFFFF\">see http://x.org/c</font>")},
         {}},
        {"odd rows of a template without #",
         [](auto& e) {
             e.SetHTML_Template(htClassic);
             // This template's colours are written into the page as given, so one row colour
             // appears without # and the other with.
             e.SetHTML_Options({htOddRowColoring});
         },
         {QStringLiteral("<tr valign=\"top\" bgcolor=\"007AEC\">"),
          QStringLiteral("<tr valign=\"top\" bgcolor=\"#006BCE\">")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The settings are reset each round because one component serves every case.
        Export.SetTitle(QString());
        Export.SetHeader({});
        Export.SetFooter({});
        Export.SetCaptions({});
        Export.SetOptions({ShowColHeaders});
        Export.SetHTML_Options({});
        Export.SetHTML_CustomTemplate(QString());
        Export.SetHTML_Template(htBW);
        c.Setup(Export);
        const QString page = Run();
        for (const QString& p : c.Present)
            EXPECT_TRUE(page.contains(p)) << p.toStdString();
        for (const QString& a : c.Absent)
            EXPECT_FALSE(page.contains(a)) << a.toStdString();
    }
}

// A tab is three non-breaking spaces on the page whatever follows it, and still ends the word of
// an automatic link on either side.
TEST(HtmlTabs, ATabReadsAsThreeSpacesAndEndsALinksWord)
{
    struct Case {
        QString Value;
        QString Cell;      // as the parser reads it
        QStringList Links; // the links of the cell
    };
    // Three non-breaking spaces.
    const QString nbsp3(3, QChar(0xA0));
    const std::vector<Case> cases = {
        {QStringLiteral("a\t;b"), QStringLiteral("a") + nbsp3 + QStringLiteral(";b"), {}},
        {QStringLiteral("x\t&y\t<z>"),
         QStringLiteral("x") + nbsp3 + QStringLiteral("&y") + nbsp3 + QStringLiteral("<z>"),
         {}},
        {QStringLiteral("mail\tbob@example.com\tnow"),
         QStringLiteral("mail") + nbsp3 + QStringLiteral("bob@example.com") + nbsp3 + QStringLiteral("now"),
         {QStringLiteral("mailto:bob@example.com")}},
        {QStringLiteral("go\tmailto:ann@x.org\tthen"),
         QStringLiteral("go") + nbsp3 + QStringLiteral("ann@x.org") + nbsp3 + QStringLiteral("then"),
         {QStringLiteral("mailto:ann@x.org")}},
        {QStringLiteral("see\thttp://x.org/a?b=1\t;c"),
         QStringLiteral("see") + nbsp3 + QStringLiteral("http://x.org/a?b=1") + nbsp3 + QStringLiteral(";c"),
         {QStringLiteral("http://x.org/a?b=1")}},
    };
    ExportEnvironment env;
    SqliteBackend db;
    // The values are placed between quotes as they are, so no case value may hold a single quote.
    db.Create = [&](const QString& table) {
        QStringList sql{QStringLiteral("create table %1 (id int, note text)").arg(table)};
        for (std::size_t i = 0; i < cases.size(); ++i)
            sql << QStringLiteral("insert into %1 values (%2, '%3')").arg(table).arg(i).arg(cases[i].Value);
        return sql;
    };
    ASSERT_TRUE(db.Open(env.Env.WorkDir(), QStringLiteral("select id, note from %1 order by id")).isEmpty());
    ResultGrid grid(db.DataSet());
    TExportDBGrid exporter;
    exporter.SetDBGrid(&grid.View);
    exporter.SetViewOnly(false);
    exporter.SetExportType(xHTML);
    // Without ShowColHeaders the page has only data rows, so row i is case i.
    exporter.SetOptions({});
    exporter.SetHTML_Options({htAutoLink});
    const QString target = env.Env.WorkDir() + QStringLiteral("/tabs.htm");
    exporter.SetExportFile(target);
    ASSERT_TRUE(exporter.RunExport());
    const ParsedPage page = ParseHtml(target);
    ASSERT_TRUE(page.Error.isEmpty()) << page.Error.toStdString();
    ASSERT_EQ(page.Rows.size(), cases.size());
    QStringList links;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Value.toStdString());
        // Two columns, id and note.
        ASSERT_EQ(page.Rows[i].size(), 2);
        EXPECT_EQ(page.Rows[i][1], cases[i].Cell);
        links << cases[i].Links;
    }
    // The page's links in order across all cells, which must equal the cases' links joined.
    EXPECT_EQ(page.Links, links);
}

// AutoLinkText works on text that is already escaped, so &amp; stays in both href and link text.
// Schemes keep their case. A mail address needs text before the @ and a dot after it with text
// between. A link ends before <br>.
TEST(HtmlAutoLink, AddressesBecomeLinksAndLoneAtSignsStayText)
{
    struct Case {
        const char* In;
        const char* Out;
    };
    const Case cases[] = {
        {"go http://x.org/a?b=1&amp;c=2 now",
         "go <a href=\"http://x.org/a?b=1&amp;c=2\">http://x.org/a?b=1&amp;c=2</a> now"},
        {"mail bob@example.com here", "mail <a href=\"mailto:bob@example.com\">bob@example.com</a> here"},
        {"write to MAILTO:ann@x.de", "write to <a href=\"MAILTO:ann@x.de\">ann@x.de</a>"},
        {"a @ b", "a @ b"},
        {"user@host only", "user@host only"},
        {"@start.com", "@start.com"},
        {"x@.com", "x@.com"},
        {"two ftp://a.b and HTTPS://c.d",
         "two <a href=\"ftp://a.b\">ftp://a.b</a> and <a href=\"HTTPS://c.d\">HTTPS://c.d</a>"},
        {"a@b c@d.e", "a@b <a href=\"mailto:c@d.e\">c@d.e</a>"},
        {"no links here", "no links here"},
        {"http://x.org/h<br>\r\nnext", "<a href=\"http://x.org/h\">http://x.org/h</a><br>\r\nnext"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(THTMLExport::AutoLinkText(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
}

TEST_F(HtmlOptions, FooterPatternsFormatOnlyTheirPlaceholders)
{
    // The row count 4 fills %g, %f and %n with their width and precision. %d and %s stay as typed,
    // %% becomes %, and a trailing % stays. For example, %5.1f gives "  4.0" and %-4g gives "4
    // ".
    const std::pair<const char*, const char*> cases[] = {
        {"Rows: %.0n", "Rows: 4"},      {"100%", "100%"},
        {"%d rows, %s", "%d rows, %s"}, {"%g of %% done", "4 of % done"},
        {"%5.1f|%-4g|", "  4.0|4   |"}, {"trailing %", "trailing %"},
    };
    for (const auto& [pattern, text] : cases) {
        SCOPED_TRACE(pattern);
        Events.clear();
        Export.SetFooter({QString::fromUtf8(pattern)});
        const QString page = Run();
        EXPECT_TRUE(page.endsWith(QStringLiteral("</table><br>") + QString::fromUtf8(text) +
                                  QStringLiteral("<br>\r\n\r\n</font></body></html>")))
            << page.right(80).toStdString();
        // The footer event fires once, with the row count, between begin and finished, and no
        // dialog is shown.
        EXPECT_EQ(Events,
                  (QStringList{QStringLiteral("begin"), QStringLiteral("footer 4"), QStringLiteral("finished")}));
        EXPECT_TRUE(Env.Dialogs->Messages.empty());
    }
}

TEST_F(HtmlOptions, CancelledRunsFailOnceAndLeaveTheTargetAlone)
{
    ASSERT_TRUE(QFile(Target).open(QIODevice::WriteOnly));
    {
        QFile f(Target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // After the append, Events holds one entry at the first run's begin, so that run is cancelled.
    // On the second run it holds three, so the flag is set false. Both runs read the flag as 0 on
    // entry.
    Export.OnBeginExport = [this](TExportXComponent* sender) {
        Events << QStringLiteral("begin %1").arg(sender->ExportCancelled());
        sender->SetExportCancelled(Events.size() == 1);
    };
    Export.SetExportFile(Target);
    // A cancelled run writes nothing, so the old content survives and no footer event fires.
    EXPECT_FALSE(Export.RunExport());
    EXPECT_EQ(ReadBytes(Target), QByteArray("old"));
    EXPECT_TRUE(Export.ExportFile().isEmpty());
    EXPECT_EQ(Events, (QStringList{QStringLiteral("begin 0"), QStringLiteral("failed")}));

    // The flag lasts one run only.
    Export.SetExportFile(Target);
    EXPECT_TRUE(Export.RunExport());
    EXPECT_EQ(Events.mid(2),
              (QStringList{QStringLiteral("begin 0"), QStringLiteral("footer 4"), QStringLiteral("finished")}));
}

TEST_F(HtmlOptions, SaveDialogAsksWithTheTypesFilterAndCancelFails)
{
    // No viewer is registered for "htm": a viewing export goes to a file the user names.
    Export.SetViewOnly(true);
    // With no file answer queued, the save dialog returns no file and the run fails without
    // opening anything.
    EXPECT_FALSE(Export.RunExport());
    ASSERT_EQ(Env.Dialogs->Questions.size(), 1u);
    const auto& q = Env.Dialogs->Questions.front();
    EXPECT_EQ(q.Kind, TScriptedDialogs::TKind::SaveFile);
    EXPECT_EQ(q.Caption, QStringLiteral("Export to HTML File"));
    // The filter is pairs of description and pattern separated by |.
    EXPECT_EQ(q.Filter, QStringLiteral("HTML files (*.htm)|*.htm|All Files (*.*)|*.*"));
    EXPECT_EQ(q.DefaultExt, QStringLiteral("htm"));
    EXPECT_EQ(Events, QStringList{QStringLiteral("failed")});
    EXPECT_TRUE(Env.Dialogs->Opened.isEmpty());

    // With an answer queued, the same run writes to that file.
    Env.Dialogs->FileAnswers.push_back(Target);
    EXPECT_TRUE(Export.RunExport());
    EXPECT_TRUE(ReadBytes(Target).endsWith("</font></body></html>"));
    EXPECT_TRUE(Export.ExportFile().isEmpty());
}

TEST_F(HtmlOptions, WriteFailuresAreReportedOnceWithTheWritersMessage)
{
    const QString message = QStringLiteral(
        "Export failed. Try again with a different file name. Please ensure that there is enough room on the "
        "destination drive and that the target drive is not write-protected.\r\n\r\nNetwork users: Please ensure "
        "that the network drive/folder you are trying to write to is connected and accessible.");
    struct Case {
        const char* Name;
        QString File;
        unsigned long long Limit; // 0: none
        QStringList Events;
        const char* Cause;
    };
    // The missing folder fails before the footer is formatted. The size limit fails only when the
    // page is written, after the footer event.
    const Case cases[] = {
        {"missing folder",
         Env.Env.WorkDir() + QStringLiteral("/no/such/folder/out.htm"),
         0,
         {QStringLiteral("begin"), QStringLiteral("failed")},
         std::strerror(ENOENT)},
        // The page is written out after its footer has been formatted.
        {"full disk",
         Target,
         3000,
         {QStringLiteral("begin"), QStringLiteral("footer 4"), QStringLiteral("failed")},
         std::strerror(EFBIG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Events.clear();
        Env.Dialogs->Messages.clear();
        Export.SetExportFile(c.File);
        bool ok;
        {
            // The limit lives only for this run; leaving the block lifts it before the checks.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.Limit)
                limit = std::make_unique<FileSizeLimit>(c.Limit);
            // The long text makes the page larger than the limit.
            ok = Export.RunExport();
        }
        EXPECT_FALSE(ok);
        // The cause follows the message.
        EXPECT_EQ(Env.Dialogs->Texts(), QStringList{message + QStringLiteral("\r\n\r\n") + c.File +
                                                    QStringLiteral(": ") + QString::fromLocal8Bit(c.Cause)});
        EXPECT_EQ(Env.Dialogs->Messages.front().Type, mtError);
        EXPECT_EQ(Events, c.Events);
        EXPECT_TRUE(Export.ExportFile().isEmpty());
    }
}

TEST_F(HtmlOptions, AFailedViewingExportIsNotOpenedAndItsFileStillGoesAtTheEnd)
{
    ExportEnvironment::RegisterViewer(QStringLiteral("htm"), QStringLiteral("htmlfile"));
    Export.SetViewOnly(true);
    // Files recorded earlier are taken out below, so only this run's file is counted.
    const QStringList before = ExportTempFiles();
    bool ok;
    {
        FileSizeLimit limit(3000);
        ok = Export.RunExport();
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Env.Dialogs->Opened.isEmpty());
    QStringList made = ExportTempFiles();
    for (const QString& name : before)
        made.removeOne(name);
    // Exactly one new temporary file. It stays on disk after the failure until
    // DeleteExportTempFiles removes it.
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(QFile::exists(made.front()));
    DeleteExportTempFiles();
    EXPECT_FALSE(QFile::exists(made.front()));
}

TEST_F(HtmlOptions, ATemporaryFileThatCannotBeMadeEndsTheRunCleanly)
{
    ExportEnvironment::RegisterViewer(QStringLiteral("htm"), QStringLiteral("htmlfile"));
    // The temporary folder does not exist, so the temporary file cannot be made. The export file
    // name set below does not matter when viewing.
    qputenv("TMPDIR", QFile::encodeName(Env.Env.WorkDir() + QStringLiteral("/missing")));
    Export.SetViewOnly(true);
    Export.SetExportFile(QStringLiteral("ignored.htm"));
    QString error;
    try {
        Export.RunExport();
    } catch (const Exception& e) {
        error = e.Message();
    }
    // The message names the folder, then the cause after ": ".
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create a temporary export file in \"") + Env.Env.WorkDir() +
                                 QStringLiteral("/missing\": ")))
        << error.toStdString();
    // The run fails before OnBeginExport, so only the failed event is recorded.
    EXPECT_EQ(Events, QStringList{QStringLiteral("failed")});
    EXPECT_TRUE(Export.ExportFile().isEmpty());
    EXPECT_TRUE(Env.Dialogs->Opened.isEmpty());
}

TEST_F(HtmlOptions, AViewerThatCannotStartIsReportedAndTheExportStillCompletes)
{
    ExportEnvironment::RegisterViewer(QStringLiteral("htm"), QStringLiteral("htmlfile"));
    // Opening the viewer fails. The run still returns true and ends with finished, showing one
    // error message.
    Env.Dialogs->ShellOpenResult = false;
    Export.SetViewOnly(true);
    EXPECT_TRUE(Export.RunExport());
    EXPECT_EQ(Env.Dialogs->Texts(),
              QStringList{QStringLiteral("Error occured while trying to view data exported to the HTML format.\r\n\r\n"
                                         "If this problem persists, you may want to consider re-installing the HTML "
                                         "Viewer Application.")});
    EXPECT_EQ(Events.last(), QStringLiteral("finished"));
}

TEST_F(HtmlOptions, TimeStampFollowsTheRegionalSettings)
{
    // TimeStamp writes a Created line before the table. The pattern accepts any date and time in
    // dd.MM.yyyy HH:mm:ss form, so the current time does not matter.
    Env.SetInternational({{"sShortDate", "dd.MM.yyyy"}, {"sDate", "."}, {"sTimeFormat", "HH:mm:ss"}});
    Export.SetOptions({ShowColHeaders, TimeStamp});
    const QString page = Run();
    const QRegularExpression stamp(
        QStringLiteral("\r\nCreated: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d<br><br>\r\n<table"));
    EXPECT_TRUE(stamp.match(page).hasMatch()) << page.left(400).toStdString();
}

} // namespace
