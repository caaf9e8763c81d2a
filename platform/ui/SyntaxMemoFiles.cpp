// The editor's files: loading a file's text and saving it back byte for byte.
#include "platform/ui/SyntaxMemo.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>

void TSyntaxMemo::LoadFromFile(const QString& path)
{
    // Only a regular file of a sane size: a FIFO would block the window, a device or a huge file
    // would never finish loading.
    QByteArray bytes;
    QString error;
    const TFileReadOutcome read = path.isEmpty() ? TFileReadOutcome::Missing : ReadRegularFile(path, bytes, &error);
    if (read != TFileReadOutcome::Ok)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), read == TFileReadOutcome::Missing
                                                                     ? QStringLiteral("The file does not exist.")
                                                                     : error));

    TDecodedFileText decoded = DecodeFileText(bytes);
    const QString& text = decoded.Text;

    // New lines follow the file's own line breaks.
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr >= 0 && (lf < 0 || cr < lf))
        setEolMode(lf == cr + 1 ? EolWindows : EolMac);
    else if (lf >= 0)
        setEolMode(EolUnix);

    SetText(text);
    // What the editor holds must be what it was given, or a save would change bytes nobody
    // edited; such a file is only shown.
    if (decoded.UnkeptLine == 0) {
        const QString held = Text();
        if (held != text) {
            qsizetype at = 0;
            while (at < held.size() && at < text.size() && held[at] == text[at])
                ++at;
            decoded.UnkeptLine = LineOfPosition(text, at);
        }
    }
    if (decoded.UnkeptLine != 0) {
        FFileShownOnly = true;
        setReadOnly(true);
    }
    for (int n = 0; n < BookmarkCount; ++n)
        ClearBookmark(n);
    ClearUndo();
    SetModified(false);
    SetSelStart(0);
    FFileTitle = QFileInfo(path).fileName();
    FFileFormat = decoded.Format;
    if (OnFileRead)
        OnFileRead(path, decoded);
}

void TSyntaxMemo::SaveToFile(const QString& path)
{
    // Written beside the target and renamed over it only when every byte is on the disk, so a
    // failed save keeps the old file.
    const QString shown = QDir::toNativeSeparators(path);
    if (path.isEmpty() || QFileInfo(path).isDir())
        throw Exception(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(shown, path.isEmpty() ? QStringLiteral("No file name") : QStringLiteral("Not a file")));
    if (FFileShownOnly)
        throw Exception(QStringLiteral("Cannot write file \"%1\". The editor only shows the file it holds: saving "
                                       "it would change bytes nobody edited.")
                            .arg(shown));
    QByteArray bytes;
    qsizetype bad = -1;
    if (!EncodeFileText(Text(), FFileFormat, bytes, &bad))
        throw Exception(QStringLiteral("Cannot write file \"%1\". Line %2 holds a character that %3 cannot hold.")
                            .arg(shown, QString::number(PosToCaret(static_cast<int>(bad)).Line + 1),
                                 FileEncodingName(FFileFormat.Encoding)));
    TAtomicFileWriter file;
    if (!file.Open(path, ReplacedFileMode(path)))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(shown, file.Error()));
    if (!file.Write(bytes) || !file.Commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(shown, file.Error()));
    SetModified(false);
    FFileTitle = QFileInfo(path).fileName();
}

void TSyntaxMemo::ReleaseFileShownOnly()
{
    if (!FFileShownOnly)
        return;
    FFileShownOnly = false;
    setReadOnly(false);
}
