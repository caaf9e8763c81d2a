// The one opener of web addresses and documents: the desktop's default action, through the
// dialog service so that tests record what was opened.
#pragma once

#include <QString>

// Opens the address (or file) as given; whether it opened is not examined.
void LaunchURL(const QString& url);
