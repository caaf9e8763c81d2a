#include "platform/SystemVersion.h"

#include <QStringList>
#include <QSysInfo>

TSystemVersionInfo GetSystemVersionInfo()
{
    TSystemVersionInfo info = SystemVersionFromRelease(QSysInfo::kernelVersion());
    info.Name = QSysInfo::prettyProductName();
    return info;
}

TSystemVersionInfo SystemVersionFromRelease(const QString& release)
{
    const QStringList parts = release.trimmed().split(QLatin1Char('.'));
    TSystemVersionInfo info;
    int* fields[3] = {&info.MajorVersion, &info.MinorVersion, &info.BuildNumber};
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const QString& part = parts[i];
        qsizetype digits = 0;
        while (digits < part.size() && part[digits] >= QLatin1Char('0') && part[digits] <= QLatin1Char('9'))
            ++digits;
        // Nine digits always fit; a longer run is no version number.
        *fields[i] = digits <= 9 ? part.left(digits).toInt() : 0;
        // The parts end at the first one that holds more than digits ("6.1.0-18-amd64" is 6.1.0).
        if (digits < part.size())
            break;
    }
    return info;
}

QString GetWindowsVersionText(const TSystemVersionInfo& info)
{
    QString name;
    if (info.Platform == spOther)
        name = info.Name;
    else if (info.MajorVersion == 4 && info.Platform == spWin32Windows && info.MinorVersion == 0)
        name = QStringLiteral("Windows 95");
    else if (info.MajorVersion == 4 && info.Platform == spWin32Windows && info.MinorVersion == 10)
        name = QStringLiteral("Windows 98");
    else if (info.MajorVersion == 5)
        name = QStringLiteral("Windows 2000/NT5");
    // Windows is known by its name and major version; another system's release needs all three
    // numbers ("6.18.44", not "18.44").
    const QString numbers =
        (info.Platform == spOther ? QString::number(info.MajorVersion) + QLatin1Char('.') : QString()) +
        QString::number(info.MinorVersion) + QLatin1Char('.') + QString::number(info.BuildNumber);
    return name + QStringLiteral("  (") + numbers + QLatin1Char(')');
}

QString GetWindowsVersionText()
{
    return GetWindowsVersionText(GetSystemVersionInfo());
}
