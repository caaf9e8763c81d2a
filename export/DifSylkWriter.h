// The spreadsheet interchange writers: Data Interchange Format (DIF) and SYLK.
#pragma once

#include "export/ExportWriter.h"

class TDIFExport : public TCustomTextExport {
public:
    TDIFExport(TExportXComponent* source, TExportType type, const QString& fileName);
    ~TDIFExport() override;

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;

    // DIF needs the row count before the rows: everything goes here first.
    QString ScratchName;

private:
    void ScratchLine(QStringView text);
    void FlushScratch();
    void WriteTuple(const TAutoCleanupStringList& values);

    int FScratch = -1;
    QString FScratchText;
    QByteArray FScratchBytes;
    QString FCell;
};

class TSYLKExport : public TCustomTextExport {
public:
    TSYLKExport(TExportXComponent* source, TExportType type, const QString& fileName);

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;

private:
    void WriteCells(const TAutoCleanupStringList& values);
    // "X1", "X2", ...: the column part of the cell records.
    std::vector<QString> FColumnNames;
    QString FCell;
};
