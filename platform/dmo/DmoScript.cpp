// CREATE TABLE scripts from a table's catalogue facts, laid out as SQL Server's own scripting
// writes them: header comment, guarded DROP, CREATE TABLE, declarative constraints, indexes and
// triggers, statements ended by "GO" lines, lines ended by CR LF.
//
// Which bits turn on what (first word unless said otherwise):
// - 1 DROP TABLE behind an existence test; 4 the CREATE TABLE itself; 0x1000 guards the CREATE
//   with "if not exists"; 0x8000 leaves out the "GO" lines; 0x20000 writes header comments.
// - 0x40000 qualifies every table name with its owner (a foreign key's table is qualified anyway
//   when its owner differs from the scripted table's, or the reference would resolve elsewhere).
// - 0x80000000 delimits names with double quotes (and sets QUOTED_IDENTIFIER ON first) instead
//   of brackets; 0x40000000 leaves out IDENTITY; 0x80000 writes timestamp columns as binary(8).
// - Constraints come only from the DRI bits, as with the management objects: a plain 167940
//   writes the bare table, without its defaults, checks or keys. 0x2000000 defaults,
//   0x1000000 checks, 0x8000000 foreign keys, 0x20000000 adds them WITH NOCHECK. A primary key
//   is written under 0x10000000, a unique key under 0x4000000, and either also under
//   0x800000 / 0x400000 when its index is clustered / non-clustered.
// - Indexes: 0x8 the clustered, 0x2000 the non-clustered ones. An index that backs a primary or
//   unique key is never written twice: when its key is written as a constraint it is left out,
//   otherwise it is written as a unique index under 0x10000 (part of 0x12008, all indexes).
//   Hypothetical ("what if") indexes become CREATE STATISTICS unless the second word has 0x200.
// - 0x10 the triggers, their text as stored.
// - Second word: 0x1 SET ANSI_PADDING ON before the table; 0x800000 (and 0x1000000, version 7
//   has no collations) leaves out COLLATE.
// Permissions (0x2), bindings (0x80), full-text indexes and extended properties are not in the
// facts and are not written.
#include "platform/data/Identifiers.h"
#include "platform/dmo/SQLDMO.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace dmo {

namespace {

struct TScriptStatement {
    QString Comment; // a header line above the statement, or empty
    QString Text;    // lines joined by CR LF, without the terminator
};

// True when text is wholly enclosed in one pair of parentheses, as the server stores
// defaults and checks: "(0)", "([a]>(0))"; not "(a)+(b)".
// Lines end with CR LF. The script is put together with them, not converted afterwards: a
// conversion would change the line breaks inside quoted names as well.
const QString NL = QStringLiteral("\r\n");

// A text the server stored (trigger, default, check, computed column) with CR LF line ends.
QString StoredText(QString text)
{
    text.replace(NL, QStringLiteral("\n"));
    return text.replace(QLatin1Char('\n'), NL);
}

bool IsParenthesized(const QString& text)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        return false;
    int depth = 0;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"') || ch == QLatin1Char('['))
            quote = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
        else if (ch == QLatin1Char('('))
            ++depth;
        else if (ch == QLatin1Char(')') && --depth == 0 && i != text.size() - 1)
            return false;
    }
    return depth == 0;
}

QString Parenthesized(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString stored = StoredText(trimmed);
    return IsParenthesized(stored) ? stored : QLatin1Char('(') + stored + QLatin1Char(')');
}

// A collation name goes into the script as written; anything but a plain identifier is not
// a collation the server knows and is left out rather than passed into the script.
bool IsCollationName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]+$"));
    return pattern.match(name).hasMatch();
}

class TTableScripter {
public:
    TTableScripter(const TDMOTableFacts& table, int scriptType, int script2Type, const QString& newName)
        : T(table), FType(scriptType), FType2(script2Type), FName(newName.isEmpty() ? table.Name : newName),
          FKeys(table.Keys)
    {
        // An index that says it backs a key stands for that key when the key list lacks it.
        for (const TDMOIndexFacts& index : table.Indexes) {
            if (!(index.Type & (SQLDMOIndex_DRIPrimaryKey | SQLDMOIndex_DRIUniqueKey)) || KeyOfIndex(index))
                continue;
            TDMOKeyFacts key;
            key.Name = index.Name;
            key.Type = index.Type & SQLDMOIndex_DRIPrimaryKey ? SQLDMOKey_Primary : SQLDMOKey_Unique;
            key.Clustered = (index.Type & SQLDMOIndex_Clustered) != 0;
            key.KeyColumns = index.KeyColumns;
            FKeys.push_back(key);
        }
    }

