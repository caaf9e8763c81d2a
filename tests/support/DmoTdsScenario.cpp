/*
 * Builds the JSON rule list that a scripted TDS server answers from. Each rule pairs an exact SQL
 * text or a regular expression with a response, which is either a result set of typed columns and
 * rows or a server error. Column lists are written "name:TYPE" and are split at the first colon
 * when a result set is built. TRules appends rules in call order, so rules added first win over
 * broad ones such as EmptyDetails. About, Objects and EmptyDetails build their regular expressions
 * from the header's query fragments, escaped so that brackets, quotes and parentheses match
 * literally.
 */
#include "tests/support/DmoTdsScenario.h"

#include <QRegularExpression>

namespace dmotds {

const QStringList ObjectColumns{"name:SYSNAME", "owner:SYSNAME", "system:INT"};
const QStringList ColumnColumns{"name:SYSNAME",       "type:SYSNAME",       "base:SYSNAME",   "length:SMALLINT",
                                "xprec:TINYINT",      "xscale:TINYINT",     "isnullable:INT", "identity:INT",
                                "seed:DECIMAL(38,0)", "incr:DECIMAL(38,0)", "iscomputed:INT", "computed:NVARCHAR(4000)",
                                "cdefault:INT",       "collation:SYSNAME",  "rowguid:INT"};
const QStringList IndexColumns{"indid:SMALLINT",   "name:SYSNAME",      "status:INT",   "clustered:INT", "pad:INT",
                               "hypothetical:INT", "groupname:SYSNAME", "fill:TINYINT", "rows:INT"};
const QStringList IndexKeyColumns{"indid:SMALLINT", "name:SYSNAME", "descending:INT"};
const QStringList ForeignKeyColumns{"constid:INT",    "name:SYSNAME",   "fcol:SYSNAME",
                                    "rtable:SYSNAME", "rowner:SYSNAME", "rcol:SYSNAME"};
const QStringList DependentColumns{"id:INT", "name:SYSNAME", "xtype:CHAR(2)", "text:NVARCHAR(4000)"};
const QStringList TextColumns{"text:NVARCHAR(4000)"};
const QStringList ParameterColumns{"name:SYSNAME", "type:SYSNAME",  "length:SMALLINT",
                                   "output:INT",   "xprec:TINYINT", "xscale:TINYINT"};

QJsonObject ResultSet(const QStringList& columns, const TRows& rows)
{
    QJsonArray cols, data;
    for (const QString& c : columns)
        cols << QJsonObject{{"name", c.section(':', 0, 0)}, {"type", c.section(':', 1)}};
    for (const QJsonArray& row : rows)
        data << row;
    return QJsonObject{{"columns", cols}, {"rows", data}};
}

QJsonObject ServerError(int number, const QString& message)
{
    // Severity and state are fixed; only the number and the message vary.
    return QJsonObject{
        {"error", QJsonObject{{"number", number}, {"severity", 16}, {"state", 1}, {"message", message}}}};
}

QString Ref(const QString& owner, const QString& name)
{
    // Closing brackets are doubled inside the identifier, so the owner "a]b" becomes "[a]]b]".
    auto bracket = [](QString n) { return QString('[' + n.replace(']', "]]") + ']'); };
    QString qualified = bracket(owner) + '.' + bracket(name);
    // Apostrophes are doubled only after bracketing, because the bracketed name sits inside a
    // string literal: Ref("dbo", "O'Hara") gives N'[dbo].[O''Hara]'.
    return "N'" + qualified.replace('\'', "''") + '\'';
}

void TRules::Exact(const QString& sql, const QJsonValue& response)
{
    FRules << QJsonObject{{"sql", sql}, {"response", response}};
}

void TRules::About(const char* kind, const QString& ref, const QJsonValue& response)
{
    // Two lookaheads let the kind fragment and OBJECT_ID(ref) appear in either order anywhere in
    // the statement.
    Regex(QStringLiteral("(?=.*%1)(?=.*OBJECT_ID\\(%2\\)).*")
              .arg(QRegularExpression::escape(QLatin1String(kind)), QRegularExpression::escape(ref)),
          response);
}

void TRules::Regex(const QString& regex, const QJsonValue& response)
{
    FRules << QJsonObject{{"regex", regex}, {"response", response}};
}

void TRules::Objects(const QString& xtypes, const TRows& rows)
{
    // ObjectsQuery ends in "in ", so this matches only a statement where the parenthesised xtypes
    // follow it directly, such as "... o.xtype in ('U', 'S')".
    Regex(QStringLiteral(".*%1\\(%2\\).*")
              .arg(QRegularExpression::escape(QLatin1String(ObjectsQuery)), QRegularExpression::escape(xtypes)),
          ResultSet(ObjectColumns, rows));
}

void TRules::Server(const QString& versionText, int internalVersion, const QStringList& databases)
{
    // xp_msver is answered with a single ProductVersion row whose Index is 2.
    Exact("exec master.dbo.xp_msver ProductVersion",
          ResultSet({"Index:INT", "Name:SYSNAME", "Internal_Value:INT", "Character_Value:NVARCHAR(128)"},
                    {QJsonArray{2, "ProductVersion", internalVersion, versionText}}));
    TRows rows;
    for (const QString& db : databases)
        rows.push_back(QJsonArray{db});
    Exact("select name from master.dbo.sysdatabases order by name", ResultSet({"name:SYSNAME"}, rows));
}

void TRules::EmptyDetails()
{
    // Each kind matches any statement holding its fragment and gets an empty result set with that
    // kind's columns.
    auto any = [this](const char* fragment, const QStringList& columns) {
        Regex(QStringLiteral(".*%1.*").arg(QRegularExpression::escape(QLatin1String(fragment))),
              ResultSet(columns, {}));
    };
    any(IndexesQuery, IndexColumns);
    any(IndexKeysQuery, IndexKeyColumns);
    any(ForeignKeysQuery, ForeignKeyColumns);
    any(DependentsQuery, DependentColumns);
    // The negative lookahead keeps any statement that also holds the columns fragment from being
    // caught here, so column queries still need their own rule.
    Regex(QStringLiteral("(?=.*%1)(?!.*%2).*")
              .arg(QRegularExpression::escape(QLatin1String(ParametersQuery)),
                   QRegularExpression::escape(QLatin1String(ColumnsQuery))),
          ResultSet(ParameterColumns, {}));
}

} // namespace dmotds
