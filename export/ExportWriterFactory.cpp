#include "export/ExportWriterFactory.h"

#include "export/ExportComponent.h"
#include "export/ExportWriter.h"
#include "export/HtmlWriter.h"
#include "platform/SysUtils.h"

std::unique_ptr<TCustomExport> CreateExportWriter(TExportXComponent* source, TExportType type, const QString& fileName)
{
    switch (type) {
    case xHTML: return std::make_unique<THTMLExport>(source, type, fileName);
    default: break;
    }
    throw Exception(Format(QStringLiteral("The %s export is not available."), {ExportTypeNames[type]}));
}
