/*
 * Writes rows as comma-separated or tab-separated text lines. Each writer first lets
 * TCustomTextExport do its own work in WriteHeader and WriteItem, then builds one line. The
 * caption line goes out through WriteLn, while each item line is appended to the Pending() buffer,
 * ended with CR LF and handed back with PendingAdded(). Cells of number or money kind go through
 * CellNumberText; other cells are double-quoted in CSV and stripped of control characters in tab
 * output.
 */
#include "export/DelimitedWriter.h"

#include "platform/Registry.h"

// A non-empty string in the registry wins, cut to 255 characters. Otherwise a "," decimal
// separator gives ";", so a number such as "3,5" is not split, and any other decimal separator
// gives ",".
QString ListSeparator(const TFormatSettings& settings)
{
    TRegistry reg(HKEY_CURRENT_USER);
    if (reg.OpenKeyReadOnly(QStringLiteral("\\Control Panel\\International")) &&
        reg.ValueExists(QStringLiteral("sList")) && reg.GetDataType(QStringLiteral("sList")) == rdString) {
        const QString value = reg.ReadString(QStringLiteral("sList")).left(255);
        if (!value.isEmpty())
            return value;
    }
    return settings.DecimalSeparator == QLatin1Char(',') ? QStringLiteral(";") : QStringLiteral(",");
}

namespace {
bool IsNumberKind(int kind)
{
    return kind == ckNumber || kind == ckMoney;
}
} // namespace

// The separator is read once here, so every line of one file uses the same separator even if the
// regional settings change during the run.
TCSVExport::TCSVExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName), FSeparator(ListSeparator(Settings))
{
}

void TCSVExport::AppendLineOfValues(QString& line, const TAutoCleanupStringList& values) const
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += FSeparator;
        const TExportValue& v = values[i];
        if (IsNumberKind(GetCellKind(static_cast<int>(i), v.Value))) {
            // A number stays bare unless the separator (or a quote) would split or end it.
            const QString number = CellNumberText(v.Value, v.Info);
            // Example with separator ",": the number text "1,234.5" is quoted, while "1234.5" goes
            // bare.
            if (number.contains(FSeparator) || number.contains(QLatin1Char('"')))
                AppendDoubleQuoted(line, number);
            else
                line += number;
        } else {
            // Inside its quotes a value keeps every character, tabs and line breaks included.
            AppendDoubleQuoted(line, v.Value);
        }
    }
}

QString TCSVExport::LineOfValues(const TAutoCleanupStringList& values) const
{
    QString line;
    AppendLineOfValues(line, values);
    return line;
}

void TCSVExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    // Captions pass through the same quoting as values, so a caption holding the separator stays
    // one field.
    if (Source->Options().Contains(ShowColHeaders))
        WriteLn(LineOfValues(CaptionValues(columns)));
}

void TCSVExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    QString& out = Pending();
    AppendLineOfValues(out, values);
    out += QLatin1String("\r\n");
    PendingAdded();
}

TTabExport::TTabExport(TExportXComponent* source, TExportType type, const QString& fileName)
    : TCustomTextExport(source, type, fileName)
{
}

void TTabExport::WriteHeader(const TExportColumnList& columns)
{
    TCustomTextExport::WriteHeader(columns);
    if (!Source->Options().Contains(ShowColHeaders))
        return;
    // Captions lose their control characters as values do, so a caption cannot break the layout.
    QString line;
    for (const TExportColumn& c : columns)
        line += StripControlChars(c.Caption) + QLatin1Char('\t');
    WriteLn(line);
}

void TTabExport::WriteItem(const TAutoCleanupStringList& values, int itemNumber)
{
    TCustomTextExport::WriteItem(values, itemNumber);
    QString& line = Pending();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        const TExportValue& v = values[i];
        // Number text is neither stripped nor quoted; only other text loses its control
        // characters, since a tab or line break there would start a new field or row.
        if (IsNumberKind(GetCellKind(static_cast<int>(i), v.Value)))
            line += CellNumberText(v.Value, v.Info);
        else
            AppendStripped(line, v.Value);
    }
    line += QLatin1String("\r\n");
    PendingAdded();
}
