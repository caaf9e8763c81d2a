// Words that some server of ours reserves, so a name spelt like one cannot go into SQL bare.
#pragma once

#include <QString>

// True for a word (any case) that SQL Server, MySQL/MariaDB, Access, SQLite or the SQL standard
// reserves. The list is their union: quoting a name that one server would have taken bare costs
// nothing, while a bare reserved word breaks the statement.
bool IsReservedWord(const QString& Word);
