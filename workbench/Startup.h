// The program block of tavlo: what the process creates before its message loop, in order, and
// what it frees after it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TOveltDM1;
class TOveltForm;
class TSplashForm;

// The program block of tavlo: the splash window's status lines, the data module, the main window
// and the dialogs in their order, the message loop and the orderly end.
class TTavloProgram {
public:
    // Each status line and each creation and freeing, for the program's start-up checks:
    // "status <text>", "create <class>", "free <class>".
    std::function<void(const QString& event)> OnEvent;

    // Creates everything up to the message loop; the splash window is freed at the end.
    void Start(const QStringList& arguments);
    // Shows the main window and runs the message loop until it closes.
    int Run();
    // Frees what the program owns, newest first, the data module last.
    void Finish();

    TOveltForm* MainForm() const { return FMainForm; }

private:
    void Report(const QString& event) const;

    TOveltDM1* FDataModule = nullptr;
    QPointer<TOveltForm> FMainForm;
    // The dialogs made after the main window, in creation order, with their class names.
    std::vector<std::pair<QString, QPointer<QObject>>> FForms;
};
