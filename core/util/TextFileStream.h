// Small routines shared across the system: numeric text, grid blanking, elapsed-time texts,
// file versions, command-line switches, splitting, URL encoding, paths, the screen cursor,
// and a file stream that reads and writes CR LF terminated lines.
#pragma once

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <Qt>

#include <cstdint>
#include <initializer_list>

class TStringGrid;

// Numeric text. Only the ASCII digits count: other scripts' digits are not numbers here.
bool IsDigitChar(QChar c);
bool IsNumberChar(QChar c, bool AllowSign);
bool IsNumericStr(const QString& Text, bool AllowDecimal, bool AllowSign);
// The value of an all-digit text, else 0; raises EConvertError beyond the 32-bit range.
int StrToIntIfNumeric(const QString& Text);
QString ExtractNumberChars(const QString& Text);

// Blanks every cell from (Col, Row) to the grid's last column and row; with Shrink the grid
// then keeps only columns 0..Col and rows 0..Row.
void ClearStringGrid(TStringGrid* Grid, int Col, int Row, bool Shrink);

// Elapsed-time texts. The four arguments are hours, minutes, seconds and hundredths of a
// second of the time of day, as texts of at least two digits ("%s:%s:%s.%s").
QString FormatTimeDiff(const QString& Fmt, TDateTime T1, TDateTime T2);
double MSecsBetween(TDateTime T1, TDateTime T2);
QString FormatMSecs(const QString& Fmt, double MSecs);
// Days, hours, minutes and seconds as four integer arguments ("%.2d:%.2d:%.2d:%.2d").
QString FormatSecondsDHMS(const QString& Fmt, int64_t Seconds);
// 0 hour, 1 minute, 2 second, 3 millisecond of Time's time of day; other parts give 0.
int GetTimePart(unsigned char Part, TDateTime Time);
QString PadTwoDigits(const QString& Text);

// "File not found" for a missing file; the version text of one of our executables; else "".
QString GetFileVersionText(const QString& FileName);

// Index (from 1) of the first command-line parameter that is the switch, else -1. Each
// character of SwitchChars may introduce a switch; an empty SwitchChars accepts any.
short FindCmdSwitch(const QString& Switch, const QString& SwitchChars, bool IgnoreCase);

// Adds the pieces of Text cut at Separator to List, a trailing empty piece included.
void SplitToList(QChar Separator, const QString& Text, QStringList* List);

// URL form encoding of the text's UTF-8 bytes: blank as "+", letters and digits as they are.
QString EncodeURLText(const QString& Text);

// Joins path parts with single "/" between them; "/" and "\" at the joints count as present.
QString JoinPath(std::initializer_list<QString> Parts);
QString JoinPath(const QStringList& Parts);

// The application-wide cursor; does nothing when there is no GUI application.
void SaveAndSetCursor(Qt::CursorShape Cursor);
void RestoreDefaultCursor();
void SetScreenCursor(Qt::CursorShape Cursor);

// Failures of file streams.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};
class EFOpenError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

// File stream modes: create (or empty) the file, or open it for reading, writing or both.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A file stream that reads and writes CR LF terminated lines. Reads are buffered; the
// buffer is invisible to Position, Seek and Write.
class TTextFileStream {
public:
    // Raises EFCreateError or EFOpenError when the file cannot be created or opened.
    TTextFileStream(const QString& FileName, uint16_t Mode);
    ~TTextFileStream();
    TTextFileStream(const TTextFileStream&) = delete;
    TTextFileStream& operator=(const TTextFileStream&) = delete;

    const QString& FileName() const { return FFileName; }

    // Byte transfers; each returns the number of bytes moved (0 on failure).
    int64_t Read(void* Buffer, int64_t Count);
    int64_t Write(const void* Buffer, int64_t Count);
    // The new position, or -1 when the position cannot be set.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin);
    int64_t Position() const;
    void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
    int64_t Size() const;
    void SetSize(int64_t NewSize);

    // The next line's bytes up to a CR LF pair, the CR kept and the LF dropped; a lone CR
    // or LF is part of the line. Line is empty at the end of the stream.
    void ReadLine(QString& Line);
    // Writes the UTF-8 bytes of Text followed by CR LF.
    void WriteLine(const QString& Text);
    bool EndOfStream() const;

private:
    // Gives back the unread part of the read buffer so the file's own position is ours.
    void DropReadBuffer();
    // Refills the read buffer; false at the end of the file or on a read failure.
    bool FillReadBuffer();

    QString FFileName;
    int FHandle = -1;
    QByteArray FBuffer;
    int64_t FBufPos = 0; // next unread byte in FBuffer
    int64_t FBufEnd = 0; // bytes of FBuffer that hold file data
};
