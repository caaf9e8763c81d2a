// Object names that try to break out of their quotes, and readers of SQL text, written from the
// servers' grammars, that tell what a received statement held beyond its one statement.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TZMySqlDatabase;

struct THostileName {
    const char* Label; // for traces
    QString Name;
};

// The names, each trying to drop the table `victim` once out of its quotes; none longer than
// maxLength characters (the server's identifier limit), one of exactly that length.
QList<THostileName> HostileNames(const QString& victim, int maxLength);

// A statement as a server's lexer reads it: the quoted names and the string literals, unquoted,
// and what stands outside them.
struct TSqlReading {
    QString Outside;         // the text with each quoted part replaced by "?"
    QStringList Identifiers; // delimited names, unquoted
    QStringList Strings;     // string literals, unquoted
    int Comments = 0;        // comments outside quotes
    bool Unclosed = false;   // a quote or comment runs to the end

    // One statement and nothing hidden: no ";" and no comment outside the quotes.
    bool IsOneStatement() const { return !Outside.contains(QLatin1Char(';')) && Comments == 0 && !Unclosed; }
};

// MariaDB: `name` with `` inside, '…' and "…" with doubled quotes and backslash escapes, comments
// "#", "-- " and "/* */".
TSqlReading ReadMySqlText(const QString& sql);
// SQL Server: [name] with ]] inside, "name" with "", '…' and N'…' with '', comments "--" and
// nested "/* */".
TSqlReading ReadTSqlText(const QString& sql);

// The statements a MariaDB session sent since a point in time, as the server's general log kept
// them. The log is switched on (into mysql.general_log) on first use and left on: other tests
// may be reading it at the same time, and the server is a throwaway one.
class TMariaDbGeneralLog {
public:
    // False when the admin connection or the switch fails.
    bool Start(TZMySqlDatabase* admin);
    // Marks now; Received returns what came after it.
    void Mark();
    QStringList Received(unsigned long sessionId) const;

private:
    TZMySqlDatabase* FAdmin = nullptr;
    QString FSince;
};
