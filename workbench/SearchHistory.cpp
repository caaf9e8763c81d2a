#include "workbench/SearchHistory.h"

#include "core/session/SessionState.h"
#include "core/util/AtomicFile.h"
#include "core/util/JoinPath.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString kFindHeader = QStringLiteral("[FindHistory]");
const QString kReplaceHeader = QStringLiteral("[ReplaceHistory]");

QString DefaultFileName()
{
    const QString dir = !InstallDir.isEmpty() && QFileInfo(InstallDir).isDir() ? InstallDir : QDir::currentPath();
    return JoinPath({dir, QStringLiteral("EdData.dat")});
}

// An entry must stay one line of the file and must not pass for a section's header.
bool Storable(const QString& item)
{
    return !item.isEmpty() && !item.contains(QLatin1Char('\n')) && !item.contains(QLatin1Char('\r')) &&
           item.compare(kFindHeader, Qt::CaseInsensitive) != 0 &&
           item.compare(kReplaceHeader, Qt::CaseInsensitive) != 0;
}

} // namespace

TEdPersistent::TEdPersistent(const QString& fileName) : TEdPersistent(fileName, DeferOpen)
{
    Open();
}

TEdPersistent::TEdPersistent(const QString& fileName, TDeferOpen)
    : FileName(fileName.isEmpty() ? DefaultFileName() : fileName)
{
}

void TEdPersistent::Open()
{
    QByteArray bytes;
    QString error;
    switch (ReadRegularFile(FileName, bytes, &error)) {
    case TFileReadOutcome::Ok: break;
    case TFileReadOutcome::Missing: SaveStore(); return;
    // A FIFO, a device or a huge file is left as it is and the history lives in memory only.
    case TFileReadOutcome::Failed: throw Exception(error);
    }
    // A file written by another program in a one-byte code page still reads.
    const QString text = TextFromFileBytes(bytes);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    FLines = text.split(lineBreak);
    // The break after the last line does not start another one.
    if (!FLines.isEmpty() && FLines.last().isEmpty())
        FLines.removeLast();
}

const QStringList& TEdPersistent::ReadSection(const QString& header, int limit)
{
    SectionList.clear();
    qsizetype i = 0;
    while (i < FLines.size() && FLines[i].compare(header, Qt::CaseInsensitive) != 0)
        ++i;
    for (++i; i < FLines.size() && !FLines[i].isEmpty() && SectionList.size() < limit; ++i)
        SectionList << FLines[i];
    return SectionList;
}

void TEdPersistent::WriteSection(const QString& header, const QStringList& items, int limit)
{
    qsizetype at = 0;
    while (at < FLines.size() && FLines[at].compare(header, Qt::CaseInsensitive) != 0)
        ++at;
    const bool found = at < FLines.size();
    if (found) {
        while (at < FLines.size() && !FLines[at].isEmpty())
            FLines.removeAt(at);
        while (at < FLines.size() && FLines[at].isEmpty())
            FLines.removeAt(at);
    }
    if (found && at > 0 && !FLines.isEmpty() && !FLines.last().isEmpty())
        FLines << QString();
    FLines << header;
    for (qsizetype i = 0; i < items.size() && i < limit; ++i)
        if (Storable(items[i]))
            FLines << items[i];
    FLines << QString();
    SaveStore();
}

void TEdPersistent::SaveStore()
{
    while (!FLines.isEmpty() && FLines.first().isEmpty())
        FLines.removeFirst();
    QByteArray bytes;
    for (const QString& line : std::as_const(FLines))
        bytes += line.toUtf8() + "\r\n";
    // Written beside the old file and renamed over it, so a failed write keeps the old history.
    WriteFileAtomically(FileName, bytes);
}

const QStringList& TEdPersistent::FindHistory()
{
    return ReadSection(kFindHeader, HistoryLimit);
}

const QStringList& TEdPersistent::ReplaceHistory()
{
    return ReadSection(kReplaceHeader, HistoryLimit);
}

void TEdPersistent::SaveFindHistory(const QStringList& items)
{
    WriteSection(kFindHeader, items, HistoryLimit);
}

void TEdPersistent::SaveReplaceHistory(const QStringList& items)
{
    WriteSection(kReplaceHeader, items, HistoryLimit);
}
