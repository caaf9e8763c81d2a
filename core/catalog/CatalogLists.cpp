// The catalogue lists and the column and index grids, read through the data module's components.
#include "core/catalog/CatalogLists.h"

#include "core/catalog/CatalogQuery.h"
#include "core/catalog/GridRoutines.h"
#include "core/catalog/ListItemObjects.h"
#include "core/catalog/MySqlColumnType.h"
#include "core/catalog/TableAndFieldDefs.h"
#include "core/session/DataModule.h"
#include "core/session/ServerKind.h"
#include "core/session/SessionState.h"
#include "core/sql/Quoting.h"
#include "platform/IniFile.h"
#include "platform/data/ADODB.h"
#include "platform/data/ZMySql.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

// The list takes ownership of the definition through AddItemObject; the item's text is the table
// name.
void AddTable(QListWidget* list, const QString& name, bool isView)
{
    auto def = std::make_unique<TSimpleTableDef>();
    def->Name = name;
    def->IsView = isView;
    AddItemObject(list, name, std::move(def));
}

void LoadSpTables(TADOQuery* query, QListWidget* list, bool hideSystemTables)
{
    // Emptied first, so entries from an earlier connection or database never mix in.
    list->clear();
    OpenStatement(query, QStringLiteral("sp_tables"));
    while (!query->Eof()) {
        const QString type = FieldText(query, "Table_Type");
        // A row counts as system when its type is System Table or its owner is INFORMATION_SCHEMA,
        // both compared without case. So with hiding on, INFORMATION_SCHEMA views vanish too; a
        // type of view in any case marks an entry as a view.
        const bool system =
            type.compare(QLatin1String("System Table"), Qt::CaseInsensitive) == 0 ||
            FieldText(query, "Table_Owner").compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0;
        if (!(hideSystemTables && system))
            AddTable(list, FieldText(query, "Table_Name"), type.toLower() == QLatin1String("view"));
        query->Next();
    }
}

// The field type a result column of this schema type has in the data layer, so the list shows
// the same types as a query of the table would.
TFieldType SchemaFieldType(int dataType, int flags)
{
    constexpr int fixedLength = 0x10, isLong = 0x80;
    // A long value wins over a fixed length: type 129 with flags 0x90 gives ftMemo, with 0x10
    // ftFixedChar and with neither ftString; type 130 ignores the fixed flag.
    const bool fixed = (flags & fixedLength) != 0, longValue = (flags & isLong) != 0;
    switch (dataType) {
    case 129: return longValue ? ftMemo : fixed ? ftFixedChar : ftString;
    case 130: return longValue ? ftMemo : ftWideString;
    case 128: return longValue ? ftBlob : fixed ? ftBytes : ftVarBytes;
    default: return OleDbTypeToFieldType(dataType, true);
    }
}

void SetLayout(TStringGrid* grid, int cols, std::initializer_list<int> widths,
               std::initializer_list<const char*> headers)
{
    // Resets the grid to one header row over one empty data row before widths and headings are
    // set.
    grid->SetColCount(cols);
    grid->SetRowCount(2);
    grid->SetFixedRows(1);
    int c = 0;
    for (int w : widths) {
        // A negative width, such as the -1 of the index grids' last column, leaves that column's
        // width unchanged.
        if (w >= 0)
            grid->SetColWidths(c, Scaled(w));
        ++c;
    }
    // Column 0 holds row numbers, so its header is emptied and the headings start at column 1.
    grid->SetCells(0, 0, QString());
    c = 1;
    for (const char* h : headers)
        grid->SetCells(c++, 0, QString::fromUtf8(h));
}

// The rows of an open result from row 1 on: field k in column k + 1 while the grid has it, the
// row number in column 0.
void FillRows(TDataSet* data, TStringGrid* grid)
{
    // A result whose count is zero still gets one empty data row below the header.
    grid->SetRowCount(data->RecordCount() > 0 ? data->RecordCount() + 1 : 2);
    data->First();
    int r = 1;
    while (!data->Eof()) {
        if (r >= grid->RowCount())
            grid->SetRowCount(r + grid->RowCount() + 1);
        // Fields past the grid's last column are dropped.
        for (int k = 0; k < data->FieldCount() && k + 1 < grid->ColCount(); ++k)
            grid->SetCells(k + 1, r, FieldText(data, k));
        grid->SetCells(0, r, QString::number(r));
        data->Next();
        ++r;
    }
}

