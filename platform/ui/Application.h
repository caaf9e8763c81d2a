// The application object: its title, pending-message processing and the application-wide
// exception handler, which shows every exception that escapes an event handler in the standard
// error box instead of letting it end the program.
#pragma once

#include "platform/SysUtils.h"

#include <QApplication>

#include <functional>

class TApplication : public QApplication {
    Q_OBJECT
    Q_PROPERTY(QString title READ Title WRITE SetTitle)

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Qt does not allow exceptions to pass through its event loop, so every event is delivered
    // inside a handler here; an event whose handler threw counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the exception in the error box, then tells OnException. Code that catches an
    // exception only to report it calls this, so the report looks the same everywhere.
    void HandleException(const Exception& e);
    // The standard error box with the exception's message.
    void ShowException(const Exception& e);

    // Called after the error box for every exception the handler saw (the session log records it).
    std::function<void(const Exception&)> OnException;

    // The application title: the caption of message boxes without one of their own. Kept apart
    // from Qt's display name, which the window system would append to every window caption.
    QString Title() const { return FTitle.isEmpty() ? applicationName() : FTitle; }
    void SetTitle(const QString& title) { FTitle = title; }

    // Lets the GUI thread deliver pending events during long work of its own.
    static void ProcessMessages();

private:
    QString FTitle;
};

// The running application object, or null when the program's QApplication is not a TApplication.
TApplication* Application();

// Text of exceptions that are neither ours nor standard ones.
inline constexpr const char* kUnknownErrorText = "Unknown error";
