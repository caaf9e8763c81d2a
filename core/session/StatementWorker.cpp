#include "core/session/StatementWorker.h"

#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"

#include <QCoreApplication>

namespace {
std::atomic<quint64> gNextTag{1};
}

TSimpleQueryThread::TSimpleQueryThread(TADOQuery* Query, TCallback OnDone, TCallback OnCancel, TCallback OnError,
                                       TQueryType QueryType, bool CreateSuspended)
    : Query(Query), SQLText(Query ? Query->SQLText() : QString()), QueryType(QueryType), Tag(gNextTag++),
      FOnDone(std::move(OnDone)), FOnCancel(std::move(OnCancel)), FOnError(std::move(OnError))
{
    // The MDB Tools driver cannot interrupt a statement; read this here, before the worker owns
    // the connection.
    if (Query && Query->Connection() && Query->Connection()->Connected())
        FCancellable = Query->Connection()->NormalizedDbmsName() != QLatin1String("MDBTOOLS");
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!CreateSuspended)
        start();
}

TSimpleQueryThread::~TSimpleQueryThread()
{
    wait();
}

void TSimpleQueryThread::StartCallback(const TCallback& callback, bool final)
{
    ++PendingCallbacks;
    Running = false;
    try {
        if (callback) {
            QObject* gui = QCoreApplication::instance();
            if (!gui || QThread::currentThread() == gui->thread())
                callback(this);
            else
                QMetaObject::invokeMethod(gui, [&] { callback(this); }, Qt::BlockingQueuedConnection);
        }
    } catch (...) {
        if (final)
            Finished = true;
        --PendingCallbacks;
        throw;
    }
    if (final)
        Finished = true;
    --PendingCallbacks;
}

void TSimpleQueryThread::WaitForCallbacks()
{
    while (PendingCallbacks.load() > 0)
        QThread::msleep(50);
}

void TSimpleQueryThread::run()
{
    if (!isInterruptionRequested()) {
        Running = true;
        if (Query) {
            try {
                Succeeded = false;
                switch (QueryType) {
                case qtQuery:
                case qtUnknown: Query->Open(); break;
                case qtCommand:
                case qtChangingDatabase: Query->ExecSQL(); break;
                default: break;
                }
                Succeeded = true;
                StartCallback(FOnDone, true);
            } catch (const Exception& e) {
                LastError = e;
                StartCallback(FOnError, true);
                LastError.reset();
            }
        }
        if (!Query)
            Finished = true;
    }
    WaitForCallbacks();
    Running = false;
}

void TSimpleQueryThread::Cancel()
{
    if (!Running)
        return;
    if (!FCancellable)
        throw Exception(QStringLiteral("This statement cannot be cancelled: the Access driver does not support "
                                       "interrupting a running statement."));
    Query->CancelOperation();
    StartCallback(FOnCancel, false);
}
