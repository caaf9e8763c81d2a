// The HTML writer: one page with a table, coloured by a template of eleven ";"-separated fields.
#pragma once

#include "export/ExportWriter.h"

#include <array>

// The nine built-in colour templates, in THTML_Template order; the HTML export dialog offers
// the same texts.
extern const std::array<QString, 9> HTMLTemplateTexts;

class THTMLExport : public TCustomTextExport {
public:
    THTMLExport(TExportXComponent* source, TExportType type, const QString& fileName);

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;

    // The text conversions, each feeding the next.
    static QString HtmlEscape(QStringView text);
    QString HtmlLineBreaks(QStringView text) const;
    static QString AutoLinkText(const QString& text);
    static QString CellOrNbsp(const QString& text);

    QString TemplateText;

private:
    QString Field(int n) const { return GetToken(TemplateText, n); }
    QString LinkedText(const QString& text) const;

    // The template fields that every row needs, read once.
    QString FFace, FTableColor, FOddColor, FCellStart;
};
