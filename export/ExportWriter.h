// The writer base all writers share: the run loop, cell values, spreadsheet patterns, file output
// and the temporary files of viewing exports.
#pragma once

#include "export/ExportComponent.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

class TCustomExport {
public:
    TCustomExport(TExportXComponent* source, TExportType type, const QString& fileName);
    virtual ~TCustomExport();
    TCustomExport(const TCustomExport&) = delete;
    TCustomExport& operator=(const TCustomExport&) = delete;

    virtual void WriteHeader(const TExportColumnList& columns);
    virtual void WriteItem(const TAutoCleanupStringList& values, int itemNumber);
    virtual void WriteFooter();
    virtual void HandleError(const std::exception& e);

    bool Run();

    // Cell values.
    static const QString& CellText(const TAutoCleanupStringList& values, int i);
    QString CellNumberText(const QString& value, const std::optional<TExportItemInfo>& info) const;
    QString CleanNumberText(const QString& text, const QString& fallback) const;
    bool IsNumberText(QStringView text) const;
    int GetCellKind(int column, QStringView text) const;
    static QString ConvertControlChars(QStringView text, QStringView tabText, QStringView lineBreakText);
    static QString KeepChars(QStringView text, QStringView allowed);
    QString DotDecimal(const QString& text) const;
    // Appends what DotDecimal gives.
    void AppendDotDecimal(QString& out, QStringView text) const;
    // The value without its control characters: the value itself when it has none, else a
    // stripped copy in scratch.
    static const QString& WithoutControlChars(const QString& value, QString& scratch);
    TDateTime ParseDate(const QString& text) const;
    TDateTime ParseDateTime(const QString& text) const;
    // A time value that is a duration rather than a time of day: negative, or 24 hours and more
    // (as MySQL's TIME holds them, "-838:59:59" to "838:59:59").
    static bool IsTimeBeyondDay(const QString& text);
    QString DatePattern() const;
    QString TimePattern() const;
    QString DateTimePattern() const { return DatePattern() + QLatin1Char(' ') + TimePattern(); }
    QString MoneyPattern() const;
    int ColumnTextWidth(int i) const;
    void MaxCaptionLength();
    QString TimeStampText() const;
    // A new, empty temporary file "exp..." with the extension, recorded for deletion at exit.
    static QString MakeTempFileName(const QString& extension);

    int ViewerInstance = 0;
    TExportXComponent* Source;
    QStringList ColumnCaptions;
    std::vector<int> ColumnWidths;
    int LastItemNumber = 0;
    TExportType WriterType;
    QString FileName;
    QString Extension;
    bool Completed = false;
    bool HasFileName = false;
    bool Constructed = false;
    int RuleLength = 0;
    int CaptionWidth = 0;
    // A cell of column i (of Columns) that the format could not hold as it is: cut, or with
    // characters it cannot store replaced.
    void NoteAlteredCell(int column) { FAltered.Note(column); }
    // The warning for the cells noted: the pattern's "%d" is their number, its "%s" the columns'
    // captions; empty when there were none.
    QString AlteredCellsText(const QString& pattern) const { return NotedCellsText(FAltered, pattern); }
    // A cell that a spreadsheet holds as its text, not as the number or date it is: the same.
    void NoteTextCell(int column) { FAsText.Note(column); }
    QString TextCellsText(const QString& pattern) const { return NotedCellsText(FAsText, pattern); }
    // Whether a spreadsheet cell holds the number as the grid shows it: finite, and of at most
    // 15 significant digits, the most a worksheet keeps. Its value then goes to value.
    bool SpreadsheetHoldsNumber(const QString& text, double& value) const;
    // Shows, in one warning after the export, the columns the source left out and the writer's
    // own losses (empty texts are none); nothing when there are none.
    void ReportLosses(const QStringList& writerLosses) const;

    // With ShowProgress, the progress window of the run (none when no window is installed).
    std::unique_ptr<TExportProgress> ProgressForm;
    // The user's regional settings, read once per run.
    TFormatSettings Settings;

protected:
    // Creates or empties the target before the header is written; writes what is pending and
    // closes it after the footer. Errors of both are errors of the run.
    virtual void BeginOutput() {}
    virtual void EndOutput() {}

private:
    struct TNotedCells {
        int Count = 0;
        std::vector<bool> Columns;
        void Note(int column);
    };
    QString NotedCellsText(const TNotedCells& cells, const QString& pattern) const;

    QPointer<QWidget> FDisabledOwner;
    TNotedCells FAltered, FAsText;
    // The captions of the columns the source could not give, taken when the run starts.
    QStringList FLeftOutColumns;
};

class TCustomShellViewExport : public TCustomExport {
public:
    TCustomShellViewExport(TExportXComponent* source, TExportType type, const QString& fileName);
    // Opens a completed temporary file in the registered program.
    ~TCustomShellViewExport() override;

