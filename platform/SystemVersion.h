// The operating system's version as the program information reports it: the version record of
// the system (on Linux its kernel release) and the text the report shows for it.
#pragma once

#include <QString>

// The family of the system: the Windows 95 family (95, 98, Me), Windows NT, or another system.
enum TSystemPlatform { spWin32Windows, spWin32NT, spOther };

struct TSystemVersionInfo {
    int MajorVersion = 0;
    int MinorVersion = 0;
    int BuildNumber = 0;
    TSystemPlatform Platform = spOther;
    // The name another system gives itself ("Debian GNU/Linux 12 (bookworm)"); Windows
    // versions are named from their numbers.
    QString Name;
};

// The record of the running system.
TSystemVersionInfo GetSystemVersionInfo();
// A kernel release such as "6.1.0-18-amd64" as major, minor and build, each part read up to its
// first non-digit; missing parts are 0. The platform is another system's, without a name.
TSystemVersionInfo SystemVersionFromRelease(const QString& release);

// The name of the Windows versions it knows ("Windows 95", "Windows 98", "Windows 2000/NT5", else
// none) followed by "  (" minor "." build ")"; another system's own name followed by
// "  (" major "." minor "." build ")". A Linux kernel 5.x is no Windows 2000.
QString GetWindowsVersionText(const TSystemVersionInfo& info);
QString GetWindowsVersionText();
