// Files of the export directive replayed on the server they are for, and compared there with the
// data they came from: MariaDB's LOAD DATA, PostgreSQL through psql, and SQL Server's literals
// read by an independent reader (the TDS test server runs no INSERT).
#include "tests/core/session/QueryExportFixture.h"

#include <QProcessEnvironment>

namespace {

// The statement of a $mysql-load comment, from LOAD DATA to the end of its last line.
QString LoadStatementOf(const QString& text)
{
    const qsizetype load = text.indexOf(QLatin1String("LOAD DATA"));
    const qsizetype end = text.indexOf(QLatin1String("\r\n"), text.indexOf(QLatin1String("IGNORE "), load));
    return load < 0 || end < 0 ? QString() : text.mid(load, end - load);
}

// Regression: binary values went into the load file as the text "0x...", and BIT values as
// decimal texts, which LOAD DATA stores as the characters' bytes: BIT(5) 5 came back as 31.
TEST_P(MariaDbExport, LoadStatementLoadsBinaryAndBitColumnsByteForByte)
{
    MariaDbClientRows(QString::fromUtf8(
        "drop table if exists qe_bits;"
        "create table qe_bits (id int, b binary(4), vb varbinary(16), bl blob, b5 bit(5), b1 bit(1), b64 bit(64),"
        " name varchar(20)) character set utf8mb4;"
        "insert into qe_bits values"
        " (1, 0x41420027, 0x5C225C6E0D0A1A, 0x00FF80E282AC2C7C, b'00101', b'0', 0xFFFFFFFFFFFFFFFF, "
        "'Gr\xc3\xbc\xc3\x9f'),"
        " (2, 0x00000000, '', '', b'11111', b'1', 0x8000000000000001, ''),"
        " (3, null, null, null, null, null, null, null),"
        " (4, 'A\"|\t', 'x''y', unhex(repeat('00FF0A0D22', 300)), 0, 1, 0, 'a,b');"
        "create table qe_back.qe_bits like qe_bits;"));
    const char* const options[] = {"@f=\\t", "@f=, @r=| @e=*", "@q @use single quotes @r=crlf"};
    const QString columns =
        QStringLiteral("select id, hex(b), hex(vb), md5(bl), length(bl), hex(b5), hex(b1), hex(b64), "
                       "hex(name), b is null, bl is null from %1.qe_bits order by id");
    const QStringList original = MariaDbClientRows(columns.arg(QLatin1String("tavlo_test")));
    ASSERT_EQ(original.size(), 4);
    for (const char* option : options) {
        SCOPED_TRACE(option);
        MariaDbClientRows(QStringLiteral("delete from qe_back.qe_bits"));
        const QString out = Out("bits.txt");
        Export(QStringLiteral("select * from qe_bits order by id :>> @outfile=%1 @overwrite %2 "
                              "@comment=$basic\\n$mysql-load")
                   .arg(out, QString::fromLatin1(option)));
        const QString statement = LoadStatementOf(QString::fromUtf8(ReadFileBytes(out)));
        ASSERT_FALSE(statement.isEmpty()) << ReadFileBytes(out).left(2000).toStdString();
        EXPECT_EQ(S(MariaDbClient(QStringLiteral("use qe_back; ") + statement)), "") << S(statement);
        EXPECT_EQ(MariaDbClientRows(columns.arg(QLatin1String("qe_back"))), original);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, MariaDbExport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Odbc" : "Native"; });

// Regression: text went into SQL Server scripts as plain '...' literals, which the server reads
// in the database's code page: 'Grüße 名 ✓' replayed with "?" for the CJK and the check mark.
TEST_F(QueryExport, SqlServerUnicodeTextIsWrittenAsNationalLiterals)
{
    const QString unicode = QStringLiteral("Gr\u00fc\u00dfe \u540d \u2713 \U0001F600 'q'");
    TdsServer tds;
    const QJsonArray row1{1, unicode, unicode, unicode, QStringLiteral("plain"), QStringLiteral("Gr\u00fc\u00dfe")};
    const QJsonArray row2{2,
                          QStringLiteral("abc"),
                          QStringLiteral("x"),
                          QStringLiteral(""),
                          QStringLiteral(""),
                          QStringLiteral("caf\u00e9")};
    const QJsonArray row3{3, QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()};
    QJsonObject scenario = QJsonDocument::fromJson(R"json({
      "databases": ["master"], "database": "master",
      "statements": [{"sql": "select * from names",
        "response": [{"columns": [{"name": "id", "type": "INT"}, {"name": "nv", "type": "NVARCHAR(40)"},
                                  {"name": "nc", "type": "NCHAR(1)"}, {"name": "nm", "type": "NVARCHAR(max)"},
                                  {"name": "v", "type": "VARCHAR(20)"}, {"name": "v2", "type": "VARCHAR(20)"}]}]}]})json")
                               .object();
    QJsonArray statements = scenario[QLatin1String("statements")].toArray();
    QJsonObject statement = statements[0].toObject();
    QJsonArray response = statement[QLatin1String("response")].toArray();
    QJsonObject result = response[0].toObject();
    // NCHAR(1) holds one character: the row's own.
    QJsonArray first = row1;
    first[2] = QStringLiteral("\u540d");
    result[QLatin1String("rows")] = QJsonArray{first, row2, row3};
    response[0] = result;
    statement[QLatin1String("response")] = response;
    statements[0] = statement;
    scenario[QLatin1String("statements")] = statements;
    const QString problem = tds.Start(scenario);
    if (!problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    OveltDM1->MainADOConnection->SetConnectionString(tds.ConnectionString(QStringLiteral("sa"), QStringLiteral("pw")));
    OveltDM1->MainADOConnection->Open();
    OveltDM1->ServerKind = skMSSQL7;
    const QString out = Out("names.sql");
    ExecuteADOQuery(QStringLiteral("select * from names :>> @outfile=%1 @insert @enum").arg(out), qtExportQuery);
    const QJsonArray rows = SqlServerInsertValues(out);
    ASSERT_EQ(rows.size(), 3) << ReadFileBytes(out).toStdString();
    // Every value of a Unicode column, and every text past ASCII, is N'...' and reads as the
    // value; an ASCII text of a varchar column may stay plain.
    auto text = [](const QString& value, bool national) {
        QJsonObject o{{"string", value}};
        if (national)
            o.insert(QLatin1String("national"), true);
        return QJsonValue(o);
    };
    const QList<QList<QJsonValue>> expected{
        {QJsonObject{{"number", "1"}}, text(unicode, true), text(QStringLiteral("\u540d"), true), text(unicode, true),
         text(QStringLiteral("plain"), false), text(QStringLiteral("Gr\u00fc\u00dfe"), true)},
        {QJsonObject{{"number", "2"}}, text(QStringLiteral("abc"), true), text(QStringLiteral("x"), true),
         text(QString(), true), text(QString(), false), text(QStringLiteral("caf\u00e9"), true)},
        {QJsonObject{{"number", "3"}}, QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()},
    };
    auto Json = [](const QJsonValue& v) {
        return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
    };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QJsonArray values = rows[r].toArray();
        ASSERT_EQ(values.size(), expected[r].size()) << r;
        for (qsizetype c = 0; c < values.size(); ++c)
            EXPECT_EQ(Json(values[c]), Json(expected[r][c])) << "row " << r << " column " << c;
    }
}

// Regression: bytea went into PostgreSQL scripts as X'...', which PostgreSQL reads as a bit
// string, so no row with a bytea loaded; numeric NaN went unquoted, which PostgreSQL reads as a
// column name; and floats after a long column were read as the driver's text, so that Infinity
// and NaN became 0, and under the user's decimal comma every float became 0 and numerics came as
// 12,50. The fixture gives the process a German user's locale, set up as the program does.
TEST_F(QueryExport, PostgreSqlInsertScriptReplaysByteaAndNumericNaN)
{
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            FAIL() << S(why);
        GTEST_SKIP() << S(why);
    }
    const QStringList made =
        Psql(QStringLiteral("drop schema if exists qe_back cascade; drop table if exists qe_pg;"
                            "create table qe_pg (id int primary key, b bytea, f float8, r real, n numeric, t text);"
                            "insert into qe_pg values"
                            " (1, '\\x00ff5c27220d0a'::bytea, 1e300, -1.5e-30, 'NaN', 'a''b\\c'),"
                            " (2, ''::bytea, -0.0, 3.25, 12.50, ''),"
                            " (3, null, null, null, null, null),"
                            " (4, '\\x5c78'::bytea, 0.1, -2.5, -0.000001, 'x'),"
                            " (5, null, 'Infinity', '-Infinity', null, null),"
                            " (6, null, '-Infinity', 'NaN', null, null),"
                            " (7, null, 'NaN', 'Infinity', null, null);"
                            "create schema qe_back; create table qe_back.qe_pg (like public.qe_pg);"));
    ASSERT_TRUE(made.isEmpty()) << S(made.join(u'\n'));
    OveltDM1->MainADOConnection->SetConnectionString(PostgreSqlOdbcConnectionString());
    OveltDM1->MainADOConnection->Open();
    OveltDM1->ServerKind = skStandard;
    const QString out = Out("pg.sql");
    ExecuteMainQuery(QStringLiteral("select * from qe_pg order by id :>> @outfile=%1 @insert @enum").arg(out),
                     qtExportQuery);
    // One statement per line, without semicolons: psql gets them with one each.
    QByteArray script;
    for (const QByteArray& line : ReadFileBytes(out).split('\n'))
        if (!line.isEmpty())
            script += line + ";\n";
    ASSERT_EQ(script.count(";\n"), 7) << ReadFileBytes(out).toStdString();
    const QString replay = Out("pg replay.sql");
    {
        QFile f(replay);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
    }
    EXPECT_EQ(S(Psql({}, replay, QStringLiteral("qe_back")).join(u'\n')), "") << script.toStdString();
    const QString values = QStringLiteral("select id, coalesce(encode(b, 'hex'), '<null>'), "
                                          "coalesce(f::text, '<null>'), coalesce(r::text, '<null>'), coalesce(n::text, "
                                          "'<null>'), coalesce(t, '<null>') from %1.qe_pg order by id");
    const QStringList original = Psql(values.arg(QLatin1String("public")));
    ASSERT_EQ(original.size(), 7) << S(original.join(u'\n'));
    EXPECT_EQ(S(original[0]), "1|00ff5c27220d0a|1e+300|-1.5e-30|NaN|a'b\\c");
    EXPECT_EQ(S(original[1]), "2||0|3.25|12.50|");
    EXPECT_EQ(S(original[4]), "5|<null>|Infinity|-Infinity|<null>|<null>");
    EXPECT_EQ(S(original[6]), "7|<null>|NaN|Infinity|<null>|<null>");
    EXPECT_EQ(Psql(values.arg(QLatin1String("qe_back"))), original);
}

} // namespace
