// Shared by the export tests: one small result in MariaDB and in SQLite (through ODBC), a result
// grid over it, the scripted dialogs, and a real HTML parser that reads an exported page back.
#pragma once

#include "export/GridExportSource.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/data/ADODB.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

namespace exporttest {

// The rows every backend holds: NULLs, numbers, money, dates, long text, line breaks, tabs,
// markup characters and non-ASCII text.
struct Row {
    const char* Id;
    const char* Name;   // nullptr: NULL
    const char* Amount; // decimal(12,2)
    const char* Price;  // double
    const char* Born;   // date
    QString Note;       // text
};

inline QString LongText()
{
    QString s;
    for (int i = 0; i < 300; ++i)
        s += QStringLiteral("long text %1 ").arg(i, 3, 10, QLatin1Char('0'));
    return s.trimmed();
}

inline std::vector<Row> Rows()
{
    return {
        {"1", "Grüße 名 ÿ", "12.50", "3.25", "2024-02-29", QStringLiteral("plain")},
        {"2", "<b>\"Tom\" & Jerry</b>", nullptr, "-0.5", nullptr,
         QStringLiteral("line one\nline two\r\nthree\ttabbed")},
        {"3", nullptr, "1234567.89", "1e20", "1999-12-31", LongText()},
        {"4", "see http://example.com/a?b=1&c=2 now", "0.00", "0", "2000-01-01",
         QStringLiteral("mail bob@example.com here")},
    };
}

inline QString Literal(const char* v)
{
    return v ? QLatin1Char('\'') + QString::fromUtf8(v).replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'')
             : QStringLiteral("NULL");
}

inline QStringList CreateStatements(const QString& table)
{
    QStringList sql;
    sql << QStringLiteral("create table %1 (id int primary key, name varchar(200), amount decimal(12,2), "
                          "price double precision, born date, note text)")
               .arg(table);
    for (const Row& r : Rows())
        sql << QStringLiteral("insert into %1 values (%2, %3, %4, %5, %6, %7)")
                   .arg(table, QString::fromLatin1(r.Id), Literal(r.Name),
                        r.Amount ? QString::fromLatin1(r.Amount) : QStringLiteral("NULL"), QString::fromLatin1(r.Price),
                        Literal(r.Born),
                        QLatin1Char('\'') + QString(r.Note).replace(QLatin1Char('\''), QStringLiteral("''")) +
                            QLatin1Char('\''));
    return sql;
}

// One opened result of the rows above, from one backend.
class Backend {
public:
    virtual ~Backend() = default;
    // Empty, or why the backend cannot run.
    virtual QString Open(const QString& workDir, const QString& select) = 0;
    virtual TDataSet* DataSet() = 0;
    // The statements that create and fill the table.
    std::function<QStringList(const QString&)> Create = CreateStatements;
    QString Table = QStringLiteral("exp_rows_%1").arg(QCoreApplication::applicationPid());
};

class MariaDbBackend : public Backend {
public:
    ~MariaDbBackend() override
    {
        if (FDb.Connected()) {
            FQuery.Close();
            TZMySqlQuery drop;
            drop.SetDatabase(&FDb);
            drop.SQL() << QStringLiteral("drop table if exists %1").arg(Table);
            try {
                drop.ExecSQL();
            } catch (const Exception&) {
            }
        }
    }
    QString Open(const QString&, const QString& select) override
    {
        if (!ConnectMySQLTestServer(&FDb))
            return QStringLiteral("MariaDB test server not reachable");
        for (const QString& s : QStringList{QStringLiteral("drop table if exists %1").arg(Table)} + Create(Table)) {
            TZMySqlQuery q;
            q.SetDatabase(&FDb);
            q.SQL() << s;
            q.ExecSQL();
        }
        FQuery.SetDatabase(&FDb);
        FQuery.setObjectName(QStringLiteral("MySQLQuery"));
        FQuery.SQL() << QString(select).arg(Table);
        FQuery.Open();
        return {};
    }
    TDataSet* DataSet() override { return &FQuery; }

private:
    TZMySqlDatabase FDb;
    TZMySqlQuery FQuery;
};

class SqliteBackend : public Backend {
public:
    QString Open(const QString& workDir, const QString& select) override
    {
        FConn.SetConnectionString(
            QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=%1/rows.db\"")
                .arg(workDir));
        FConn.Open();
        for (const QString& s : Create(Table)) {
            TADOQuery q;
            q.SetConnection(&FConn);
            q.SQL() << s;
            q.ExecSQL();
        }
        FQuery.SetConnection(&FConn);
        FQuery.setObjectName(QStringLiteral("ADOQuery"));
        FQuery.SQL() << QString(select).arg(Table);
        FQuery.Open();
        return {};
    }
    TDataSet* DataSet() override { return &FQuery; }

