// The MariaDB tables and Access fixtures that the table script tests read, and the independent
// check that a MySQL script recreates its table: the server's own client runs it in a database of
// its own and the two "show create table" texts are compared.
#pragma once

#include "tests/core/session/DataModuleFixture.h"

#include <QFile>
#include <QStringList>

namespace scripttest {

struct TTestTable {
    const char* Label;
    QString Name;
    QString Create; // the statement that makes it, the table name as %1
};

// String defaults that read like calls, keywords or SQL of their own ("now()", "NULL", one that
// would drop column c if written bare), beside expression defaults of text and number columns.
inline TTestTable CraftedDefaultsTable()
{
    return {"crafted defaults", QStringLiteral("crafted defaults"),
            QStringLiteral("create table %1 (id int primary key, a varchar(60) default 'a(b)', "
                           "b varchar(60) default 'now()', c varchar(60) default 'x (y)', "
                           "n varchar(60) default 'NULL', e varchar(80) default 'a(1), drop column c, add z int "
                           "default (2)', q varchar(30) default 'it''s a\\\\b (c)', t text default 'f(x)', "
                           "bin varbinary(8) default 'g(1)', fixed binary(4) default 'ab', "
                           "x varchar(20) default (concat('a','b')), k int default (1 + 2), "
                           "d datetime default current_timestamp, z varchar(10) default '', "
                           "u varchar(10) default null)")};
}

// Keys of every kind, defaults of every literal kind, auto_increment, a GUID-like column, a
// table without indexes, one whose every name is awkward and one of crafted defaults.
inline QList<TTestTable> TestTables()
{
    return {
        {"orders", QStringLiteral("orders"),
         QStringLiteral("create table %1 (id int not null auto_increment, code varchar(20) not null default 'abc', "
                        "qty int default 0, price decimal(10,2) default 1.50, who varchar(40) default 'O''Brien', "
                        "path varchar(40) default 'a\\\\b', zip varchar(5) default '007', "
                        "made datetime default '2020-01-02 03:04:05', day date default '2020-01-01', "
                        "at time default '12:00:00', "
                        "changed timestamp not null default current_timestamp on update current_timestamp, "
                        "kind enum('a','b''c') default 'b''c', guid char(38), note text, flag bit(1) default b'1', "
                        "ratio float default -1e10, uid char(36) default (uuid()), "
                        "primary key (id), unique key uk_code (code, zip), key k_qty (qty))")},
        {"no indexes", QStringLiteral("plain"),
         QStringLiteral("create table %1 (a int unsigned not null, b varchar(10) default 'x', c double(8,4))")},
        {"awkward names", QStringLiteral("odd `name` */ 'x'"),
         QStringLiteral("create table %1 (`col one` int not null, `back``tick` varchar(10) default 'it''s', "
                        "`comma,col` int, `quote\"d` date, primary key (`col one`), "
                        "unique key `u``k */` (`back``tick`, `comma,col`), key `plain key` (`quote\"d`))")},
        CraftedDefaultsTable(),
    };
}

inline QString Quoted(const QString& name)
{
    return QLatin1Char('`') + QString(name).replace(QLatin1String("`"), QLatin1String("``")) + QLatin1Char('`');
}

// The server's "show create table" text of a table in a database, through its own client.
inline QString ShowCreate(const QString& database, const QString& table)
{
    const QStringList rows =
        MariaDbClientRows(QStringLiteral("use %1; show create table %2").arg(Quoted(database), Quoted(table)));
    return rows.isEmpty() ? QString() : rows.first();
}

// The databases of one test program, so that programs running side by side do not meet: the
// source tables and the copies made by running the scripts.
struct TScriptDatabases {
    QString Source;
    QString Copy;
};

// Fresh databases named after the program, the test tables made in Source.
inline TScriptDatabases PrepareDatabases(const char* program)
{
    const TScriptDatabases dbs{QStringLiteral("tavlo_%1_source").arg(QLatin1String(program)),
                               QStringLiteral("tavlo_%1_copy").arg(QLatin1String(program))};
    QString sql;
    for (const QString& db : {dbs.Source, dbs.Copy})
        sql += QStringLiteral("drop database if exists %1; create database %1 character set utf8mb4; ").arg(Quoted(db));
    sql += QStringLiteral("use %1; ").arg(Quoted(dbs.Source));
    for (const TTestTable& t : TestTables())
        sql += t.Create.arg(Quoted(t.Name)) + QStringLiteral("; ");
    MariaDbClientRows(sql);
    return dbs;
}

// Empties the copy database.
inline void ResetCopy(const TScriptDatabases& dbs)
{
    MariaDbClientRows(
        QStringLiteral("drop database if exists %1; create database %1 character set utf8mb4").arg(Quoted(dbs.Copy)));
}

// Runs the script in the database through the server's own client; empty or the error.
inline QString RunIn(const QString& database, const QStringList& script)
{
    QProcess p;
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("--host=127.0.0.1"),
                                        QStringLiteral("--port=") + MySqlTestPort(), QStringLiteral("--user=tavlo"),
                                        QStringLiteral("--password=tavlo-test"), database});
    p.waitForStarted();
    p.write(script.join(QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAllStandardError());
}

// Copies an Access fixture to the test's work folder and opens the data module's connection to it.
inline bool OpenAccessFixture(const TempEnvironment& env, const char* fixture)
{
    const QString file = env.WorkDir() + QStringLiteral("/") + QLatin1String(fixture);
    QFile::remove(file);
    if (!QFile::copy(AccessFixturesDir() + QLatin1Char('/') + QLatin1String(fixture), file))
        return false;
    OveltDM1->MainADOConnection->Close();
    OveltDM1->MainADOConnection->SetConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
    OveltDM1->MainADOConnection->Open();
    OveltDM1->ServerKind = skAccess;
    return true;
}

} // namespace scripttest
