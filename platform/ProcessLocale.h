// The C library's locale of the process.
#pragma once

// The user's locale (from the environment) for everything but numbers, which stay in the "C"
// locale. ODBC drivers convert numbers through the C library: under a decimal comma they hand out
// "12,50" for a numeric and misread their own server's "1.5". The regional settings the user
// sees are read through QLocale, which this leaves alone. QCoreApplication sets the whole locale
// from the environment once more when it is made: the application object calls this again.
void UseProcessLocale();
