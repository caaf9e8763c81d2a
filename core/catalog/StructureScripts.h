// CREATE TABLE scripts of one table in the connection's own dialect, read through the data
// module's components: MySQL from "show columns" and "show index" or from the server's own
// "show create table", MS Access from the schema rowsets.
#pragma once

#include "core/catalog/TypeConversion.h"
#include "core/util/VersionNumbers.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// Options bits.
constexpr std::uint8_t ssDropTable = 1; // a DROP statement first
constexpr std::uint8_t ssHeader = 2;    // the comment header
constexpr std::uint8_t ssWriteKeys = 4; // the keys (BuildMySQLTableScript; the others always write them)

// Each appends to Lines (it does not empty them). Statement failures pass to the caller, the
// lines appended so far staying in the list.
void BuildMySQLTableScript(const QString& TableName, QStringList& Lines, std::uint8_t Options);
// The server's own text, unchanged.
void BuildMySQLCreateScript(const QString& TableName, QStringList& Lines, std::uint8_t Options);
void BuildAccessTableScript(const QString& TableName, QStringList& Lines, std::uint8_t Options);

// The comment header of ssHeader for a script in the target's dialect; its first line names the
// dialect, so a script shown on another kind of connection says whose it is.
void AppendScriptHeader(QStringList& Lines, TScriptTarget Target, const QString& TableName);

// Whether a MySQL server of the version has "show create table" (3.23.20 and later), and so
// gets BuildMySQLCreateScript rather than BuildMySQLTableScript.
bool MySQLServerHasShowCreateTable(const TVersionNumbers& Version);
