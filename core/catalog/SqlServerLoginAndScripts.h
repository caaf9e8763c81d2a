// The SQL Server management objects of an skMSSQL7 connection: logging in, the login's default
// database and table scripts.
#pragma once

#include "platform/dmo/SQLDMO.h"

#include <QString>
#include <QStringList>

// Creating or logging in the server object failed; the message says which and why.
class EvhMSSQLError : public Exception {
public:
    using Exception::Exception;
};

// Creates the server object into Server at once (it stays there, unconnected, when the connect
// fails) and logs it in: integrated security for an empty login. True when logged in.
bool ConnectDMOServer(dmo::TSQLServerPtr& Server, const QString& ServerName, const QString& Login,
                      const QString& Password);
// The default database of the login in use; empty when no login of the server matches.
QString GetLoginDefaultDatabase(dmo::TSQLServer* Server);
// Appends the table's script as one entry (empty when the table's name matches none exactly);
// the script also goes to "dmoscript.txt" in the working directory.
void ScriptDMOTable(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                    const QString& Owner, QStringList* Lines);
// The same with the caller's script flags and no file.
void ScriptDMOObject(dmo::TSQLServer* Server, const QString& DatabaseName, const QString& TableName,
                     const QString& Owner, QStringList* Lines, int ScriptType, int Script2Type);
QString BoolToText(bool Value);
// The server object, or EDMOError when there is none (no SQL Server connection is open).
dmo::TSQLServer& RequireDMOServer(dmo::TSQLServer* Server);
