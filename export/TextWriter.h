// The plain-text writers: fixed-width columns, one value per line, and both again for the
// clipboard, which collects the whole text and hands it over when the writer goes.
#pragma once

#include "export/ExportWriter.h"

// The fixed-width layout both the file and the clipboard writer produce.
class TFixedWidthText {
public:
    explicit TFixedWidthText(TCustomExport& writer) : FWriter(writer) {}

    // A cell of exactly `width` characters.
    QString FormatFixedCell(QStringView text, int width, bool numberAlign) const;
    void AppendFixedCell(QString& out, QStringView text, int width, bool numberAlign) const;
    QString BuildTextHeader(const TExportColumnList& columns);
    QString BuildTextRow(const TAutoCleanupStringList& values) const;
    void AppendTextRow(QString& out, const TAutoCleanupStringList& values) const;
    QString BuildTextFooter() const;
    // "Caption: " padded to the longest caption, or nothing.
    QString DetailedLabel(int i) const;
    // The one-value-per-line texts; the header step also measures the captions.
    QString BuildDetailedHeader();
    QString BuildDetailedItem(const TAutoCleanupStringList& values) const;
    void AppendDetailedItem(QString& out, const TAutoCleanupStringList& values) const;

private:
    // The title with its rule and the time stamp, each followed by an empty line.
    QString TitleAndStamp() const;

    TCustomExport& FWriter;
    // The column widths of the run, measured by the header step (they do not change during it).
    std::vector<int> FWidths;
    // The detailed labels of the run's columns, made by the header step.
    std::vector<QString> FLabels;
    // A cell without its control characters, when it had some.
    mutable QString FScratch;
};

class TTextExport : public TCustomTextExport {
public:
    TTextExport(TExportXComponent* source, TExportType type, const QString& fileName);

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;

private:
    TFixedWidthText FText{*this};
};

class TDetailedTextExport : public TCustomTextExport {
public:
    TDetailedTextExport(TExportXComponent* source, TExportType type, const QString& fileName);

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;

private:
    TFixedWidthText FText{*this};
};

// Puts the text on the clipboard when freed after a completed run.
class TCustomClipboardExport : public TCustomExport {
public:
    TCustomClipboardExport(TExportXComponent* source, TExportType type, const QString& fileName);
    ~TCustomClipboardExport() override;

    QString ClipboardText;

protected:
    TFixedWidthText FText{*this};
};

class TClipboardExport : public TCustomClipboardExport {
public:
    using TCustomClipboardExport::TCustomClipboardExport;

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;
};

class TDetailedClipboardExport : public TCustomClipboardExport {
public:
    using TCustomClipboardExport::TCustomClipboardExport;

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;
};
