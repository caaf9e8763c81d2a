// What the benchmarks of text viewers share: the time of a step and the anchor they are measured
// against, a text put into a plain Qt viewer as it is.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSize>

inline double Ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The time from put(viewer) on a freshly shown Viewer of the given size to its painted page.
template <class Viewer, class Put> double PaintedAfterPutMs(QSize size, Put put)
{
    Viewer viewer;
    viewer.resize(size);
    viewer.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    put(viewer);
    viewer.viewport()->repaint();
    QCoreApplication::processEvents();
    return Ms(t);
}
