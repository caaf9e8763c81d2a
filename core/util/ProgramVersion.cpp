/*
 * Builds the about-box texts from the running program's file: its file version, and its last-write
 * day as the build date. Each text stays empty when there is no application object or no program
 * file.
 */
#include "core/util/ProgramVersion.h"

#include "core/util/FileVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

namespace {
QString ProgramFile()
{
    // Without an application object there is no program path; the empty result then fails the file
    // checks below.
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}
} // namespace

QString MonthName(int month, bool shortName, const QString& fallback)
{
    static const char* const names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return fallback;
    const QString name = QString::fromLatin1(names[month - 1]);
    // The short form is the first three letters; for example, month 9 gives "Sep".
    return shortName ? name.left(3) : name;
}

QString ProgramVersionText()
{
    const QString file = ProgramFile();
    return QFileInfo(file).isFile() ? GetFileVersionText(file) : QString();
}

QString BuildDateText(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists())
        return QString();
    const QDate day = info.lastModified().toLocalTime().date();
    return QString::number(day.day()) + QLatin1Char('-') + MonthName(day.month(), true) + QLatin1Char('-') +
           QString::number(day.year());
}

QString ProgramVersionCaption()
{
    // An empty version still gives the caption "Version " on its own.
    return QStringLiteral("Version ") + ProgramVersionText();
}

QString ProgramBuildDateCaption()
{
    const QString date = BuildDateText(ProgramFile());
    return date.isEmpty() ? QString() : QStringLiteral("Build Date: ") + date;
}
