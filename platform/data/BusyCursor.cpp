/*
 * Sets Qt's wait override cursor for a scope, only on the GUI thread, and counts live and total
 * showings in atomics shared by every instance.
 */
#include "platform/data/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

std::atomic<int> TBusyCursor::FShowing{0};
std::atomic<long> TBusyCursor::FTimesShown{0};

TBusyCursor::TBusyCursor(bool show)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!show || !app || QThread::currentThread() != app->thread())
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    FShown = true;
    ++FShowing;
    ++FTimesShown;
}

TBusyCursor::~TBusyCursor()
{
    // Only an object that pushed the override pops it.
    if (!FShown)
        return;
    --FShowing;
    QGuiApplication::restoreOverrideCursor();
}
