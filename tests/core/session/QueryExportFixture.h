// What the export directive tests share: the data module with the export hooks recorded, the
// MariaDB sources (native and through ODBC) with their copies' database, and independent readers
// of the files written.
#pragma once

#include "core/session/QueryExporter.h"
#include "core/session/StatementRunners.h"
#include "platform/Registry.h"
#include "tests/core/session/DataModuleFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

inline std::string S(const QString& s)
{
    return s.toStdString();
}

// Runs SQL through the server's own client, with LOAD DATA LOCAL allowed.
inline QString MariaDbClient(const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("--host=127.0.0.1"),
                                        QStringLiteral("--port=") + MySqlTestPort(), QStringLiteral("--user=tavlo"),
                                        QStringLiteral("--password=tavlo-test"), QStringLiteral("--local-infile=1"),
                                        QStringLiteral("--batch"), QStringLiteral("--execute"), sql});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardError());
}

inline const char* const kMySqlSource =
    // The copies' database defaults to latin1: a load that names no character set reads the
    // UTF-8 file in it.
    "drop database if exists qe_back; create database qe_back character set latin1;"
    "drop table if exists qe_src;"
    "create table qe_src (id int primary key, name varchar(60), amount decimal(12,2), price double, born date,"
    " stamp datetime, note text) character set utf8mb4;"
    "insert into qe_src values"
    " (1, 'O''Brien \"the\" \\\\ back', 1234.50, 0.1, '2024-02-29', '2024-02-29 13:45:01', 'line1\\nline2\\r\\nend'),"
    " (2, 'Gr\xc3\xbc\xc3\x9f"
    "e \xe2\x82\xac', -0.05, 1e20, null, null, null),"
    " (3, null, null, null, '1999-12-31', '1999-12-31 23:59:59', 'comma, here;'),"
    " (4, 'tab\\there', 0.00, -2.5, '2000-01-01', '2000-01-01 00:00:00', 'x\"y''z');"
    "create table qe_back.qe_src like qe_src;";

// The data module with the export hooks recorded, and a decimal-comma locale where one can be had.
class QueryExport : public DataModule {
protected:
    void SetUp() override
    {
        DataModule::SetUp();
        ExportQueryParsedEvent = [this](TQueryExporter* e) {
            Parsed << e->OutFile;
            FRunRows = 0;
        };
        RecordExportedEvent = [this](const QString& row, int count) {
            Rows << row;
            EXPECT_EQ(count, ++FRunRows);
        };
        ExportCompletedEvent = [this](TQueryExporter* e) {
            // The file is complete and in place when this fires.
            Completed << ReadFileBytes(e->OutFile);
        };
        UseDecimalComma();
    }
    void TearDown() override
    {
        ExportQueryParsedEvent = nullptr;
        RecordExportedEvent = nullptr;
        ExportCompletedEvent = nullptr;
        UseTestRunLocale();
        DataModule::TearDown();
    }

