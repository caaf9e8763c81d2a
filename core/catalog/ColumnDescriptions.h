// Column descriptions and the conversions that fill them: field-type names, OLE DB type codes
// and the reading of one row of an OLE DB columns schema rowset.
#pragma once

#include "core/search/SearchHit.h"
#include "platform/data/FieldTypes.h"

#include <QString>

#include <cstdint>
#include <optional>

class TDataSet;

// One column or one procedure parameter, as the catalogue routines and scripters pass it on.
struct TSimpleFieldDef {
    QString Name;
    QString TypeName; // the server's or provider's type text, or a display name
    TFieldType FieldType = ftUnknown;
    std::int32_t Size = 0;
    std::int32_t OrdinalPosition = 0;
    std::int32_t DataType = 0; // OLE DB type code
    QString DefaultValue;
    // The default as the server writes it in SQL (information_schema of MariaDB 10.2.7 and
    // later): a quoted literal, NULL or an expression; empty for none. Unset where the server
    // does not tell, and DefaultValue is all there is.
    std::optional<QString> ServerDefault;
    QString NumericPrecision;
    std::int32_t NumericScale = 0; // of a procedure's decimal or numeric parameter
    std::int32_t ColumnFlags = 0;  // OLE DB column flags
    bool AllowNull = false;
    QString Extra; // MySQL "Extra" text, or OutputParameterMark
    QString CollationName;

    // "name type null|not null [default value]", text-like defaults in single quotes.
    QString GetColumnDefinition() const;
    bool IsOutputParameter() const;
};

// What the parameter lists show behind an output parameter's name.
inline const char* const OutputParameterMark = "(output)";

// The object of one column-search hit; the searchers fill the names their catalogue gives.
struct TBasicColumnInfo : TSearchHit {
    QString DatabaseName;
    QString TableName;
    QString ColumnName;
};

// The name the column lists show.
QString FieldTypeName(TFieldType FieldType);
// The name the structure grid shows.
QString FieldTypeDisplayName(TFieldType FieldType);

TFieldType OleDbTypeToFieldType(std::int32_t OleDbType, bool DecimalAsBcd);
QString OleDbTypeToAccessTypeName(std::int32_t OleDbType, std::int32_t ColumnFlags, std::int32_t MaxLength);

// Fills Def from the current row of a data set holding an OLE DB columns schema rowset.
// AllowNull follows the rowset's IS_NULLABLE, so scripts of the columns keep their nullability.
// An empty DATA_TYPE leaves DataType 0 and names and types the column by EmptyTypeCode.
// Returns the type code the column was read with.
std::int32_t ReadSchemaColumn(const TDataSet& Row, TSimpleFieldDef& Def, std::int32_t EmptyTypeCode = 0);
