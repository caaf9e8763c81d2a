/*
 * Copies the columns of a table or view into owned TColumnDef values once, at construction, so
 * callers read them by index without going back to the server. Only the pointer of the source used
 * is set; the other stays null.
 */
#include "core/catalog/SqlServerColumns.h"

TDMOTableDef::TDMOTableDef(dmo::TTable& Table) : FTable(&Table)
{
    auto& columns = Table.Columns();
    const int count = columns.Count();
    // The table's column collection is walked from 1 to Count, unlike GetColumn's index, which
    // starts at 0.
    for (int i = 1; i <= count; ++i)
        Add(columns.Item(i));
}

TDMOTableDef::TDMOTableDef(dmo::TView& View) : FView(&View)
{
    for (const dmo::TColumn& column : View.ListColumns())
        Add(column);
}

void TDMOTableDef::Add(const dmo::TColumn& Column)
{
    FColumns.push_back(TColumnDef{Column.AllowNulls(), Column.DataType(), Column.Default(), Column.InPrimaryKey(),
                                  Column.Length(), Column.Name()});
}

const TColumnDef& TDMOTableDef::GetColumn(int Index) const
{
    if (Index < 0 || Index >= GetColumnCount())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FColumns[static_cast<std::size_t>(Index)];
}
