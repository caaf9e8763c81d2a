// Connection strings of the ADO components: parsing the OLE DB and ODBC forms and translating
// the OLE DB form into the ODBC one. Internal to platform/data.
#pragma once

#include <QString>

#include <vector>

namespace odbc {

struct TSegment {
    QString Key;   // lower case, trimmed
    QString Value; // unquoted
    QString Raw;   // the segment as written, without its ";"
};

struct TConnectionParts {
    bool OleDb = true; // OLE DB form (quotes) or ODBC form (braces)
    std::vector<TSegment> Segments;

    // The value of a lower-case key: OLE DB takes the last occurrence, ODBC the first.
    QString Value(const QString& key) const;
    bool Has(const QString& key) const;
    // The string with password values replaced by "***".
    QString Masked() const;
};

// Splits a string of "key=value" pairs; oleDb selects quoting by '"'/"'" or by braces.
// Raises EDatabaseError on an unclosed quote or a pair without "=", never showing values.
TConnectionParts ParseSegments(const QString& text, bool oleDb);
// Parses in the form the string is written in: OLE DB when it names a provider, else ODBC.
TConnectionParts ParseConnectionString(const QString& text);

// A value for an ODBC string: in braces, "}" doubled, so it can never add or change attributes.
QString Brace(const QString& value);

struct TTranslation {
    QString Odbc;
    QString Password;        // to scrub from messages
    QString Target;          // "Driver=…" or "DSN=…", for messages about a missing driver
    int ConnectTimeout = -1; // "Connect Timeout" of the string, -1 when not given
    // Connect through the wide call: FreeTDS reads a narrow string in no defined character set,
    // so a non-ASCII password would not log in. The other drivers take the narrow one: SQLite3
    // and MDB Tools have no wide entry points (the driver manager's narrowing loses non-ASCII
    // paths), and MariaDB's narrow calls on a connection opened wide take UTF-8 for Latin-1.
    bool Wide = false;
};

TTranslation Translate(const QString& connectionString);

// The SQL Server a connection string names, as a "Data Source" value ("host", "host,port",
// "host\instance"): of the SQL Server providers, or the Server and Port of a driver's string;
// empty when it names none (a data source name). Raises EDatabaseError for a malformed string.
QString SqlServerAddress(const QString& connectionString);

} // namespace odbc
