// The rich-text writer: an RTF document with a table, for Word (".doc") and rich-text editors.
#pragma once

#include "export/ExportWriter.h"

class TRichTextExport : public TCustomTextExport {
public:
    TRichTextExport(TExportXComponent* source, TExportType type, const QString& fileName);

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;

    // The text escaped for RTF: markup characters, characters above ASCII, tabs and line breaks.
    static QString RtfText(QStringView text);
    static void AppendRtfText(QString& out, QStringView text);

private:
    void WriteRowDefinition(const char* edgeCell, const char* start, const char* middleCell, const char* end);
};