    QString TargetFile;
    QString ViewerErrorText;
};

class TCustomTextExport : public TCustomShellViewExport {
public:
    TCustomTextExport(TExportXComponent* source, TExportType type, const QString& fileName);
    ~TCustomTextExport() override;

    void HandleError(const std::exception& e) override;

protected:
    void BeginOutput() override;
    void EndOutput() override;
    // Text goes out as UTF-8 (see AnsiText); lines end with CR LF.
    void Write(QStringView text);
    void WriteLn(QStringView text);
    void WriteLn() { WriteLn(QStringView()); }
    // Bytes that are already encoded, after the text written before them.
    void WriteBytes(QByteArrayView bytes);
    // The text not yet written, for a writer to append a line to in place; PendingAdded then
    // writes it out once enough has gathered.
    QString& Pending() { return FText; }
    void PendingAdded()
    {
        if (FText.size() >= kFlushChars)
            FlushBuffer();
    }

    // Text goes out in Windows-1252 instead, for readers that know no other encoding.
    bool AnsiText = false;
    // The warnings shown after the run when cells were altered (see AlteredCellsText) or
    // written as text (TextCellsText).
    QString AlteredCellsPattern;
    QString TextCellsPattern;
    // The target, written beside the old file, which it replaces only once complete: a failed
    // run leaves the old file as it was.
    TAtomicFileWriter TextFile;
    bool FileClosed = false;

private:
    static constexpr qsizetype kFlushChars = 1 << 16;
    void FlushBuffer();
    void WriteBuffer();
    // Both keep their capacity for the whole run.
    QString FText;
    QByteArray FBuffer;
};

// Text helpers of the writers.
bool IsBlank(QStringView text);
inline bool HasText(QStringView text)
{
    return !IsBlank(text);
}
QString DashLine(int n);
// The text without its characters below code 32.
QString StripControlChars(QStringView text);
// A list as one text: every line followed by CR LF (empty for an empty list).
QString ListText(const QStringList& lines);
// The Windows-1252 code of a character; -1 for one that code page cannot hold.
int Windows1252Code(QChar c);
// The text in Windows-1252, at most maxBytes long; a character the code page cannot hold is "?".
// `altered`, when given, is set when the text was cut or had a character replaced.
QByteArray ToWindows1252(QStringView text, qsizetype maxBytes = -1, bool* altered = nullptr);
// Appends the text as QString::toUtf8 or ToWindows1252 (without a limit) encode it; the buffer
// keeps its capacity, so a writer encoding block after block allocates once.
void AppendUtf8(QByteArray& out, QStringView text);
void AppendWindows1252(QByteArray& out, QStringView text);
// Appends the text without its characters below code 32, as StripControlChars gives it.
void AppendStripped(QString& out, QStringView text);
// Whether Windows-1252 holds every character of the text.
bool FitsWindows1252(QStringView text);
QString InsertBeforeChar(QStringView text, QChar c, QChar prefix);
// Appends what InsertBeforeChar gives.
void AppendInsertBeforeChar(QString& out, QStringView text, QChar c, QChar prefix);
// The text in double quotes with its double quotes doubled, as CSV and DIF quote strings.
QString DoubleQuoted(QStringView text);
void AppendDoubleQuoted(QString& out, QStringView text);
// The n-th field (from 1) of a ";"-separated text; raises when there is none.
QString GetToken(const QString& text, int n);
QString GetExportTempDir(const QString& name);
QString ChangeFileExtension(const QString& name, const QString& extension);
// Writes a footer pattern with the number of items: "%%" and the number specifiers
// ("%g", "%n", "%.0n", "%f", "%e" with width and precision) are replaced; every other "%" is
// text, so a pattern can never fail an export that has written its data.
QString FormatFooterText(const QString& pattern, double count, const TFormatSettings& settings);

// The failure message a writer shows, with the failure's own text (its cause) behind it.
QString FailureText(const QString& message, const std::exception& e);
// Raises the error of the last failed call on the file.
[[noreturn]] void WriteFailed(const QString& file);
// Writes all the bytes to the open file; raises when it cannot.
void WriteAllBytes(int fd, QByteArrayView bytes, const QString& file);
void WriteAllBytes(TAtomicFileWriter& target, QByteArrayView bytes, const QString& file);
// The target file of an export, opened, and replaced once complete; raises with the cause.
void OpenTarget(TAtomicFileWriter& target, const QString& file);
void CommitTarget(TAtomicFileWriter& target, const QString& file);
// The captions as a line of values (without cell information), for writers that write them so.
TAutoCleanupStringList CaptionValues(const TExportColumnList& columns);

// Temporary files made by this process; deleted when it ends.
QStringList ExportTempFiles();
void DeleteExportTempFiles();