// Ends with "sysobjects.name = " so that the quoted table name can be appended; a replacement
// Fields entry in tavlocq.ini must end the same way.
const QString DefaultFieldsQuery = QStringLiteral(
    "select syscolumns.name,systypes.name,syscolumns.length,syscolumns.status,sysconstraints.colid,"
    "syscolumns.cdefault from syscolumns,systypes,sysobjects,sysconstraints where syscolumns.id = sysobjects.id "
    "and syscolumns.type = systypes.type and systypes.usertype <> 18 and sysconstraints.id = syscolumns.id and "
    "sysobjects.name = ");

} // namespace

// ---------------------------------------------------------------------------------------------
// Tables

void LoadMySQLTables(QListWidget* ListBox)
{
    ListBox->clear();
    TZMySqlQuery* q = OveltDM1->MySQLQuery1;
    // The name is field 0 of show tables; no entry is marked as a view.
    OpenStatement(q, QStringLiteral("show tables"));
    while (!q->Eof()) {
        AddTable(ListBox, FieldText(q, 0), false);
        q->Next();
    }
}

void LoadMSSQLTables(QListWidget* ListBox, bool HideSystemTables)
{
    LoadSpTables(OveltDM1->InfoQuery, ListBox, HideSystemTables);
}

void LoadMSSQLTablesADO(QListWidget* ListBox, bool HideSystemTables)
{
    LoadSpTables(OveltDM1->ADOInfoQuery, ListBox, HideSystemTables);
}

void LoadParadoxTables(const QString& Directory, QListWidget* ListBox)
{
    ListBox->clear();
    // An empty directory name leaves the list empty.
    if (Directory.isEmpty())
        return;
    // Plain files only, in the order the directory gives them; names without the extension.
    const QFileInfoList files = QDir(Directory).entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Unsorted);
    // completeBaseName drops only the last suffix, so stock.old.db is listed as stock.old.
    for (const QFileInfo& file : files)
        AddTable(ListBox, file.completeBaseName(), false);
}

void LoadADOTables(QListWidget* ListBox)
{
    ListBox->clear();
    QStringList names;
    OveltDM1->MainADOConnection->GetTableNames(names, false);
    for (const QString& name : names)
        AddTable(ListBox, name, false);
}

// ---------------------------------------------------------------------------------------------
// Columns

void LoadMSSQLColumns(const QString& TableName, QListWidget* ListBox)
{
    TADOQuery* q = OveltDM1->MSSQLQuery;
    // The list is not cleared first, and its items carry only the column name, no definition. The
    // table name goes in as an N'…' literal with apostrophes doubled.
    OpenStatement(q, QStringLiteral("select syscolumns.name from syscolumns,sysobjects where sysobjects.name = %1 "
                                    "and sysobjects.id = syscolumns.id")
                         .arg(QuoteStringLiteral(TableName, skMSSQL)));
    while (!q->Eof()) {
        ListBox->addItem(FieldText(q, "name"));
        q->Next();
    }
}

void LoadMySQLColumns(const QString& TableName, QListWidget* ListBox)
{
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    OpenStatement(q, QStringLiteral("show columns from ") + QuoteIdentifier(TableName, skMySQL));
    while (!q->Eof()) {
        auto def = std::make_unique<TSimpleFieldDef>();
        // Appends to whatever the list already holds; show columns gives the name in field 0 and
        // the full type text, such as varchar(30), in field 1.
        def->Name = FieldText(q, 0);
        def->TypeName = FieldText(q, 1);
        def->FieldType = MySQLColumnFieldType(def->TypeName);
        // Copied first, because the pointer is moved into AddItemObject; reading def->Name in the
        // same argument list could see it already moved.
        const QString name = def->Name;
        AddItemObject(ListBox, name, std::move(def));
        q->Next();
    }
}

