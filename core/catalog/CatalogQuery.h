// Running one catalogue statement on a data module query and reading its fields as text.
#pragma once

#include "platform/data/DB.h"

#include <QString>

// Close, clear the SQL, add the statement as one line, open, stand on the first row.
template <typename Q> void OpenStatement(Q* query, const QString& sql)
{
    query->Close();
    query->SQL().clear();
    query->SQL() << sql;
    query->Open();
    query->First();
}

// Close, clear the SQL, add the statement as one line, run it without a result set.
template <typename Q> void ExecStatement(Q* query, const QString& sql)
{
    query->Close();
    query->SQL().clear();
    query->SQL() << sql;
    query->ExecSQL();
}

// The field's text, empty for NULL.
inline QString FieldText(const TField* f)
{
    return f->IsNull() ? QString() : f->AsString();
}
inline QString FieldText(const TDataSet* data, const char* name)
{
    return FieldText(data->FieldByName(QLatin1String(name)));
}
inline QString FieldText(const TDataSet* data, int index)
{
    return FieldText(data->Fields(index));
}
