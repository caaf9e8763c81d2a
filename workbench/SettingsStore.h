// Where the workbench keeps each option in the settings store, in which form, and the reading and
// writing of all of them. One table lists every value; LoadSettings and SaveSettings of the main
// window apply what is read to the window and collect what is written from it.
#pragma once

#include "workbench/WorkbenchOptions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

class TRegistry;

// How a value is stored: every kind is a string of the store. Flags are "1" or "0", integers
// decimal, fonts the font text, colours a colour name or "$" and eight hexadecimal digits.
enum class TOptionKind { Flag, Integer, Text, Font, Color };

struct TOptionValue {
    const char* Name; // the value's name in "Initialization"
    TOptionKind Kind;
    std::variant<bool TWorkbenchOptions::*, int TWorkbenchOptions::*, QString TWorkbenchOptions::*> Field;
    bool Read = true;
    bool Written = true;
    // A pixel size: its built-in default is stretched to the UI font, a stored one is not.
    bool Pixels = false;
    // A stored empty text reads as the default too.
    bool EmptyIsDefault = false;
};

// The stored text of a value, whatever type the store gave it; none when missing or binary.
std::optional<QString> StoredText(TRegistry& reg, const QString& name);

// Every value of the options section (InitializationKey) that is kept in TWorkbenchOptions, in the order of the store.
const std::vector<TOptionValue>& OptionValues();

// Reads every value the table marks as read from the open key. A value that is missing, or
// that does not convert, keeps the default options holds; one bad value never stops the others.
// Returns the names of the values that were present but did not convert.
QStringList ReadOptions(TRegistry& reg, TWorkbenchOptions& options);
// Writes every value the table marks as written to the open key ("N Blank Tabs" only while
// blank tabs at start are on). With asRead, the options as they were read, a value the store
// holds in a form that reads is written only when it changed since: another window on the same
// store may have changed it meanwhile, and its change stands.
void WriteOptions(TRegistry& reg, const TWorkbenchOptions& options, const TWorkbenchOptions* asRead = nullptr);

// One item "description|mask" per pair of a file-dialog filter text "d1|m1|d2|m2|".
void SplitFilterPairs(QString text, QStringList& list);