    QString Run();

private:
    bool Has(int bit) const { return (FType & bit) != 0; }
    bool Has2(int bit) const { return (FType2 & bit) != 0; }

    QString Quote(const QString& name) const;
    QString Qualified(const QString& owner, const QString& name) const;
    QString TableName() const { return Qualified(Has(SQLDMOScript_OwnerQualify) ? T.Owner : QString(), FName); }
    QString ExistenceTest() const;
    QString Header(const QString& kind, const QString& name) const;

    QString ColumnDefinition(const TDMOColumnFacts& column) const;
    QString TypeText(const TDMOColumnFacts& column) const;
    QString ColumnList(const QStringList& columns, const QList<bool>& descending, const QString& indent,
                       const QString& separator = QStringLiteral(",\r\n")) const;

    const TDMOIndexFacts* IndexNamed(const QString& name) const;
    bool KeyScripted(const TDMOKeyFacts& key) const;
    const TDMOKeyFacts* KeyOfIndex(const TDMOIndexFacts& index) const;
    QString KeyConstraint(const TDMOKeyFacts& key) const;
    QString ForeignKeyConstraint(const TDMOKeyFacts& key) const;
    QString IndexStatement(const TDMOIndexFacts& index) const;

    void Add(const QString& text, const QString& comment = {}) { FStatements.push_back({comment, text}); }
    void AddAlter(const QStringList& constraints, bool noCheck);

    const TDMOTableFacts& T;
    const int FType, FType2;
    const QString FName;
    std::vector<TDMOKeyFacts> FKeys;
    std::vector<TScriptStatement> FStatements;
};

QString TTableScripter::Quote(const QString& name) const
{
    return DelimitIdentifier(name, Has(SQLDMOScript_UseQuotedIdentifiers) ? QLatin1Char('"') : QLatin1Char('['));
}

QString TTableScripter::Qualified(const QString& owner, const QString& name) const
{
    return owner.isEmpty() ? Quote(name) : Quote(owner) + QLatin1Char('.') + Quote(name);
}

// The test by object number; the name inside the literal is always bracketed, which the
// server's name parser takes whatever the session's quoting setting.
QString TTableScripter::ExistenceTest() const
{
    auto bracket = [](const QString& name) { return DelimitIdentifier(name, QLatin1Char('[')); };
    QString name = bracket(FName);
    if (Has(SQLDMOScript_OwnerQualify) && !T.Owner.isEmpty())
        name = bracket(T.Owner) + QLatin1Char('.') + name;
    name.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("exists (select * from dbo.sysobjects where id = object_id(N'%1') and "
                          "OBJECTPROPERTY(id, N'IsUserTable') = 1)")
        .arg(name);
}

QString TTableScripter::Header(const QString& kind, const QString& name) const
{
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("M/d/yyyy h:mm:ss AP"));
    // The name is the one part a server's user chooses: it must not end the comment early.
    return QStringLiteral("/****** Object:  %1 %2    Script Date: %3 ******/").arg(kind, CommentSafe(name), date);
}

QString TTableScripter::TypeText(const TDMOColumnFacts& c) const
{
    const QString base = c.PhysicalDataType.isEmpty() ? c.DataType : c.PhysicalDataType;
    const QString lower = base.toLower();
    if (Has(SQLDMOScript_TimestampToBinary) && (lower == u"timestamp" || lower == u"rowversion"))
        return Quote(QStringLiteral("binary")) + QStringLiteral(" (8)");
    // A user-defined type carries its own length.
    if (!c.DataType.isEmpty() && c.DataType.compare(base, Qt::CaseInsensitive) != 0)
        return Quote(c.DataType);

    const QString type = Quote(c.DataType.isEmpty() ? base : c.DataType);
    auto length = [&](int divisor) {
        if (c.Length == -1)
            return type + QStringLiteral(" (max)");
        if (c.Length <= 0)
            return type;
        return type + QStringLiteral(" (%1)").arg(c.Length / divisor);
    };
    if (lower == u"char" || lower == u"varchar" || lower == u"binary" || lower == u"varbinary")
        return length(1);
    if (lower == u"nchar" || lower == u"nvarchar")
        return length(2);
    if (lower == u"decimal" || lower == u"numeric")
        return c.NumericPrecision > 0 ? type + QStringLiteral(" (%1, %2)").arg(c.NumericPrecision).arg(c.NumericScale)
                                      : type;
    if (lower == u"datetime2" || lower == u"time" || lower == u"datetimeoffset")
        return type + QStringLiteral(" (%1)").arg(c.NumericScale);
    return type;
}