void LoadADOColumns(const QString& TableName, QListWidget* ListBox)
{
    // The driver's catalogue rather than "select top 1 *", which most drivers reject.
    TADODataSet columns;
    // Uses a local rowset, so the shared ADOExtraDataSet keeps its rows; only the table-name
    // restriction is filled.
    OveltDM1->MainADOConnection->OpenSchema(siColumns, {QVariant(), QVariant(), TableName, QVariant()}, &columns);
    TSimpleFields fields;
    for (columns.First(); !columns.Eof(); columns.Next()) {
        auto def = std::make_unique<TSimpleFieldDef>();
        def->Name = columns.FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
        def->FieldType = SchemaFieldType(columns.FieldByName(QStringLiteral("DATA_TYPE"))->AsInteger(),
                                         columns.FieldByName(QStringLiteral("COLUMN_FLAGS"))->AsInteger());
        def->TypeName = FieldTypeName(def->FieldType);
        def->Size = columns.FieldByName(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"))->AsInteger();
        def->OrdinalPosition = columns.FieldByName(QStringLiteral("ORDINAL_POSITION"))->AsInteger();
        fields.Add(std::move(def));
    }
    // Definitions reach the list in the order Sort leaves them, each Extract(0) moving the front
    // one out until none remain.
    fields.Sort();
    while (fields.Count() > 0) {
        std::unique_ptr<TSimpleFieldDef> def = fields.Extract(0);
        const QString name = def->Name;
        AddItemObject(ListBox, name, std::move(def));
    }
}

void LoadSchemaColumns(const QString& TableName, QListWidget* ListBox)
{
    TADOConnection* connection = OveltDM1->MainADOConnection;
    // Without an open connection the list is left as it was.
    if (!connection->Connected())
        return;
    TADODataSet* rowset = OveltDM1->ADOExtraDataSet;
    // Reuses the data module's ADOExtraDataSet, which ShowSchemaIndexGrid also fills, so any
    // earlier rows there are replaced.
    connection->OpenSchema(siColumns, {QVariant(), QVariant(), TableName, QVariant()}, rowset);
    TSimpleFields fields;
    for (rowset->First(); !rowset->Eof(); rowset->Next())
        ReadSchemaColumn(*rowset, *fields.Add(std::make_unique<TSimpleFieldDef>()));
    fields.Sort();
    while (fields.Count() > 0) {
        std::unique_ptr<TSimpleFieldDef> def = fields.Extract(0);
        const QString name = def->Name;
        AddItemObject(ListBox, name, std::move(def));
    }
}

// ---------------------------------------------------------------------------------------------
// Databases

void LoadDatabases(TServerKind Kind, QComboBox* ComboBox)
{
    // The current text is kept and put back afterwards, even when the query throws; the exception
    // then goes on to the caller.
    const QString text = ComboBox->currentText();
    for (int i = ComboBox->count() - 1; i >= 0; --i)
        ComboBox->removeItem(i);
    auto addAll = [&](auto* query, const QString& sql) {
        OpenStatement(query, sql);
        while (!query->Eof()) {
            ComboBox->addItem(FieldText(query, 0));
            query->Next();
        }
    };
    try {
        // Only skMSSQL and skMySQL read a database list; every other kind leaves the box empty.
        if (Kind == skMSSQL)
            addAll(OveltDM1->InfoQuery, QStringLiteral("sp_databases"));
        else if (Kind == skMySQL)
            addAll(OveltDM1->MySQLInfoQuery, QStringLiteral("show databases"));
    } catch (...) {
        ComboBox->setCurrentText(text);
        throw;
    }
    // For a non-editable box, setCurrentText selects an item only when the new list holds the same
    // text.
    ComboBox->setCurrentText(text);
}

void ChangeDatabase(TServerKind Kind, const QString& DatabaseName)
{
    switch (Kind) {
    case skMSSQL7:
        // QuoteIdentifier gives [name] for this kind, with any ] doubled.
        ExecStatement(OveltDM1->ADOInfoQuery, QStringLiteral("use ") + QuoteIdentifier(DatabaseName, Kind));
        return;
    case skMySQL: {
        // Servers before 3.23.6 know no back-ticks; a name that needs them cannot go bare anyway.
        const bool plain =
            !DatabaseName.isEmpty() && std::all_of(DatabaseName.begin(), DatabaseName.end(), [](QChar c) {
                return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
            });
        const QString name = UseBacktickQuotes || !plain ? QuoteIdentifier(DatabaseName, skMySQL) : DatabaseName;
        ExecStatement(OveltDM1->MySQLInfoQuery, QStringLiteral("use ") + name);
        return;
    }
    default: {
        // skMSSQL and skAccess still get brackets from QuoteIdentifier; only the remaining kinds
        // use this quote character.
        const QString quote = OveltDM1->MainADOConnection->IdentifierQuote();
        ExecStatement(OveltDM1->InfoQuery, QStringLiteral("use ") + QuoteIdentifier(DatabaseName, Kind, quote));
        return;
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Grids

void ShowColumnGrid(TServerKind Kind, const QString& TableName, TStringGrid* Grid, QListWidget* ColumnList)
{
    QString sql;
    if (Kind == skMSSQL) {
        // The keyword file is read again on each call, so a changed Fields entry applies at once.
        TIniFile ini(QStringLiteral("tavlocq.ini"));
        sql = ini.ReadString(QStringLiteral("MSSQL Structure Queries"), QStringLiteral("Fields"), DefaultFieldsQuery) +
              QuoteStringLiteral(TableName, skMSSQL);
    } else if (Kind == skMySQL) {
        sql = QStringLiteral("show columns from ") + QuoteIdentifier(TableName, skMySQL);
    }

    // A statement is built only for skMSSQL and skMySQL; other kinds run no query below.
    ClearGridCells(Grid);
    switch (Kind) {
    case skMySQL:
        // Every layout has seven columns, the row-number column and six headings; the Access
        // layout's last heading is empty.
        SetLayout(Grid, 7, {20, 128, 72, 48, 24, 48, 92}, {"Field", "Type", "Null", "Key", "Default", "Extra"});
        break;
    case skAccess:
        SetLayout(Grid, 7, {20, 128, 72, 64, 48, 48, 92}, {"Field", "Type", "Max Length", "Precision", "Flags", ""});
        break;
    default:
        SetLayout(Grid, 7, {20, 128, 72, 48, 24, 48, 92}, {"Field", "Type", "Size", "Null", "Key", "Default"});
        break;
    }

    if (Kind == skMySQL) {
        TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
        OpenStatement(q, sql);
        FillRows(q, Grid);
    } else if (Kind == skAccess && ColumnList) {
        for (int i = 0; i < ColumnList->count(); ++i) {
            const TSimpleFieldDef* def = ItemObject<TSimpleFieldDef>(ColumnList, i);
            if (!def)
                continue;
            // One row is added per definition, on top of the two that SetLayout left.
            Grid->SetRowCount(Grid->RowCount() + 1);
            const int row = i + 1;
            Grid->SetCells(0, row, QString::number(def->OrdinalPosition));
            Grid->SetCells(1, row, def->Name);
            Grid->SetCells(2, row, def->TypeName);
            Grid->SetCells(3, row, QString::number(def->Size));
            Grid->SetCells(4, row, def->NumericPrecision);
            Grid->SetCells(5, row, QString::number(def->ColumnFlags));
        }
    } else if (Kind == skMSSQL) {
        TADOQuery* q = OveltDM1->InfoQuery;
        // Only SQL Server errors are caught and shown here; MySQL errors reach the caller.
        try {
            OpenStatement(q, sql);
            FillRows(q, Grid);
        } catch (const Exception&) {
            ShowConnectionErrors();
        }
    }
}

void SetupColumnGrid(TStringGrid* Grid)
{
    // Eight columns for seven headings: Size/Vals holds the length part of the MySQL type text.
    SetLayout(Grid, 8, {20, 128, 72, 55, 36, 48, 80, 85},
              {"Field", "Type", "Size/Vals", "Null", "Key", "Default", "Extra"});
}

void SetupColumnDetailGrid(TStringGrid* Grid)
{
    Grid->SetColCount(2);
    Grid->SetRowCount(8);
    Grid->SetFixedRows(0);
    Grid->SetColWidths(0, Scaled(90));
    Grid->SetColWidths(1, Scaled(205));
    const char* labels[] = {"Order", "Name", "Type", "Size", "Null", "Key", "Default", "Extra"};
    for (int r = 0; r < 8; ++r)
        Grid->SetCells(0, r, QString::fromLatin1(labels[r]));
}

void ShowMySQLColumnGrid(const QString& TableName, TStringGrid* Grid)
{
    // Quotes the bare name. ShowMySQLTableColumnGrid puts its argument into SQL as given, so it
    // must arrive already quoted, for instance as `db`.`t`.
    ShowMySQLTableColumnGrid(QuoteIdentifier(TableName, skMySQL), Grid);
}

void ShowMySQLTableColumnGrid(const QString& TablePath, TStringGrid* Grid)
{
    SetupColumnGrid(Grid);
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    OpenStatement(q, QStringLiteral("show columns from ") + TablePath);
    // Sized like FillRows, but when the count is short the grid grows one row at a time.
    Grid->SetRowCount(q->RecordCount() > 0 ? q->RecordCount() + 1 : 2);
    int r = 1;
    for (q->First(); !q->Eof(); q->Next(), ++r) {
        if (r >= Grid->RowCount())
            Grid->SetRowCount(r + 1);
        Grid->SetCells(0, r, QString::number(r));
        Grid->SetCells(1, r, FieldText(q, 0));
        MySQLColTypeLengthRec type;
        // The type text is split into name and length for columns 2 and 3; fields 2 to 5 of show
        // columns follow in columns 4 to 7.
        SplitMySQLColType(FieldText(q, 1), type);
        Grid->SetCells(2, r, type.TypeName);
        Grid->SetCells(3, r, type.Length);
        for (int k = 2; k < 6 && k < q->FieldCount(); ++k)
            Grid->SetCells(k + 2, r, FieldText(q, k));
    }
}

void ShowIndexGrid(const QString& TableName, TStringGrid* Grid)
{
    // Emptied first, so a table without indexes shows none of the last table's rows.
    ClearGridCells(Grid);
    SetLayout(Grid, 8, {20, 95, 65, 60, 24, 72, 58, -1},
              {"Table", "Non-Unique", "Key Name", "Seq", "Column", "Cardinality", "Sub-Part"});
    TZMySqlQuery* q = OveltDM1->MySQLInfoQuery;
    OpenStatement(q, QStringLiteral("show index from %1").arg(QuoteIdentifier(TableName, skMySQL)));
    // The server puts Collation between Column_name and Cardinality, which has no column here:
    // the fields are taken by name, so each heading shows its own value.
    const char* names[] = {"Table", "Non_unique", "Key_name", "Seq_in_index", "Column_name", "Cardinality", "Sub_part"};
    QList<const TField*> fields;
    for (const char* name : names)
        if (const TField* f = q->FindField(QLatin1String(name)))
            fields << f;
    // If any of the seven names is missing, FillRows copies the fields by position instead, and
    // Collation then lands under Cardinality.
    if (fields.size() != 7) {
        FillRows(q, Grid);
        return;
    }
    Grid->SetRowCount(q->RecordCount() > 0 ? q->RecordCount() + 1 : 2);
    int r = 1;
    for (q->First(); !q->Eof(); q->Next(), ++r) {
        Grid->SetCells(0, r, QString::number(r));
        for (int k = 0; k < 7; ++k)
            Grid->SetCells(k + 1, r, fields[k]->IsNull() ? QString() : fields[k]->AsString());
    }
}

void ShowSchemaIndexGrid(const QString& TableName, TStringGrid* Grid)
{
    ClearGridCells(Grid);
    // The grid is emptied and laid out before the connection check, so without a connection it is
    // left blank.
    SetLayout(Grid, 8, {20, 95, 65, 72, 24, 96, 58, -1},
              {"Table", "Non-Unique", "Key Name", "Seq", "Column", "Cardinality", "Sub-Part"});
    TADOConnection* connection = OveltDM1->MainADOConnection;
    if (!connection->Connected())
        return;
    TADODataSet* rowset = OveltDM1->ADOExtraDataSet;
    // The table name goes in the fifth restriction position of the indexes rowset.
    connection->OpenSchema(siIndexes, {QVariant(), QVariant(), QVariant(), QVariant(), TableName}, rowset);
    int r = 1;
    for (rowset->First(); !rowset->Eof(); rowset->Next(), ++r) {
        // One row is appended per index column; column 0 and columns 4, 6 and 7 stay empty.
        Grid->SetRowCount(Grid->RowCount() + 1);
        Grid->SetCells(1, r, FieldText(rowset, "TABLE_NAME"));
        const TField* unique = rowset->FieldByName(QStringLiteral("UNIQUE"));
        // A null UNIQUE counts as not unique; only unique indexes show the word Unique.
        Grid->SetCells(2, r, !unique->IsNull() && unique->AsBoolean() ? QStringLiteral("Unique") : QString());
        Grid->SetCells(3, r, FieldText(rowset, "INDEX_NAME"));
        Grid->SetCells(5, r, FieldText(rowset, "COLUMN_NAME"));
    }
}

QString EscapeBackslashes(const QString& Text)
{
    QString s = Text;
    // Doubles each backslash and changes nothing else: C:\data becomes C:\\data.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return s;
}
