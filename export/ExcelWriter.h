// The Excel worksheet writer: one sheet in the BIFF record format, version 2 or 5 by the user's
// locale.
#pragma once

#include "export/ExportWriter.h"

#include <cstdint>

// The BIFF version for the user's locale: the registry's "Locale" value when there is one, else
// the desktop locale's number.
std::uint8_t BiffVersionForLocale();
// The Windows locale number of the desktop locale; 0 when it has none of the known ones.
int DesktopLocaleID();

class TBIFFExport : public TCustomShellViewExport {
public:
    TBIFFExport(TExportXComponent* source, TExportType type, const QString& fileName);
    ~TBIFFExport() override;

    void WriteHeader(const TExportColumnList& columns) override;
    void WriteItem(const TAutoCleanupStringList& values, int itemNumber) override;
    void WriteFooter() override;
    void HandleError(const std::exception& e) override;

    // kind -1: the kind GetCellKind gives.
    void WriteCell(const QString& text, int row, int column, const std::optional<TExportItemInfo>& info, int kind);

    std::uint8_t BiffVersion = 5;
    qint64 DimensionsPos = 0;
    std::uint16_t RecordType = 0, RecordLength = 0;
    int TitleRow = -1, StampRow = -1, HeaderRow = -1, FooterRow = -1;
    int CaptionRow = 0;

protected:
    void BeginOutput() override;
    void EndOutput() override;

private:
    void BeginRecord(std::uint16_t type, std::uint16_t length);
    void Byte(std::uint8_t b) { FBuffer.append(static_cast<char>(b)); }
    void Word(std::uint16_t w);
    void Double(double d);
    void Text(const QByteArray& bytes) { FBuffer.append(bytes); }
    // A record of one length byte and the text in the system code page, cut to 255 bytes.
    void StringRecord(std::uint16_t type, const QString& text);
    void Dimensions(std::uint16_t rows, std::uint16_t columns);
    // The workbook's globals ahead of the sheet, for version 5.
    void WorkbookGlobals(const QStringList& patterns);
    void CellHeader(std::uint16_t type, std::uint16_t length, int row, int column, int xf);
    int StyleOf(int row) const;
    void Label(const QByteArray& bytes, int row, int column);
    void Flush();
    void Dropped(int row);

    TAtomicFileWriter FFile;
    QByteArray FBuffer;
    // What the format's row and column limits left out.
    int FLastDroppedRow = -1, FDroppedRows = 0, FDroppedColumns = 0;
    // While the cells of the columns (captions and values) are written: their losses are reported.
    bool FColumnCells = false;
};
