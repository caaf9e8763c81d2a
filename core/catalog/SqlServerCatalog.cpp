// Object lists, texts and table information of skMSSQL7 connections, read through the server
// management objects.
#include "core/catalog/SqlServerCatalog.h"

#include "core/catalog/GridRoutines.h"
#include "core/catalog/ListItemObjects.h"
#include "core/catalog/SqlServerColumns.h"
#include "core/catalog/SqlServerLoginAndScripts.h"
#include "core/catalog/TableAndFieldDefs.h"
#include "core/session/ServerKind.h"
#include "core/sql/NameMask.h"
#include "core/sql/Quoting.h"
#include "core/sql/StatementText.h"
#include "core/util/TextFileStream.h"
#include "platform/Paths.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"

#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QListWidget>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using dmo::TDatabase;
using dmo::TSQLServer;

namespace {

// A name as the collections take it in brackets; a "]" inside is doubled so it stays part of it,
// and a name that begins with "[" itself is not mistaken for a bracketed one.
QString Bracketed(const QString& Name)
{
    return QuoteIdentifier(Name, skMSSQL7);
}

// The database is fetched by its name in brackets from the server that RequireDMOServer gives for
// the pointer; each database lookup in this file goes through here.
TDatabase& DatabaseOf(TSQLServer* Server, const QString& DatabaseName)
{
    return RequireDMOServer(Server).Databases().Item(Bracketed(DatabaseName), QString());
}

// The first item of the collection whose name equals Name without regard to case, and whose
// schema equals Owner where one is given; null when none.
template <class T> T* Walk(dmo::TDMOCollection<T>& Items, const QString& Name, const QString& Owner = QString())
{
    // The collections count from 1, so the loop runs from 1 to Count inclusive.
    const int count = Items.Count();
    for (int i = 1; i <= count; ++i) {
        T& item = Items.Item(i);
        if (item.Name().compare(Name, Qt::CaseInsensitive) != 0)
            continue;
        // Item types without an Owner member skip this check at compile time; an empty Owner
        // matches any schema.
        if constexpr (requires { item.Owner(); }) {
            if (!Owner.isEmpty() && item.Owner().compare(Owner, Qt::CaseInsensitive) != 0)
                continue;
        }
        // The first match in collection order wins, so with no Owner given, a name held by two
        // schemas yields the one the server lists first.
        return &item;
    }
    return nullptr;
}

// The table found by walking, then fetched by its name in brackets; null when the walk finds none.
dmo::TTable* FindTable(TDatabase& Database, const QString& TableName)
{
    // Walking first turns a missing table into a null result; only a name already found is then
    // fetched by the direct, bracketed lookup.
    if (!Walk(Database.Tables(), TableName))
        return nullptr;
    return &Database.Tables().Item(Bracketed(TableName), QString());
}

void SetRow(TStringGrid* Grid, int Row, const QStringList& Cells)
{
    for (int col = 0; col < Cells.size(); ++col)
        Grid->SetCells(col, Row, Cells[col]);
}

std::unique_ptr<TSimpleFieldDef> FieldDef(const QString& Name, const QString& TypeName, int Size)
{
    auto def = std::make_unique<TSimpleFieldDef>();
    def->Name = Name;
    def->TypeName = TypeName;
    // The field type comes from the type name alone, so Size is the only other value the caller
    // supplies.
    def->FieldType = MSSQLColumnFieldType(TypeName);
    def->Size = Size;
    return def;
}

// Appends the name of each item, from 1 to Count, after whatever the list already holds.
template <class Collection> void AddNames(Collection& Items, QStringList* List)
{
    const int count = Items.Count();
    for (int i = 1; i <= count; ++i)
        List->append(Items.Item(i).Name());
}

// The list emptied, then filled with the names of one collection of the table.
template <class Pick>
void ListTableNames(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QStringList* List,
                    Pick pick)
{
    // A null list is ignored; otherwise the list is emptied and the table fetched directly by its
    // bracketed name, with no walk first.
    if (!List)
        return;
    List->clear();
    dmo::TTable& table = DatabaseOf(Server, DatabaseName).Tables().Item(Bracketed(TableName), QString());
    AddNames(pick(table), List);
}

QString SystemReason(int Error)
{
    // strerror's message comes in the local 8-bit encoding, hence fromLocal8Bit.
    return QString::fromLocal8Bit(std::strerror(Error));
}

mode_t NewFileMode()
{
    // umask can only be read by setting it, so it is set to 0 and put straight back; the result is
    // what a plain create would give, e.g. a mask of 022 yields 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void LoadDMODatabases(TSQLServer* Server, QComboBox* ComboBox)
{
    if (!ComboBox)
        return;
    // Qt's combo box takes the first item (or a removed item's neighbour) as its text; the
    // caller's text, usually the current database, is to stay.
    const QString text = ComboBox->currentText();
    auto restoreText = [&] {
        if (ComboBox->isEditable())
            ComboBox->setEditText(text);
        else
            ComboBox->setCurrentIndex(ComboBox->findText(text));
    };
    // Items are removed from the last index down, so each removal leaves the indexes still to be
    // removed unchanged.
    for (int i = ComboBox->count() - 1; i >= 0; --i)
        ComboBox->removeItem(i);
    try {
        auto& databases = RequireDMOServer(Server).Databases();
        const int count = databases.Count();
        for (int i = 1; i <= count; ++i)
            ComboBox->addItem(databases.Item(i).Name());
    } catch (...) {
        restoreText();
        throw;
    }
    restoreText();
}

void LoadDMOColumns(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, bool IsView,
                    QListWidget* ListBox)
{
    if (!ListBox)
        return;
    TDatabase& database = DatabaseOf(Server, DatabaseName);
    // A view's columns come from its ListColumns result; a table's come from its Columns
    // collection, counted from 1.
    if (IsView) {
        dmo::TView& view = database.Views().Item(Bracketed(TableName), QString());
        for (const dmo::TColumn& column : view.ListColumns())
            AddItemObject(ListBox, column.Name(), FieldDef(column.Name(), column.DataType(), column.Length()));
        return;
    }
    // An unknown table adds nothing and raises nothing, while a view is fetched directly with no
    // such check.
    dmo::TTable* table = FindTable(database, TableName);
    if (!table)
        return;
    auto& columns = table->Columns();
    const int count = columns.Count();
    for (int i = 1; i <= count; ++i) {
        dmo::TColumn& column = columns.Item(i);
        AddItemObject(ListBox, column.Name(), FieldDef(column.Name(), column.DataType(), column.Length()));
    }
}

void ShowDMOColumnGrid(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, bool IsView,
                       TStringGrid* Grid)
{
    if (!Grid)
        return;
    // Seven columns: a row number and the six headed ones.
    Grid->SetColCount(7);
    // Two rows are set before anything is read, the fixed header and one empty row; an unknown
    // table returns below with that empty row left in place.
    Grid->SetRowCount(2);
    Grid->SetFixedRows(1);
    // Widths are given in unscaled units and pass through Scaled for the screen.
    const int widths[] = {20, 128, 72, 48, 48, 48, 92};
    for (int col = 0; col < 7; ++col)
        Grid->SetColWidths(col, Scaled(widths[col]));
    SetRow(Grid, 0,
           {QString(), QStringLiteral("Field"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Null"),
            QStringLiteral("Key"), QStringLiteral("Default")});

    TDatabase& database = DatabaseOf(Server, DatabaseName);
    std::unique_ptr<TDMOTableDef> def;
    if (IsView) {
        def = std::make_unique<TDMOTableDef>(database.Views().Item(Bracketed(TableName), QString()));
    } else {
        dmo::TTable* table = FindTable(database, TableName);
        if (!table)
            return;
        def = std::make_unique<TDMOTableDef>(*table);
    }
    // Row 0 is the header, so column i goes to row i + 1 and is numbered from 1; three columns
    // give rows 1 to 3 and a row count of 4.
    const int count = def->GetColumnCount();
    Grid->SetRowCount(count + 1);
    for (int i = 0; i < count; ++i) {
        const TColumnDef& c = def->GetColumn(i);
        SetRow(Grid, i + 1,
               {QString::number(i + 1), c.Name, c.DataType, QString::number(c.Length), BoolToText(c.AllowNulls),
                BoolToText(c.InPrimaryKey), c.Default});
    }
}

void ShowDMOIndexGrid(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, TStringGrid* Grid)
{
    if (!Grid)
        return;
    // The grid is cleared first, then columns 1 to 4 get widths; column 0, which holds the index
    // ID, keeps the width it had.
    ClearStringGrid(Grid, 0, 0, false);
    const int widths[] = {170, 200, 100, 90};
    for (int col = 1; col <= 4; ++col)
        Grid->SetColWidths(col, Scaled(widths[col - 1]));
    SetRow(Grid, 0,
           {QString(), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Keys"),
            QStringLiteral("FileGroup")});

    dmo::TTable& table = DatabaseOf(Server, DatabaseName).Tables().Item(Bracketed(TableName), QString());
    auto& indexes = table.Indexes();
    const int count = indexes.Count();
    // With no index the grid keeps two rows, the header and one empty row, rather than the header
    // alone.
    Grid->SetRowCount(count > 0 ? count + 1 : 2);
    for (int r = 1; r <= count; ++r) {
        dmo::TIndex& index = indexes.Item(r);
        // Keys are the indexed column names joined by commas; Type is the flag text that
        // IndexTypeText builds.
        SetRow(Grid, r,
               {QString::number(index.ID()), index.Name(), IndexTypeText(index.Type()),
                index.ListIndexedColumns().join(QLatin1Char(',')), index.FileGroup()});
    }
}

void LoadDMOProcedures(TSQLServer* Server, const QString& DatabaseName, QListWidget* ListBox, QString IncludeMasks,
                       QString ExcludeMasks)
{
    // An empty include mask means every name.
    if (Trim(IncludeMasks).isEmpty())
        IncludeMasks = QStringLiteral("*");
    // When both masks are the same after trimming, the exclude mask is dropped, so "sp_*" in both
    // lists the procedures matching sp_* as if no exclude mask were given.
    if (Trim(IncludeMasks) == Trim(ExcludeMasks))
        ExcludeMasks.clear();
    if (!ListBox)
        return;
    ListBox->clear();
    auto& procedures = DatabaseOf(Server, DatabaseName).StoredProcedures();
    // The shared names are gathered once, over all procedures before filtering, so a name counts
    // as shared even when the other schema's procedure is masked out.
    const QSet<QString> shared = SharedProcedureNames(procedures);
    const int count = procedures.Count();
    for (int i = 1; i <= count; ++i) {
        const dmo::TStoredProcedure& procedure = procedures.Item(i);
        const QString name = procedure.Name();
        if (!MatchesMaskList(name, IncludeMasks, ExcludeMasks))
            continue;
        // The item text stays the bare name; the owner and the label go in their own roles, which
        // ProcedureOwnerOf and ProcedureLabelOf read back.
        auto* item = new QListWidgetItem(name);
        item->setData(ProcedureOwnerRole, procedure.Owner());
        item->setData(ProcedureLabelRole, ProcedureLabel(procedure.Owner(), name, shared));
        ListBox->addItem(item);
    }
}

QString ProcedureOwnerOf(const QListWidgetItem* Item)
{
    return Item ? Item->data(ProcedureOwnerRole).toString() : QString();
}

QString ProcedureLabelOf(const QListWidgetItem* Item)
{
    if (!Item)
        return {};
    const QString label = Item->data(ProcedureLabelRole).toString();
    // An item without a label in its role falls back to its text.
    return label.isEmpty() ? Item->text() : label;
}

QString ProcedureLabel(const QString& Owner, const QString& Name, const QSet<QString>& SharedNames)
{
    // The lookup is lower-cased to match the keys SharedProcedureNames builds; with dbo.Load and
    // sales.Load present, owner "dbo" and name "Load" give "dbo.Load", while an empty owner always
    // gives the bare name.
    return !Owner.isEmpty() && SharedNames.contains(Name.toLower()) ? Owner + QLatin1Char('.') + Name : Name;
}

QSet<QString> SharedProcedureNames(dmo::TDMOCollection<dmo::TStoredProcedure>& Procedures)
{
    QHash<QString, QString> ownerOf;
    QSet<QString> shared;
    for (int i = 1, n = Procedures.Count(); i <= n; ++i) {
        const dmo::TStoredProcedure& procedure = Procedures.Item(i);
        const QString name = procedure.Name().toLower();
        const QString owner = procedure.Owner().toLower();
        // The first schema seen for a name is remembered; a later procedure of that name in a
        // different schema marks the name shared, while a repeat in the same schema does not, both
        // compared lower-cased.
        if (const auto it = ownerOf.constFind(name); it == ownerOf.cend())
            ownerOf.insert(name, owner);
        else if (*it != owner)
            shared.insert(name);
    }
    return shared;
}

QStringList ProcedureOwners(TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName)
{
    QStringList owners;
    auto& procedures = DatabaseOf(Server, DatabaseName).StoredProcedures();
    for (int i = 1, n = procedures.Count(); i <= n; ++i) {
        const dmo::TStoredProcedure& procedure = procedures.Item(i);
        if (procedure.Name().compare(ProcedureName, Qt::CaseInsensitive) == 0)
            owners << procedure.Owner();
    }
    return owners;
}

void LoadDMOFunctions(TSQLServer* Server, const QString& DatabaseName, QListWidget* ListBox)
{
    if (!ListBox)
        return;
    ListBox->clear();
    auto& functions = DatabaseOf(Server, DatabaseName).UserDefinedFunctions();
    const int count = functions.Count();
    for (int i = 1; i <= count; ++i)
        ListBox->addItem(functions.Item(i).Name());
}

void LoadProcedureParameters(TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName,
                             QListWidget* ListBox, const QString& Owner)
{
    if (!ListBox)
        return;
    dmo::TStoredProcedure* procedure = Walk(DatabaseOf(Server, DatabaseName).StoredProcedures(), ProcedureName, Owner);
    if (!procedure)
        return;
    // Each result row describes one parameter, read here as column 1 name, 2 type, 3 length, 5 the
    // output flag, 6 precision and 7 scale.
    const dmo::TQueryResults parameters = procedure->EnumParameters();
    const int rows = parameters.Rows();
    for (int row = 1; row <= rows; ++row) {
        auto def = FieldDef(parameters.GetColumnString(row, 1), parameters.GetColumnString(row, 2),
                            parameters.GetColumnLong(row, 3));
        if (parameters.GetColumnLong(row, 5) == 1)
            def->Extra = QLatin1String(OutputParameterMark);
        // Precision and scale are set only when the precision is positive; otherwise both are left
        // unset.
        if (const int precision = parameters.GetColumnLong(row, 6); precision > 0) {
            def->NumericPrecision = QString::number(precision);
            def->NumericScale = parameters.GetColumnLong(row, 7);
        }
        // The item text is the name, a blank, then the output mark, so a parameter that is not
        // output keeps a trailing blank.
        const QString text = def->Name + QLatin1Char(' ') + def->Extra;
        AddItemObject(ListBox, text, std::move(def));
    }
}

void GetProcedureText(TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName, QString& Text,
                      const QString& Owner)
{
    // When no procedure matches, Text keeps whatever it held before the call.
    if (dmo::TStoredProcedure* procedure =
            Walk(DatabaseOf(Server, DatabaseName).StoredProcedures(), ProcedureName, Owner))
        Text = procedure->Text();
}

void SaveProcedureText(TSQLServer* Server, const QString& DatabaseName, const QString& ProcedureName, bool Overwrite,
                       const QString& FileName, const QString& Owner)
{
    // A procedure the server does not give (gone, or a session in another database) is an error:
    // an empty file would pass for its text, and be checked in as such.
    if (!Walk(DatabaseOf(Server, DatabaseName).StoredProcedures(), ProcedureName, Owner))
        throw Exception(
            QStringLiteral("The procedure \"%1\" was not found in the database \"%2\".")
                .arg(Owner.isEmpty() ? ProcedureName : Owner + QLatin1Char('.') + ProcedureName, DatabaseName));
    // The procedure is looked up a second time inside GetProcedureText; a text that is blank after
    // trimming is also an error, so the file never receives nothing as the procedure's text.
    QString text;
    GetProcedureText(Server, DatabaseName, ProcedureName, text, Owner);
    if (text.trimmed().isEmpty())
        throw Exception(QStringLiteral("The server gave no text for the procedure \"%1\" in the database \"%2\".")
                            .arg(ProcedureName, DatabaseName));
    text = StripTrailingGo(text);

    const QByteArray path = QFile::encodeName(FileName);
    // The default mode is what a new file would get under the current umask.
    mode_t mode = NewFileMode();
    struct stat st {};
    // A failed stat, such as for a missing file, skips these checks, and the file is written with
    // the default mode.
    if (::stat(path.constData(), &st) == 0) {
        // Without overwrite a file we may not write stays, as a plain create would leave it.
        // With overwrite it is replaced whatever its attributes, but only once the new text
        // is safely written: a failed write must not cost the old file.
        if (!Overwrite) {
            // A file without any write permission is read-only, also to root.
            const bool readOnly = (st.st_mode & 0222) == 0;
            // Directories, files with no write bit and files that access() refuses are rejected;
            // the reason given is EISDIR, EACCES or the errno that access left.
            if (S_ISDIR(st.st_mode) || readOnly || ::access(path.constData(), W_OK) != 0) {
                const int error = S_ISDIR(st.st_mode) ? EISDIR : readOnly ? EACCES : errno;
                throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, SystemReason(error)));
            }
            // Without overwrite, the rewritten file keeps the existing file's permission bits,
            // including the set-id and sticky bits.
            mode = st.st_mode & 07777;
        }
    }
    QString why;
    // The text is written as UTF-8 with the chosen mode; on failure the reason WriteFileAtomic
    // reports goes into the EFCreateError message.
    if (!WriteFileAtomic(FileName, text.toUtf8(), mode, &why))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, why));
}

