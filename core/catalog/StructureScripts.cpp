/*
 * Builds CREATE TABLE scripts of one table onto a caller's line list by one of three paths. The
 * MySQL columns and keys can be read from the catalogue and joined as clauses, the MySQL server's
 * own create text can be taken as is, or an MS Access scripter object can build the script. Each
 * path may begin with a shared comment header and a DROP statement, chosen by the option bits.
 * Both MySQL paths run their statements on the data module's single info query, so each call
 * replaces what that query held before.
 */
#include "core/catalog/StructureScripts.h"

#include "core/catalog/CatalogQuery.h"
#include "core/catalog/ScriptClauses.h"
#include "core/catalog/TableDefinitionReaders.h"
#include "core/catalog/TableScripters.h"
#include "core/session/DataModule.h"
#include "core/sql/Quoting.h"
#include "core/sql/ScriptLiterals.h"
#include "core/util/ProgramVersion.h"
#include "platform/Locale.h"
#include "platform/SysUtils.h"
#include "platform/data/ZMySql.h"

namespace {

void AppendHeader(QStringList& lines, const QString& productLine, const QString& table)
{
    lines << productLine;
    lines << QStringLiteral("/* %1 */\t\t").arg(ProgramVersionCaption());
    // The "c" format stamps the current date and time in the regional settings, so two runs for
    // one table give different headers.
    lines << QStringLiteral("/* %1 */\t\t").arg(FormatDateTime(QStringLiteral("c"), Now(), RegionalSettings()));
    lines << QStringLiteral("/* */\t\t\t\t");
    lines << QStringLiteral("/* Structure Script for: %1 */\t\t").arg(CommentSafeText(table));
}

const QString KMySQLProduct = QStringLiteral("/* Varnholt Research MySQL Scripter */");
const QString KAccessProduct = QStringLiteral("/* Varnholt Research MS-Access Scripter */");

void AppendMySQLHead(QStringList& lines, const QString& table, std::uint8_t options)
{
    // The header is tested first, so a script with both options opens with the comment lines and
    // then the DROP.
    if (options & ssHeader)
        AppendHeader(lines, KMySQLProduct, table);
    if (options & ssDropTable)
        lines << QStringLiteral("DROP TABLE IF EXISTS %1;").arg(QuoteIdentifier(table, skMySQL)) << QString();
}

} // namespace

void BuildMySQLTableScript(const QString& TableName, QStringList& Lines, std::uint8_t Options)
{
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    TSimpleFields fields;
    ReadMySQLColumns(q, TableName, fields);
    TScriptClauses clauses;
    // The header and the create line are written only when columns were read. The keys below are
    // read whatever the count.
    if (fields.Count() > 0) {
        AppendMySQLHead(Lines, TableName, Options);
        Lines << QStringLiteral("create table ") + QuoteIdentifier(TableName, skMySQL) + QStringLiteral(" ( ");
        for (int i = 0; i < fields.Count(); ++i)
            clauses.AddClause(MySQLColumnLine(*fields.GetItem(i)));
    }
    // Keys are read after the columns on the same query; the column rows have by then been copied
    // into fields.
    if (Options & ssWriteKeys) {
        TOwnedIndexes keys;
        ReadMySQLIndexes(q, TableName, keys);
        for (const auto& key : keys) {
            QStringList quoted;
            for (const QString& column : key->Columns)
                quoted << QuoteIdentifier(column, skMySQL);
            const QString columns = quoted.join(QLatin1Char(','));
            const QString name = QuoteIdentifier(key->Name, skMySQL);
            // A key named primary, in any case, becomes an unnamed PRIMARY KEY. Any other key of
            // the primary or unique kind is written as UNIQUE, and the rest as KEY, each with its
            // quoted columns joined by commas without spaces.
            if (key->Name.toLower() == QLatin1String("primary"))
                clauses.AddClause(QStringLiteral("  PRIMARY KEY (%1)").arg(columns));
            else if (key->Kind == ikPrimaryKey || key->Kind == ikUniqueKey)
                clauses.AddClause(QStringLiteral("  UNIQUE %1 (%2)").arg(name, columns));
            else
                clauses.AddClause(QStringLiteral("  KEY %1 (%2)").arg(name, columns));
        }
    }
    // The clauses are appended only now, after every column and key has been added to them.
    clauses.AppendTo(Lines);
    Lines << QStringLiteral(");");
}

void BuildMySQLCreateScript(const QString& TableName, QStringList& Lines, std::uint8_t Options)
{
    AppendMySQLHead(Lines, TableName, Options);
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    OpenStatement(q, QStringLiteral("show create table %1").arg(QuoteIdentifier(TableName, skMySQL)));
    // A missing result, an empty one, or one with fewer than two columns leaves only the header
    // and DROP lines. The create text is in the second column.
    if (!q->Active() || q->IsEmpty() || q->FieldCount() < 2)
        return;
    // One semicolon is added, and the text is split on newlines into separate list entries,
    // followed by a blank line.
    const QString text = q->Fields(1)->AsString().trimmed() + QLatin1Char(';');
    Lines << text.split(QLatin1Char('\n'));
    Lines << QString();
}

void BuildAccessTableScript(const QString& TableName, QStringList& Lines, std::uint8_t Options)
{
    TMSAccessScripter scripter;
    scripter.Connection = OveltDM1->MainADOConnection;
    scripter.SchemaDataSet = OveltDM1->ADOExtraDataSet;
    scripter.Target = stMSAccess;
    if (Options & ssHeader) {
        // The header goes into the scripter's PreLines and takes effect only with soPreLines;
        // BuildScript writes those lines before its DROP and create statements.
        AppendHeader(scripter.PreLines, KAccessProduct, TableName);
        scripter.Options |= TBasicScripter::soPreLines;
    }
    if (Options & ssDropTable)
        scripter.Options |= TBasicScripter::soDropTable;
    // BuildScript clears its own Script first, so the result is copied onto the caller's lines
    // afterwards.
    scripter.BuildScript(TableName);
    Lines << scripter.Script;
}

void AppendScriptHeader(QStringList& Lines, TScriptTarget Target, const QString& TableName)
{
    // Any target other than stMySQL gets the Access product line.
    AppendHeader(Lines, Target == stMySQL ? KMySQLProduct : KAccessProduct, TableName);
}

bool MySQLServerHasShowCreateTable(const TVersionNumbers& Version)
{
    return Version >= TVersionNumbers{3, 23, 20, 0};
}
