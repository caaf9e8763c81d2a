/*
 * Wraps a POSIX file descriptor with a 64 KiB read buffer and CR LF line handling. Read and
 * ReadLine consume the buffer. Write, Seek and SetSize first call DropReadBuffer, which moves the
 * descriptor back by the unread bytes so the descriptor and the reader's position agree. Position
 * subtracts those unread bytes from the descriptor offset, so it stays correct while data is
 * buffered.
 */
#include "core/util/TextFileStream.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr int64_t kReadBufferSize = 64 * 1024;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

TTextFileStream::TTextFileStream(const QString& FileName, uint16_t Mode) : FFileName(FileName)
{
    const QByteArray path = QFile::encodeName(FileName);
    // fmCreate empties an existing file and opens it for both reading and writing.
    if (Mode == fmCreate) {
        FHandle = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, SystemReason(errno)));
        return;
    }
    int flags = 0;
    // Only the low two bits choose the access mode; the value 3 in them fails with EINVAL.
    switch (Mode & 0x3) {
    case fmOpenRead: flags = O_RDONLY; break;
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, SystemReason(EINVAL)));
    }
    FHandle = ::open(path.constData(), flags | O_CLOEXEC);
    // errno is saved at once because the calls that follow may overwrite it.
    int error = errno;
    if (FHandle >= 0) {
        // A folder opens for reading here but is no file to stream.
        struct stat st {};
        if (::fstat(FHandle, &st) != 0 || S_ISDIR(st.st_mode)) {
            // If fstat failed, st stays zeroed and S_ISDIR is false, so the fstat error is the one
            // reported.
            error = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(FHandle);
            FHandle = -1;
        }
    }
    if (FHandle < 0)
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, SystemReason(error)));
}

TTextFileStream::~TTextFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void TTextFileStream::DropReadBuffer()
{
    if (FBufEnd > FBufPos)
        ::lseek(FHandle, -(FBufEnd - FBufPos), SEEK_CUR);
    FBufPos = FBufEnd = 0;
}

bool TTextFileStream::FillReadBuffer()
{
    if (FBuffer.size() != kReadBufferSize)
        FBuffer.resize(kReadBufferSize);
    FBufPos = FBufEnd = 0;
    ssize_t n;
    do
        n = ::read(FHandle, FBuffer.data(), static_cast<size_t>(kReadBufferSize));
    while (n < 0 && errno == EINTR);
    // A result of 0 means end of file and a negative result means a read error; both leave the
    // buffer empty.
    if (n <= 0)
        return false;
    FBufEnd = n;
    return true;
}

int64_t TTextFileStream::Read(void* Buffer, int64_t Count)
{
    if (!Buffer || Count <= 0)
        return 0;
    auto* out = static_cast<char*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        if (FBufPos < FBufEnd) {
            const int64_t take = std::min(Count - done, FBufEnd - FBufPos);
            std::memcpy(out + done, FBuffer.constData() + FBufPos, static_cast<size_t>(take));
            FBufPos += take;
            done += take;
            continue;
        }
        // This runs only once the buffer is empty. A request smaller than the buffer refills it
        // instead, so small reads cost one system call per 64 KiB.
        if (Count - done >= kReadBufferSize) {
            // Large reads go straight to the caller's memory.
            const ssize_t n = ::read(FHandle, out + done, static_cast<size_t>(Count - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
            continue;
        }
        if (!FillReadBuffer())
            break;
    }
    return done;
}

int64_t TTextFileStream::Write(const void* Buffer, int64_t Count)
{
    if (!Buffer || Count <= 0)
        return 0;
    // Without this, the bytes would land after the buffered bytes rather than at the reader's
    // position.
    DropReadBuffer();
    const auto* in = static_cast<const char*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        const ssize_t n = ::write(FHandle, in + done, static_cast<size_t>(Count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TTextFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    // A move relative to the current position counts from where the reader is, not from
    // where the buffer left the file.
    if (Origin == TSeekOrigin::soCurrent) {
        // The target is computed before the buffer is dropped, while Position still subtracts the
        // unread bytes; after that it is an absolute offset.
        const int64_t target = Position() + Offset;
        DropReadBuffer();
        return ::lseek(FHandle, target, SEEK_SET);
    }
    DropReadBuffer();
    return ::lseek(FHandle, Offset, Origin == TSeekOrigin::soEnd ? SEEK_END : SEEK_SET);
}

int64_t TTextFileStream::Position() const
{
    const off_t pos = ::lseek(FHandle, 0, SEEK_CUR);
    // A failed lseek reports position 0.
    return pos < 0 ? 0 : pos - (FBufEnd - FBufPos);
}

int64_t TTextFileStream::Size() const
{
    struct stat st {};
    return ::fstat(FHandle, &st) == 0 ? st.st_size : 0;
}

void TTextFileStream::SetSize(int64_t NewSize)
{
    const int64_t pos = Position();
    DropReadBuffer();
    // The offset moves only when it would lie past the new end; a negative size or a failed
    // truncate leaves the file unchanged.
    if (NewSize >= 0 && ::ftruncate(FHandle, NewSize) == 0 && pos > NewSize)
        ::lseek(FHandle, NewSize, SEEK_SET);
}

void TTextFileStream::ReadLine(QString& Line)
{
    QByteArray bytes;
    for (;;) {
        if (FBufPos >= FBufEnd && !FillReadBuffer())
            break;
        const char* start = FBuffer.constData() + FBufPos;
        const auto* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<size_t>(FBufEnd - FBufPos)));
        if (!cr) {
            bytes.append(start, FBufEnd - FBufPos);
            FBufPos = FBufEnd;
            continue;
        }
        // The CR stays in the line; only a following LF ends it.
        bytes.append(start, cr - start + 1);
        FBufPos += cr - start + 1;
        if (FBufPos >= FBufEnd && !FillReadBuffer())
            break; // the CR was the last byte
        // A CR followed by anything other than LF keeps the scan going, so that CR stays inside
        // the line.
        if (FBuffer[FBufPos] == '\n') {
            ++FBufPos;
            break;
        }
    }
    // At the end of the stream no bytes were gathered, so Line becomes empty.
    Line = QString::fromUtf8(bytes);
}

void TTextFileStream::WriteLine(const QString& Text)
{
    QByteArray bytes = Text.toUtf8();
    bytes.append("\r\n", 2);
    Write(bytes.constData(), bytes.size());
}

bool TTextFileStream::EndOfStream() const
{
    // Position already excludes the unread buffer, so buffered bytes still count as not yet
    // consumed.
    return Position() >= Size();
}