void GetFunctionText(TSQLServer* Server, const QString& DatabaseName, const QString& FunctionName, QString& Text)
{
    // Every match overwrites Text, so where several functions share a name without regard to case,
    // the last one in the collection wins.
    auto& functions = DatabaseOf(Server, DatabaseName).UserDefinedFunctions();
    const int count = functions.Count();
    for (int i = 1; i <= count; ++i) {
        dmo::TUserDefinedFunction& function = functions.Item(i);
        if (function.Name().compare(FunctionName, Qt::CaseInsensitive) == 0)
            Text = function.Text();
    }
}

void GetViewText(TSQLServer* Server, const QString& DatabaseName, const QString& ViewName, QString& Text)
{
    // Views are matched by name alone, with no schema taken.
    if (dmo::TView* view = Walk(DatabaseOf(Server, DatabaseName).Views(), ViewName))
        Text = view->Text();
}

void GetTableGeneralInfo(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QString& Text,
                         QStringList* List)
{
    // A null list leaves both List and Text untouched.
    if (!List)
        return;
    List->clear();
    // The table is fetched directly by its bracketed name, with no walk first.
    dmo::TTable& table = DatabaseOf(Server, DatabaseName).Tables().Item(Bracketed(TableName), QString());
    List->append(QStringLiteral("Owner: ") + table.Owner());
    List->append(QStringLiteral("FileGroup: ") + table.FileGroup());
    List->append(QStringLiteral("Rows: ") + QString::number(table.Rows()));
    Text.clear();
    for (const QString& line : *List)
        Text += line + QStringLiteral("\r\n");
}

