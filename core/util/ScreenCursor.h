// The application-wide cursor; does nothing when there is no GUI application.
#pragma once

#include <Qt>

void SaveAndSetCursor(Qt::CursorShape Cursor);
void RestoreDefaultCursor();
void SetScreenCursor(Qt::CursorShape Cursor);
