#include "platform/ui/Application.h"

#include "platform/ProcessLocale.h"
#include "platform/ui/Dialogs.h"

#include <QDebug>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    UseProcessLocale();
}

TApplication::~TApplication() = default;

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception& e) {
        HandleException(e);
    } catch (const std::exception& e) {
        HandleException(Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        HandleException(Exception(QString::fromLatin1(kUnknownErrorText)));
    }
    return false;
}

void TApplication::HandleException(const Exception& e)
{
    // The error box runs an event loop of its own; a handler failing again in there is reported
    // by the nested notify, and a fault in the reporting itself must not escape to Qt.
    try {
        ShowException(e);
    } catch (...) {
        qWarning("Could not show the error box for: %s", e.what());
    }
    try {
        if (OnException)
            OnException(e);
    } catch (...) {
        qWarning("The exception hook failed for: %s", e.what());
    }
}

void TApplication::ShowException(const Exception& e)
{
    Dialogs().MessageDlg(e.Message(), mtError, mbOK);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

TApplication* Application()
{
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}