QString TTableScripter::ColumnDefinition(const TDMOColumnFacts& c) const
{
    if (c.IsComputed && !c.ComputedText.trimmed().isEmpty())
        return Quote(c.Name) + QStringLiteral(" AS ") + StoredText(c.ComputedText.trimmed());

    QString text = Quote(c.Name) + QLatin1Char(' ') + TypeText(c);
    if (!c.Collation.isEmpty() && !Has2(SQLDMOScript2_NoCollation) && !Has2(SQLDMOScript2_70Only) &&
        IsCollationName(c.Collation))
        text += QStringLiteral(" COLLATE ") + c.Collation;
    if (c.Identity && !Has(SQLDMOScript_NoIdentity))
        text += QStringLiteral(" IDENTITY (%1, %2)").arg(c.IdentitySeed).arg(c.IdentityIncrement);
    if (c.RowGuidCol)
        text += QStringLiteral(" ROWGUIDCOL");
    text += c.AllowNulls ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    return text;
}

QString TTableScripter::ColumnList(const QStringList& columns, const QList<bool>& descending, const QString& indent,
                                   const QString& separator) const
{
    QStringList items;
    for (qsizetype i = 0; i < columns.size(); ++i)
        items << indent + Quote(columns[i]) +
                     (i < descending.size() && descending[i] ? QStringLiteral(" DESC") : QString());
    return items.join(separator);
}

