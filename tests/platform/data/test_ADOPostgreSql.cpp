// The PostgreSQL driver through the ADO components, with psql as the reader to compare with.
#include "platform/data/ADODB.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

const bool registered = UseTestApplication();

// Regression: the driver converts numbers through the C library's locale. Under a German user's
// locale numerics came as 12,50, and floats read as the driver's text (every column after a long
// one) came as 0, as did Infinity, -Infinity and NaN in any locale. Each value reads as psql
// shows it, whether the floats come before the long column or after it.
TEST(ADOPostgreSql, NumbersReadAsPsqlShowsThemUnderTheUsersDecimalComma)
{
    if (const QString why = PostgreSqlTestServerProblem(); !why.isEmpty()) {
        if (PostgreSqlTestServerStarted())
            FAIL() << why.toStdString();
        GTEST_SKIP() << why.toStdString();
    }
    const QStringList made = Psql(
        QStringLiteral("drop table if exists ado_pg_numbers;"
                       "create table ado_pg_numbers (id int primary key, f8 float8, f4 real, n numeric, t text);"
                       "insert into ado_pg_numbers values"
                       " (1, 1.5, 2.25, 12.50, 'a'), (2, 1e300, -2.5, -0.000001, 'b'), (3, -1.5e-30, 3.25, 'NaN', 'c'),"
                       " (4, 'Infinity', '-Infinity', 1234567890.0123456789, 'd'), (5, '-Infinity', 'NaN', 0, 'e'),"
                       " (6, 'NaN', 'Infinity', -7, 'f'), (7, null, null, null, null), (8, 0.1, 0.5, 0.1, 'g')"));
    ASSERT_TRUE(made.isEmpty()) << made.join(u'\n').toStdString();
    TempEnvironment env;
    ASSERT_TRUE(UseGermanUserLocale(env.WorkDir())) << "no German C locale";
    TADOConnection c;
    c.SetConnectionString(PostgreSqlOdbcConnectionString());
    c.Open();
    for (const char* columns : {"id, f8, f4, n, t", "t, id, f8, f4, n"}) {
        SCOPED_TRACE(columns);
        const QString select = QStringLiteral("select %1 from ado_pg_numbers order by id").arg(QLatin1String(columns));
        QStringList texts;
        for (const QString& name : QString::fromLatin1(columns).split(QStringLiteral(", ")))
            texts << QStringLiteral("coalesce(%1::text, '<null>')").arg(name);
        const QStringList expected = Psql(
            QStringLiteral("select %1 from ado_pg_numbers order by id").arg(texts.join(QStringLiteral(" || '|' || "))));
        TADOQuery q;
        q.SetConnection(&c);
        q.SQL() << select;
        q.Open();
        const TRecordStorePtr rows = q.StorePtr();
        QStringList got;
        for (qsizetype r = 0; r < rows->RowCount(); ++r) {
            QStringList cells;
            for (int col = 0; col < rows->ColumnCount(); ++col)
                cells << (rows->IsNull(r, col) ? QStringLiteral("<null>") : rows->TextAt(r, col));
            got << cells.join(u'|');
        }
        EXPECT_EQ(got.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    }
    UseTestRunLocale();
}

} // namespace
