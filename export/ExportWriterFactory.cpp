/*
 * Maps an export type to the writer that produces it, passing each writer the same source, type
 * and file name. For plain text and the clipboard, the detailed variant is chosen when the
 * source's options contain DetailedMode. Any type the switch does not list raises an Exception
 * naming its number.
 */
#include "export/ExportWriterFactory.h"

#include "export/DelimitedWriter.h"
#include "export/DifSylkWriter.h"
#include "export/ExcelWriter.h"
#include "export/ExportComponent.h"
#include "export/ExportWriter.h"
#include "export/HtmlWriter.h"
#include "export/RichTextWriter.h"
#include "export/TextWriter.h"
#include "platform/SysUtils.h"

std::unique_ptr<TCustomExport> CreateExportWriter(TExportXComponent* source, TExportType type, const QString& fileName)
{
    // DetailedMode is read once here, but only the xText and xClipboard cases use it.
    const bool detailed = source->Options().Contains(DetailedMode);
    switch (type) {
    case xHTML: return std::make_unique<THTMLExport>(source, type, fileName);
    // Word and rich text share one writer class, which is given the type as well.
    case xMicrosoft_Word:
    case xRichText: return std::make_unique<TRichTextExport>(source, type, fileName);
    case xMicrosoft_Excel: return std::make_unique<TBIFFExport>(source, type, fileName);
    case xText:
        if (detailed)
            return std::make_unique<TDetailedTextExport>(source, type, fileName);
        return std::make_unique<TTextExport>(source, type, fileName);
    case xText_Comma_Delimited: return std::make_unique<TCSVExport>(source, type, fileName);
    case xText_Tab_Delimited: return std::make_unique<TTabExport>(source, type, fileName);
    case xDIF: return std::make_unique<TDIFExport>(source, type, fileName);
    case xSYLK: return std::make_unique<TSYLKExport>(source, type, fileName);
    case xClipboard:
        if (detailed)
            return std::make_unique<TDetailedClipboardExport>(source, type, fileName);
        return std::make_unique<TClipboardExport>(source, type, fileName);
    }
    // Reached by any value that no case lists, such as an int cast to TExportType outside its
    // enumerators; the message shows that value as a number.
    throw Exception(Format(QStringLiteral("Export type %d is not available."), {static_cast<int>(type)}));
}
