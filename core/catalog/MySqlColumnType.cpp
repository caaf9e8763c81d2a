#include "core/catalog/MySqlColumnType.h"

void SplitMySQLColType(const QString& TypeText, MySQLColTypeLengthRec& Rec)
{
    const qsizetype open = TypeText.indexOf(QLatin1Char('('));
    if (open < 0) {
        Rec.TypeName = TypeText;
        Rec.Length = QStringLiteral("n/a");
        return;
    }
    const qsizetype close = TypeText.lastIndexOf(QLatin1Char(')'));
    if (close < open) {
        Rec.TypeName.clear();
        Rec.Length.clear();
        return;
    }
    Rec.TypeName = TypeText.left(open);
    Rec.Length = TypeText.mid(open + 1, close - open - 1);
}
