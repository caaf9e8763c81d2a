// The application-wide cursor; does nothing when there is no GUI application.
#pragma once

#include <Qt>

void SaveAndSetCursor(Qt::CursorShape Cursor);
void RestoreDefaultCursor();
void SetScreenCursor(Qt::CursorShape Cursor);

// The hourglass for the life of the object; the cursor as it was afterwards, also when the work
// it covers raises.
class THourglass {
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    bool FActive = false;
};