void ListTableIndexes(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QStringList* List)
{
    // The lambda hands the table's collection to ListTableNames by reference, so these four lists
    // differ only in which collection they pick.
    ListTableNames(
        Server, DatabaseName, TableName, List, [](dmo::TTable & t) -> auto& { return t.Indexes(); });
}

void ListTableTriggers(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QStringList* List)
{
    ListTableNames(
        Server, DatabaseName, TableName, List, [](dmo::TTable & t) -> auto& { return t.Triggers(); });
}

void ListTableChecks(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QStringList* List)
{
    ListTableNames(
        Server, DatabaseName, TableName, List, [](dmo::TTable & t) -> auto& { return t.Checks(); });
}

void ListTableKeys(TSQLServer* Server, const QString& DatabaseName, const QString& TableName, QStringList* List)
{
    ListTableNames(
        Server, DatabaseName, TableName, List, [](dmo::TTable & t) -> auto& { return t.Keys(); });
}

void GetViewGeneralInfo(TSQLServer* Server, const QString& DatabaseName, const QString& ViewName, QStringList* List)
{
    if (!List)
        return;
    List->clear();
    // The view is fetched directly by its bracketed name, and only its owner is listed.
    dmo::TView& view = DatabaseOf(Server, DatabaseName).Views().Item(Bracketed(ViewName), QString());
    List->append(QStringLiteral("Owner: ") + view.Owner());
}

