// A file stream that reads and writes CR LF terminated lines, and the failures of file streams.
#pragma once

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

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
