// Reports a window's first paint on standard output as "first-paint <peak resident kB>" and ends
// the event loop: how the start-up benchmark times tavlo and, started the same way, a bare window.
// Header-only, so the bare window links nothing of ours.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <cstdio>

class TFirstPaintProbe : public QObject {
public:
    using QObject::QObject;

    // The peak resident memory of the process so far (VmHWM), in kB; -1 when unreadable.
    static long PeakMemoryKb()
    {
        QFile f(QStringLiteral("/proc/self/status"));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return -1;
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !FDone) {
            FDone = true;
            // After the paint has finished, not inside it.
            QTimer::singleShot(0, [] {
                std::printf("first-paint %ld\n", PeakMemoryKb());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool FDone = false;
};
