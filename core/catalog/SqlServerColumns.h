// The columns of a SQL Server table or view as plain objects, for filling one column grid.
#pragma once

#include "platform/dmo/SQLDMO.h"

#include <QString>

#include <vector>

// One column as the management objects report it.
struct TColumnDef {
    bool AllowNulls = false;
    QString DataType;
    QString Default;
    bool InPrimaryKey = false;
    int Length = 0;
    QString Name;
};

// The columns of one table or view, in the server's order; owns them.
class TDMOTableDef {
public:
    explicit TDMOTableDef(dmo::TTable& Table);
    explicit TDMOTableDef(dmo::TView& View);

    int GetColumnCount() const { return static_cast<int>(FColumns.size()); }
    // Index from 0; raises Exception outside the list.
    const TColumnDef& GetColumn(int Index) const;

    dmo::TTable* Table() const { return FTable; }
    dmo::TView* View() const { return FView; }

private:
    void Add(const dmo::TColumn& Column);

    std::vector<TColumnDef> FColumns;
    dmo::TTable* FTable = nullptr;
    dmo::TView* FView = nullptr;
};
