// Action links of the help pages: URLs holding "vrhaction://" or "tavlo://" run a workbench
// command instead of being followed. These routines take such a URL apart.
#pragma once

#include <QString>

// What an action link of the form Control[.PropertyName]:=Value names.
struct ControlAssignmentRec {
    QString Control;
    QString PropertyName;
    QString Value;
};

// The URL holds "vrhaction://" or "tavlo://" anywhere, in any letter case.
bool IsActionLink(const QString& url);
// The text after the first "vrhaction://" (looked for first) or else after the first "tavlo://",
// at most 255 characters, letter case kept; empty when neither occurs.
QString GetActionLinkText(const QString& url);
// The URL cut before its last ";", then without one trailing "/".
QString StripLinkParams(const QString& url);
// The link's text split at its first ":=" (both sides trimmed, the value at most 255 characters),
// then the left side at its first "." into Control and PropertyName. All empty without ":=".
ControlAssignmentRec ParseControlAssignment(const QString& url);
// Undoes URL encoding: "%XX" escapes become bytes and "+" a blank, the bytes read as UTF-8. A "%"
// without two hex digits stays as it is. Works on the raw text, so the letter case of the
// command names is kept (a URL parser would lower-case them as a host name).
QString DecodeActionLink(const QString& url);