private:
    TADOConnection FConn;
    TADOQuery FQuery;
};

// The result grid as the main window builds it: a view over the data source's model.
struct ResultGrid {
    explicit ResultGrid(TDataSet* dataSet)
    {
        Source.setObjectName(QStringLiteral("MainDataSource"));
        Source.SetDataSet(dataSet);
        Model.SetDataSource(&Source);
        View.setObjectName(QStringLiteral("DBResultsGrid"));
        View.setModel(&Model);
    }
    TDataSource Source;
    DataSetModel Model;
    QTableView View;
};

// Scripted dialogs, file associations from the settings store, and fixed regional settings.
class ExportEnvironment {
public:
    ExportEnvironment()
    {
        auto dialogs = std::make_unique<TScriptedDialogs>();
        Dialogs = dialogs.get();
        FOldDialogs = SetDialogService(std::move(dialogs));
        FOldAssoc = SetFileAssociations(CreateRegistryFileAssociations());
        SetInternational({{"sDecimal", "."},
                          {"sThousand", ","},
                          {"sDate", "/"},
                          {"sTime", ":"},
                          {"sShortDate", "M/d/yyyy"},
                          {"sTimeFormat", "h:mm:ss tt"},
                          {"s1159", "AM"},
                          {"s2359", "PM"},
                          {"sCurrency", "$"},
                          {"iCurrency", "0"},
                          {"iNegCurr", "0"},
                          {"iCurrDigits", "2"}});
        FOldTmp = qgetenv("TMPDIR");
        TempDir = Env.WorkDir() + QStringLiteral("/tmp");
        QDir().mkpath(TempDir);
        qputenv("TMPDIR", QFile::encodeName(TempDir));
    }
    ~ExportEnvironment()
    {
        qputenv("TMPDIR", FOldTmp);
        SetFileAssociations(std::move(FOldAssoc));
        SetDialogService(std::move(FOldDialogs));
    }

    void SetInternational(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Control Panel\\International"), true));
        for (const auto& [name, value] : values)
            reg.WriteString(QLatin1String(name), QString::fromUtf8(value));
        reg.CloseKey();
    }

    // Registers a program that opens files with the extension (or a class without one).
    static void RegisterViewer(const QString& extension, const QString& fileClass, bool withOpen = true)
    {
        TRegistry reg(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\.") + extension, true));
        reg.WriteString(QString(), fileClass);
        reg.CloseKey();
        ASSERT_TRUE(reg.OpenKey(QLatin1Char('\\') + fileClass +
                                    (withOpen ? QStringLiteral("\\shell\\open\\command") : QStringLiteral("\\shell")),
                                true));
        reg.WriteString(QString(), QStringLiteral("viewer \"%1\""));
        reg.CloseKey();
    }

    TempEnvironment Env;
    TScriptedDialogs* Dialogs = nullptr;
    QString TempDir;

private:
    std::unique_ptr<TDialogService> FOldDialogs;
    std::unique_ptr<TFileAssociations> FOldAssoc;
    QByteArray FOldTmp;
};

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The page's table rows as a real HTML parser reads them: the text of every cell (a <br> as a
// line break, the line breaks of the source dropped) and the address of every link.
struct ParsedPage {
    std::vector<QStringList> Rows;
    QStringList Links;
    QString Error;
};

inline ParsedPage ParseHtml(const QString& path)
{
    static const char* const script = R"PY(
import sys, json
from html.parser import HTMLParser
class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.links, self.cell = [], [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'tr':
            self.rows.append([])
        elif tag == 'td':
            self.cell = []
        elif tag == 'br' and self.cell is not None:
            self.cell.append('\n')
        elif tag == 'a':
            self.links.append(dict(attrs).get('href'))
    def handle_endtag(self, tag):
        if tag == 'td' and self.cell is not None:
            self.rows[-1].append(''.join(self.cell).replace('\r\n', ''))
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)
page = Page()
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    page.feed(f.read())
page.close()
print(json.dumps({'rows': page.rows, 'links': page.links}))
)PY";
    ParsedPage result;
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        result.Error = QString::fromUtf8(p.readAllStandardError());
        return result;
    }
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue& row : doc.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells << c.toString();
        result.Rows.push_back(cells);
    }
    for (const QJsonValue& l : doc.value(QStringLiteral("links")).toArray())
        result.Links << l.toString();
    return result;
}

