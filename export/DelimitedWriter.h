// The delimited-text writers: comma-delimited (by the user's list separator) and tab-delimited.
#pragma once

#include "export/ExportWriter.h"

// The user's list separator: "sList" of the regional settings, else ";" where the decimal
// separator is "," and "," everywhere else.
QString ListSeparator(const TFormatSettings& settings);

class TCSVExport : public TCustomTextExport {
public:
    TCSVExport(TExportXComponent* source, TExportType type, const QString& fileName);

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;

    QString LineOfValues(const TAutoCleanupStringList& values) const;
    void AppendLineOfValues(QString& line, const TAutoCleanupStringList& values) const;

private:
    QString FSeparator;
};

class TTabExport : public TCustomTextExport {
public:
    TTabExport(TExportXComponent* source, TExportType type, const QString& fileName);

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
};