    void UseDecimalComma()
    {
        TRegistry reg(HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Control Panel\\International"), true));
        reg.WriteString(QStringLiteral("sDecimal"), QStringLiteral(","));
        reg.WriteString(QStringLiteral("sThousand"), QStringLiteral("."));
        reg.WriteString(QStringLiteral("sCurrency"), QStringLiteral("\u20ac"));
        // The user's environment is a German one; the program keeps its numbers in "C" for the drivers.
        if (!UseGermanUserLocale(FEnv.WorkDir()))
            std::printf("note: no decimal-comma C locale here; only the regional settings use one\n");
    }

    QString Out(const char* name) const { return QDir(FEnv.WorkDir()).filePath(QString::fromLatin1(name)); }

    QStringList Parsed;
    QStringList Rows;
    QList<QByteArray> Completed;
    int FRunRows = 0;
};

// The same exports from MariaDB natively and through its ODBC driver (a standard connection): the
// files are for a MariaDB server either way.
class MariaDbExport : public QueryExport, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        QueryExport::SetUp();
        if (GetParam()) {
            OveltDM1->MainADOConnection->SetConnectionString(
                QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={MariaDB Unicode};Server=127.0.0.1;"
                               "Port=%1;Database=tavlo_test;CHARSET=utf8mb4\";User ID=tavlo;Password=tavlo-test")
                    .arg(MySqlTestPort()));
            try {
                OveltDM1->MainADOConnection->Open();
            } catch (const Exception& e) {
                GTEST_SKIP() << "MariaDB not reachable through ODBC: " << S(e.Message());
            }
            OveltDM1->ServerKind = skStandard;
        } else if (!ConnectMySQL()) {
            GTEST_SKIP() << "no MariaDB test server";
        }
        MariaDbClientRows(QString::fromUtf8(kMySqlSource));
    }
    void Export(const QString& statement)
    {
        if (GetParam())
            ExecuteMainQuery(statement, qtExportQuery);
        else
            ExecuteMySQLQuery(statement, qtExportQuery);
    }
    // Every value of both copies, exactly, nulls told from empty texts.
    static QStringList Values(const char* database)
    {
        return MariaDbClientRows(
            QStringLiteral("select id, hex(name), name is null, amount, price, born, stamp, hex(note), note is null "
                           "from %1.qe_src order by id")
                .arg(QLatin1String(database)));
    }
};

// The values of one-line T-SQL INSERT statements as a reader of its own takes them: per row a
// list of null, {"number"}, {"binary": hex} or {"string"}, with "national" for an N'...'
// literal; a string in one of the date forms that SQL Server reads alike under every login
// language and SET DATEFORMAT ("yyyymmdd", "yyyymmdd hh:mm:ss[.f]", ISO 8601
// "yyyy-mm-ddThh:mm:ss[.f]") also gets "date", the value as "yyyy-mm-dd[ hh:mm:ss[.f]]" once
// Python's datetime has checked it.
inline QJsonArray SqlServerInsertValues(const QString& path)
{
    static const char* const script = R"PY(
import datetime, json, re, sys
NUMBER = re.compile(r"0x([0-9A-Fa-f]*)|null|-?\d+(\.\d+)?([eE][-+]?\d+)?")
DATES = [re.compile(r"(\d{4})(\d{2})(\d{2})()()()()"),
         re.compile(r"(\d{4})(\d{2})(\d{2}) (\d{2}):(\d{2}):(\d{2})(\.\d{1,7})?"),
         re.compile(r"(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d{1,7})?")]
def date_of(s):
    for form in DATES:
        m = form.fullmatch(s)
        if m:
            y, mo, d, h, mi, se, frac = m.groups()
            datetime.datetime(int(y), int(mo), int(d), int(h or 0), int(mi or 0), int(se or 0))
            return "%s-%s-%s" % (y, mo, d) + (" %s:%s:%s%s" % (h, mi, se, frac or "") if h else "")
    return None
rows = []
for line in open(sys.argv[1], encoding="utf-8", newline="").read().split("\n"):
    if not line:
        continue
    head = re.match(r"insert into \S+ (\([^)]*\) )?VALUES \(", line)
    if not head or not line.endswith(")"):
        sys.exit("not an INSERT statement: " + line)
    body, i, values = line[head.end():-1], 0, []
    while i < len(body):
        if body.startswith("'", i) or body.startswith("N'", i):
            national = body.startswith("N'", i)
            i = body.index("'", i) + 1
            text = ""
            while True:
                end = body.index("'", i)
                text += body[i:end]
                i = end + 1
                if not body.startswith("'", i):
                    break
                text += "'"
                i += 1
            value = {"string": text}
            if national:
                value["national"] = True
            if date_of(text):
                value["date"] = date_of(text)
        else:
            m = NUMBER.match(body, i)
            if not m:
                sys.exit("no value at: " + body[i:])
            token = m.group(0)
            value = None if token == "null" else {"binary": m.group(1).lower()} if token.startswith("0x") \
                else {"number": token}
            i = m.end()
        values.append(value)
        if i < len(body):
            if body[i] != ",":
                sys.exit("no comma at: " + body[i:])
            i += 1
    rows.append(values)
print(json.dumps(rows))
)PY";
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}