// What the parser reads from a cell holding the text: CRs dropped, a tab as three non-breaking
// spaces, blanks at the ends trimmed, an empty cell a single non-breaking space.
inline QString ParsedCell(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\t'), QString(3, QChar(0xA0)));
    text = Trim(text);
    return text.isEmpty() ? QString(QChar(0xA0)) : text;
}

// Converts the files with LibreOffice headless in one call (it is slow to start) and returns
// the text of each converted file by input path; a file LibreOffice could not read is missing.
// `target` is the --convert-to argument, `extension` the extension of what it writes.
struct Converted {
    QMap<QString, QString> Texts;
    QString Error; // empty, or why nothing could be converted
};

inline Converted ConvertWithLibreOffice(const QStringList& files, const QString& target, const QString& extension,
                                        const QString& workDir, const QString& inFilter = QString())
{
    Converted result;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        result.Error = QStringLiteral("LibreOffice (soffice) is not installed");
        return result;
    }
    const QString home = workDir + QStringLiteral("/lo-home");
    const QString out = workDir + QStringLiteral("/lo-out");
    QDir().mkpath(home);
    QDir().mkpath(out);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    p.setProcessEnvironment(env);
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("-env:UserInstallation=file://") + home + QStringLiteral("/profile")};
    if (!inFilter.isEmpty())
        args << QStringLiteral("--infilter=") + inFilter;
    args << QStringLiteral("--convert-to") << target << QStringLiteral("--outdir") << out;
    args << files;
    p.start(soffice, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        result.Error = QStringLiteral("LibreOffice did not finish");
        return result;
    }
    for (const QString& f : files) {
        QFile converted(out + QLatin1Char('/') + QFileInfo(f).completeBaseName() + QLatin1Char('.') + extension);
        if (converted.open(QIODevice::ReadOnly))
            result.Texts.insert(f, QString::fromUtf8(converted.readAll()));
    }
    if (result.Texts.isEmpty())
        result.Error = QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput());
    return result;
}

// Reads delimited text with Python's csv module: the rows of cells.
inline std::vector<QStringList> ReadCsv(const QString& path, const QString& delimiter, QString* error = nullptr)
{
    static const char* const script = R"PY(
import sys, csv, json
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    if sys.argv[2] == '\t':
        rows = list(csv.reader(f, delimiter='\t', quoting=csv.QUOTE_NONE))
    else:
        rows = list(csv.reader(f, delimiter=sys.argv[2]))
print(json.dumps(rows))
)PY";
    std::vector<QStringList> rows;
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path, delimiter});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return rows;
    }
    for (const QJsonValue& row : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& c : row.toArray())
            cells << c.toString();
        rows.push_back(cells);
    }
    return rows;
}

// Reads comma-separated text that LibreOffice wrote with Python's csv module.
inline std::vector<QStringList> ReadCsvText(const QString& text, const QString& workDir)
{
    const QString csv = workDir + QStringLiteral("/read.csv");
    QFile f(csv);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        return {};
    f.close();
    return ReadCsv(csv, QStringLiteral(","));
}

// The rows the other writers are checked with: besides the texts above, dates with times,
// times, Boolean values, quotes, separators and characters outside Windows-1252.
struct WriterRow {
    const char* Id;
    const char* Name;   // nullptr: NULL
    const char* Amount; // decimal(12,2)
    const char* Price;  // double
    const char* Born;   // date
    const char* Stamp;  // datetime
    const char* At;     // time
    const char* Flag;   // bit(1): "1", "0" or nullptr
    QString Note;       // text
};

inline std::vector<WriterRow> WriterRows()
{
    return {
        {"1", "Grüße 名 ÿ", "12.50", "3.25", "2024-02-29", "2024-02-29 13:45:30", "13:45:30", "1",
         QStringLiteral("plain")},
        {"2", "say \"hi\"; a,b", nullptr, "-0.5", nullptr, nullptr, nullptr, "0",
         QStringLiteral("line one\nline two\r\nthree\ttabbed")},
        {"3", nullptr, "1234567.89", "1e20", "1999-12-31", "1999-12-31 00:00:00", "00:00:01", nullptr, LongText()},
        {"4", "€ – “q” 😀 {a}", "0.00", "0", "2000-01-01", "2000-01-01 08:00:00", "23:59:59", "1",
         QStringLiteral("mail bob@example.com")},
    };
}

