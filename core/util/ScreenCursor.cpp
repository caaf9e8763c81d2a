/*
 * Controls the application's override cursor. SetScreenCursor keeps at most one override level in
 * place, RestoreDefaultCursor pops every level, and THourglass pushes one wait cursor and pops
 * exactly that one.
 */
#include "core/util/ScreenCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {
bool HaveGuiApplication()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

void SetScreenCursor(Qt::CursorShape Cursor)
{
    if (!HaveGuiApplication())
        return;
    // The screen cursor is one setting, not a stack: change the override when there is one.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Cursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Cursor));
}

void SaveAndSetCursor(Qt::CursorShape Cursor)
{
    SetScreenCursor(Cursor);
}

void RestoreDefaultCursor()
{
    if (!HaveGuiApplication())
        return;
    // Qt stacks override cursors, so every level must be removed to get back to the default
    // cursor.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

THourglass::THourglass()
{
    if (!HaveGuiApplication())
        return;
    FActive = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

THourglass::~THourglass()
{
    // Only an object whose constructor pushed a cursor pops one.
    if (FActive)
        QGuiApplication::restoreOverrideCursor();
}