QString IndexTypeText(int TypeFlags)
{
    struct Flag {
        int Bits;
        const char* Name;
    };
    // An entry is appended when all of its bits are set, in this order; "DRI" needs both the
    // primary-key and unique-key bits, so such an index lists DRI, "Primary Key" and "DRI Unique".
    static const Flag flags[] = {
        {dmo::SQLDMOIndex_DRIPrimaryKey | dmo::SQLDMOIndex_DRIUniqueKey, "DRI"},
        {dmo::SQLDMOIndex_DRIPrimaryKey, "Primary Key"},
        {dmo::SQLDMOIndex_DRIUniqueKey, "DRI Unique"},
        {dmo::SQLDMOIndex_DropExist, "DropExist"},
        {dmo::SQLDMOIndex_Hypothetical, "Hypothetical"},
        {dmo::SQLDMOIndex_IgnoreDupKey, "IgnoreDupKey"},
        {dmo::SQLDMOIndex_NoRecompute, "NoRecompute"},
        {dmo::SQLDMOIndex_PadIndex, "PadIndex"},
        {dmo::SQLDMOIndex_Unique, "Unique"},
    };
    QStringList names;
    // Clustered or Non-Clustered always comes first, whatever the other bits.
    names.append((TypeFlags & dmo::SQLDMOIndex_Clustered) ? QStringLiteral("Clustered")
                                                          : QStringLiteral("Non-Clustered"));
    for (const Flag& f : flags)
        if ((TypeFlags & f.Bits) == f.Bits)
            names.append(QString::fromLatin1(f.Name));
    // A comma text: a name holding a blank goes in double quotes.
    for (QString& name : names)
        if (name.contains(QLatin1Char(' ')))
            name = QLatin1Char('"') + name + QLatin1Char('"');
    return names.join(QLatin1Char(','));
}