inline QStringList WriterStatements(const QString& table)
{
    QStringList sql;
    sql << QStringLiteral("create table %1 (id int primary key, name varchar(200), amount decimal(12,2), "
                          "price double precision, born date, stamp datetime, at time, flag bit, note text)")
               .arg(table);
    auto number = [](const char* v) { return v ? QString::fromLatin1(v) : QStringLiteral("NULL"); };
    for (const WriterRow& r : WriterRows())
        sql << QStringLiteral("insert into %1 values (%2, %3, %4, %5, %6, %7, %8, %9, %10)")
                   .arg(table, QString::fromLatin1(r.Id), Literal(r.Name), number(r.Amount), number(r.Price),
                        Literal(r.Born), Literal(r.Stamp), Literal(r.At), number(r.Flag),
                        QLatin1Char('\'') + QString(r.Note).replace(QLatin1Char('\''), QStringLiteral("''")) +
                            QLatin1Char('\''));
    return sql;
}

inline const QString kWriterSelect =
    QStringLiteral("select id, name, amount, price, born, stamp, at, flag, note from %1 order by id");

enum class BackendKind { MariaDb, Sqlite };

inline std::unique_ptr<Backend> MakeBackend(BackendKind kind)
{
    if (kind == BackendKind::MariaDb)
        return std::make_unique<MariaDbBackend>();
    return std::make_unique<SqliteBackend>();
}

inline std::string BackendName(const ::testing::TestParamInfo<BackendKind>& info)
{
    return info.param == BackendKind::MariaDb ? "MariaDB" : "SQLite";
}

// The writer rows of one backend in a result grid with its export component.
struct WriterSource {
    // Empty, or why the backend cannot run.
    QString Open(BackendKind kind, const QString& workDir)
    {
        QDir().mkpath(workDir);
        Db = MakeBackend(kind);
        Db->Create = WriterStatements;
        const QString why = Db->Open(workDir, kWriterSelect);
        if (!why.isEmpty())
            return why;
        Grid = std::make_unique<ResultGrid>(Db->DataSet());
        Export.SetDBGrid(&Grid->View);
        Export.SetViewOnly(false);
        Export.SetOptions({ShowColHeaders});
        return {};
    }

    // Exports to that file; its path.
    QString Run(TExportType type, const QString& target)
    {
        Export.SetExportType(type);
        Export.SetExportFile(target);
        EXPECT_TRUE(Export.RunExport()) << target.toStdString();
        return target;
    }

    // The field names, then per record the plain value string of every field as the data set
    // itself reads it (Booleans as True and False, NULL as empty).
    std::vector<QStringList> SourceRows()
    {
        TDataSet* ds = Db->DataSet();
        std::vector<QStringList> rows;
        QStringList names;
        for (int c = 0; c < ds->FieldCount(); ++c)
            names << ds->Fields(c)->FieldName();
        rows.push_back(names);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells;
            for (int c = 0; c < ds->FieldCount(); ++c) {
                TField* f = ds->Fields(c);
                cells << (f->IsNull() ? QString() : f->AsString());
            }
            rows.push_back(cells);
        }
        return rows;
    }

    std::unique_ptr<Backend> Db;
    std::unique_ptr<ResultGrid> Grid;
    TExportDBGrid Export;
};

// A writer run over the writer rows of one backend, exported from the result grid.
class WriterTest : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override
    {
        const QString why = Source.Open(GetParam(), Env.Env.WorkDir());
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }

    // Exports to a file of that name in the work folder; its path.
    QString Run(TExportType type, const QString& name)
    {
        return Source.Run(type, Env.Env.WorkDir() + QLatin1Char('/') + name);
    }
    std::vector<QStringList> SourceRows() { return Source.SourceRows(); }

    ExportEnvironment Env;
    WriterSource Source;
    TExportDBGrid& Export = Source.Export;
};

// Both backends, for the read-back by LibreOffice, which converts every file in one call.
class ReadBackTest : public ::testing::Test {
protected:
    // The sources that could be opened.
    std::vector<std::pair<QString, std::unique_ptr<WriterSource>>> OpenSources()
    {
        std::vector<std::pair<QString, std::unique_ptr<WriterSource>>> out;
        for (BackendKind kind : {BackendKind::MariaDb, BackendKind::Sqlite}) {
            auto source = std::make_unique<WriterSource>();
            const QString name = kind == BackendKind::MariaDb ? QStringLiteral("mariadb") : QStringLiteral("sqlite");
            if (source->Open(kind, Env.Env.WorkDir() + QLatin1Char('/') + name).isEmpty())
                out.emplace_back(name, std::move(source));
        }
        return out;
    }

    ExportEnvironment Env;
};

// Text without the characters below code 32, as the writers put values.
inline QString NoControls(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c.unicode() >= 32)
            out += c;
    return out;
}

} // namespace exporttest