const TDMOIndexFacts* TTableScripter::IndexNamed(const QString& name) const
{
    for (const TDMOIndexFacts& index : T.Indexes)
        if (!name.isEmpty() && index.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &index;
    return nullptr;
}

bool TTableScripter::KeyScripted(const TDMOKeyFacts& key) const
{
    if (key.Type == SQLDMOKey_Foreign)
        return Has(SQLDMOScript_DRI_ForeignKeys) && !key.KeyColumns.isEmpty() && !key.ReferencedTable.isEmpty();
    const TDMOIndexFacts* index = IndexNamed(key.Name);
    QStringList columns = key.KeyColumns;
    if (columns.isEmpty() && index)
        columns = index->KeyColumns;
    if (columns.isEmpty())
        return false;
    const bool clustered = index ? (index->Type & SQLDMOIndex_Clustered) != 0 : key.Clustered;
    const int kindBit = key.Type == SQLDMOKey_Primary ? SQLDMOScript_DRI_PrimaryKey : SQLDMOScript_DRI_UniqueKeys;
    return Has(kindBit) || Has(clustered ? SQLDMOScript_DRI_Clustered : SQLDMOScript_DRI_NonClustered);
}

const TDMOKeyFacts* TTableScripter::KeyOfIndex(const TDMOIndexFacts& index) const
{
    for (const TDMOKeyFacts& key : FKeys)
        if (key.Type != SQLDMOKey_Foreign && key.Name.compare(index.Name, Qt::CaseInsensitive) == 0)
            return &key;
    return nullptr;
}

QString TTableScripter::KeyConstraint(const TDMOKeyFacts& key) const
{
    const TDMOIndexFacts* index = IndexNamed(key.Name);
    QStringList columns = key.KeyColumns;
    QList<bool> descending;
    if (index && (columns.isEmpty() || columns == index->KeyColumns)) {
        columns = index->KeyColumns;
        descending = index->Descending;
    }
    const bool clustered = index ? (index->Type & SQLDMOIndex_Clustered) != 0 : key.Clustered;

    QString text = QStringLiteral("\t");
    if (!key.Name.isEmpty())
        text += QStringLiteral("CONSTRAINT ") + Quote(key.Name) + QLatin1Char(' ');
    text += key.Type == SQLDMOKey_Primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE");
    text += (clustered ? QStringLiteral(" CLUSTERED") : QStringLiteral(" NONCLUSTERED")) + NL;
    text += QStringLiteral("\t(") + NL + ColumnList(columns, descending, QStringLiteral("\t\t")) + NL +
            QStringLiteral("\t)");
    if (index && index->FillFactor > 0)
        text += QStringLiteral(" WITH FILLFACTOR = %1").arg(index->FillFactor);
    if (index && !index->FileGroup.isEmpty())
        text += QStringLiteral(" ON ") + Quote(index->FileGroup);
    return text;
}

QString TTableScripter::ForeignKeyConstraint(const TDMOKeyFacts& key) const
{
    const bool otherOwner =
        !key.ReferencedTableOwner.isEmpty() && key.ReferencedTableOwner.compare(T.Owner, Qt::CaseInsensitive) != 0;
    const QString owner = Has(SQLDMOScript_OwnerQualify) || otherOwner ? key.ReferencedTableOwner : QString();

    QString text = QStringLiteral("\t");
    if (!key.Name.isEmpty())
        text += QStringLiteral("CONSTRAINT ") + Quote(key.Name) + QLatin1Char(' ');
    text += QStringLiteral("FOREIGN KEY") + NL + QStringLiteral("\t(") + NL +
            ColumnList(key.KeyColumns, {}, QStringLiteral("\t\t")) + NL + QStringLiteral("\t) REFERENCES ") +
            Qualified(owner, key.ReferencedTable);
    if (!key.ReferencedColumns.isEmpty())
        text += QStringLiteral(" (") + NL + ColumnList(key.ReferencedColumns, {}, QStringLiteral("\t\t")) + NL +
                QStringLiteral("\t)");
    return text;
}

QString TTableScripter::IndexStatement(const TDMOIndexFacts& index) const
{
    auto columnList = [&](const QList<bool>& descending) {
        return ColumnList(index.KeyColumns, descending, QString(), QStringLiteral(", "));
    };
    // Statistics know no sort order.
    if (index.Type & SQLDMOIndex_Hypothetical)
        return QStringLiteral("CREATE STATISTICS %1 ON %2 (%3)").arg(Quote(index.Name), TableName(), columnList({}));
    const QString columns = columnList(index.Descending);

    QString text = QStringLiteral("CREATE ");
    if (index.Type & (SQLDMOIndex_Unique | SQLDMOIndex_DRIPrimaryKey | SQLDMOIndex_DRIUniqueKey))
        text += QStringLiteral("UNIQUE ");
    text += index.Type & SQLDMOIndex_Clustered ? QStringLiteral("CLUSTERED ") : QStringLiteral("NONCLUSTERED ");
    text += QStringLiteral("INDEX %1 ON %2 (%3)").arg(Quote(index.Name), TableName(), columns);

    QStringList options;
    if (index.Type & SQLDMOIndex_PadIndex)
        options << QStringLiteral("PAD_INDEX");
    if (index.FillFactor > 0)
        options << QStringLiteral("FILLFACTOR = %1").arg(index.FillFactor);
    if (index.Type & SQLDMOIndex_IgnoreDupKey)
        options << QStringLiteral("IGNORE_DUP_KEY");
    if (index.Type & SQLDMOIndex_NoRecompute)
        options << QStringLiteral("STATISTICS_NORECOMPUTE");
    if (!options.isEmpty())
        text += QStringLiteral(" WITH ") + options.join(QStringLiteral(", "));
    if (!index.FileGroup.isEmpty())
        text += QStringLiteral(" ON ") + Quote(index.FileGroup);
    return text;
}

void TTableScripter::AddAlter(const QStringList& constraints, bool noCheck)
{
    if (constraints.isEmpty())
        return;
    Add(QStringLiteral("ALTER TABLE %1 %2ADD").arg(TableName(), noCheck ? QStringLiteral("WITH NOCHECK ") : QString()) +
        NL + constraints.join(QLatin1Char(',') + NL));
}

QString TTableScripter::Run()
{
    if (FName.isEmpty())
        throw EDMOError(QStringLiteral("[SQL-DMO]The table has no name; there is nothing to script."));
    if (Has(SQLDMOScript_PrimaryObject) && T.Columns.empty())
        throw EDMOError(
            QStringLiteral("[SQL-DMO]The table %1 has no columns; it cannot be scripted.").arg(Quote(FName)));
    for (const TDMOColumnFacts& column : T.Columns)
        if (column.Name.isEmpty())
            throw EDMOError(
                QStringLiteral("[SQL-DMO]A column of the table %1 has no name; the table cannot be scripted.")
                    .arg(Quote(FName)));

    if (Has(SQLDMOScript_UseQuotedIdentifiers))
        Add(QStringLiteral("SET QUOTED_IDENTIFIER ON"));
    if (Has(SQLDMOScript_Drops))
        Add(QStringLiteral("if ") + ExistenceTest() + NL + QStringLiteral("drop table ") + TableName());

    if (Has(SQLDMOScript_PrimaryObject)) {
        if (Has2(SQLDMOScript2_AnsiPadding))
            Add(QStringLiteral("SET ANSI_PADDING ON"));
        QStringList columns;
        for (const TDMOColumnFacts& column : T.Columns)
            columns << QLatin1Char('\t') + ColumnDefinition(column);
        QString create = QStringLiteral("CREATE TABLE ") + TableName() + QStringLiteral(" (") + NL +
                         columns.join(QLatin1Char(',') + NL) + NL + QLatin1Char(')');
        if (!T.FileGroup.isEmpty())
            create += QStringLiteral(" ON ") + Quote(T.FileGroup);
        if (Has(SQLDMOScript_IncludeIfNotExists))
            create = QStringLiteral("if not ") + ExistenceTest() + NL + QStringLiteral("BEGIN") + NL + create + NL +
                     QStringLiteral("END");
        Add(create);
    }

    QStringList keys, defaults, checks, foreignKeys;
    for (const TDMOKeyFacts& key : FKeys)
        if (key.Type == SQLDMOKey_Primary && KeyScripted(key))
            keys << KeyConstraint(key);
    for (const TDMOKeyFacts& key : FKeys)
        if (key.Type == SQLDMOKey_Unique && KeyScripted(key))
            keys << KeyConstraint(key);
    if (Has(SQLDMOScript_DRI_Defaults))
        for (const TDMOColumnFacts& column : T.Columns) {
            if (column.IsComputed || column.Default.trimmed().isEmpty())
                continue;
            const QString name = column.DefaultName.isEmpty()
                                     ? QString()
                                     : QStringLiteral("CONSTRAINT ") + Quote(column.DefaultName) + QLatin1Char(' ');
            defaults
                << QStringLiteral("\t%1DEFAULT %2 FOR %3").arg(name, Parenthesized(column.Default), Quote(column.Name));
        }
    if (Has(SQLDMOScript_DRI_Checks))
        for (const TDMOCheckFacts& check : T.Checks) {
            if (check.Text.trimmed().isEmpty())
                continue;
            const QString name =
                check.Name.isEmpty() ? QString() : QStringLiteral("CONSTRAINT ") + Quote(check.Name) + QLatin1Char(' ');
            checks << QStringLiteral("\t%1CHECK %2").arg(name, Parenthesized(check.Text));
        }
    for (const TDMOKeyFacts& key : FKeys)
        if (key.Type == SQLDMOKey_Foreign && KeyScripted(key))
            foreignKeys << ForeignKeyConstraint(key);

    const bool noCheck = Has(SQLDMOScript_DRIWithNoCheck);
    AddAlter(keys, false);
    AddAlter(defaults, false);
    AddAlter(checks, noCheck);

    for (const TDMOIndexFacts& index : T.Indexes) {
        if (index.KeyColumns.isEmpty())
            continue;
        const TDMOKeyFacts* key = KeyOfIndex(index);
        const bool backsKey = key || (index.Type & (SQLDMOIndex_DRIPrimaryKey | SQLDMOIndex_DRIUniqueKey));
        if (backsKey) {
            if ((key && KeyScripted(*key)) || !Has(SQLDMOScript_DRIIndexes))
                continue;
        } else {
            if (!Has(index.Type & SQLDMOIndex_Clustered ? SQLDMOScript_ClusteredIndexes
                                                        : SQLDMOScript_NonClusteredIndexes))
                continue;
            if ((index.Type & SQLDMOIndex_Hypothetical) && Has2(SQLDMOScript2_NoWhatIfIndexes))
                continue;
        }
        Add(IndexStatement(index));
    }

    AddAlter(foreignKeys, noCheck);

    // The header names the table above its first statement; triggers get their own.
    if (!FStatements.empty() && Has(SQLDMOScript_IncludeHeaders))
        FStatements.front().Comment = Header(QStringLiteral("Table"), TableName());

    if (Has(SQLDMOScript_Triggers))
        for (const TDMOTriggerFacts& trigger : T.Triggers) {
            QString text = StoredText(trigger.Text);
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            if (text.isEmpty())
                continue;
            Add(text,
                Has(SQLDMOScript_IncludeHeaders) ? Header(QStringLiteral("Trigger"), Quote(trigger.Name)) : QString());
        }

    QString script;
    const bool terminators = !Has(SQLDMOScript_NoCommandTerm);
    for (std::size_t i = 0; i < FStatements.size(); ++i) {
        if (i > 0)
            script += NL;
        if (!FStatements[i].Comment.isEmpty())
            script += FStatements[i].Comment + NL;
        script += FStatements[i].Text + NL;
        if (terminators)
            script += QStringLiteral("GO") + NL;
    }
    return script;
}

} // namespace

QString ScriptTable(const TDMOTableFacts& table, int scriptType, int script2Type, const QString& newName)
{
    return TTableScripter(table, scriptType, script2Type, newName).Run();
}

} // namespace dmo
