// The work of tavloru: after an upgrade, the settings of an earlier installation move to the key
// that tavlo reads, and the stored logins are marked as already converted.
#pragma once

#include <QString>

#include <functional>

// Where the status texts go. The program shows nothing, so they go nowhere unless a test reads
// them here.
extern std::function<void(const QString& text)> StatusSink;

// Reports the step the work has reached.
void ShowStatus(const QString& text);

// When "Software\Varnholt Research\Tavlo" exists, writes the string EncryptVer = "1" under its
// "Initialization" when that exists. Otherwise, when "Software\Varnholt Research\Quenby" exists,
// moves it there, moves its "Intialization" to "Initialization" unless that exists, and writes
// EncryptVer as before. All of it is one locked read-modify-write of the store, decided on what
// the store holds at that moment; when it fails the store stays as it was and nothing is said.
void UpdateRegistryKeys();
