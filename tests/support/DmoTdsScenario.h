// Scenario rules for the scripted TDS server that answer the management objects' catalogue
// queries (platform/dmo over FreeTDS): the queries are found by a fragment each of them holds.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

namespace dmotds {

// A fragment each catalogue query of a kind holds.
inline const char* const ObjectsQuery = "from sysobjects o where o.xtype in ";
inline const char* const ColumnsQuery = "'IsIdentity'";
inline const char* const IndexesQuery = "from sysindexes i";
inline const char* const IndexKeysQuery = "from sysindexkeys k";
inline const char* const ForeignKeysQuery = "from sysforeignkeys f";
inline const char* const DependentsQuery = "left join syscomments m on m.id = o.id";
inline const char* const TextQuery = "m.number < 2";
inline const char* const ParametersQuery = "c.number < 2";

// The result columns of each kind, "name:TYPE".
extern const QStringList ObjectColumns, ColumnColumns, IndexColumns, IndexKeyColumns, ForeignKeyColumns,
    DependentColumns, TextColumns, ParameterColumns;

// Rows are a vector so that a single row is not taken for the whole list.
using TRows = std::vector<QJsonArray>;

QJsonObject ResultSet(const QStringList& columns, const TRows& rows);
QJsonObject ServerError(int number, const QString& message);
// The object as the catalogue names it in its queries: N'[owner].[name]'.
QString Ref(const QString& owner, const QString& name);

// The statement rules of one scenario; the first that matches answers.
class TRules {
public:
    void Exact(const QString& sql, const QJsonValue& response);
    // A query of the kind about the object, in whatever database is current.
    void About(const char* kind, const QString& ref, const QJsonValue& response);
    void Regex(const QString& regex, const QJsonValue& response);
    // The object list of the xtypes ("'U', 'S'", "'P'", ...).
    void Objects(const QString& xtypes, const TRows& rows);
    // The server's version at login and its database list.
    void Server(const QString& versionText, int internalVersion, const QStringList& databases);
    // Empty answers to every table detail query but the columns, and to every parameters query,
    // for rules added before to override.
    void EmptyDetails();
    QJsonArray Rules() const { return FRules; }

private:
    QJsonArray FRules;
};

} // namespace dmotds
