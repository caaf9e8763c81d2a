/*
 * Runs one ADO query's Open or ExecSQL on a worker thread and reports how it ended through the
 * done or error callback, run in the GUI thread. Cancel, called from the GUI thread, asks the
 * provider to stop and reports through the cancel or error callback, neither of which is final.
 * StartCallback counts pending callbacks, and run waits for them to drain before returning, since
 * finishing schedules deleteLater. The flags Running, StatementEnded and Finished trace progress
 * for both threads.
 */
#include "core/session/StatementWorker.h"

#include "core/sql/StatementText.h"
#include "platform/data/ADODB.h"

#include <QCoreApplication>

#include <utility>

namespace {
// Starts at 1, so no worker gets tag 0.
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
    if (Query) {
        // The statement counts as under way from here: a cancel before it starts must stop it.
        Query->ExpectCancel();
        Running = true;
    }
    // The worker deletes itself after finished; the destructor's wait then returns at once because
    // run has ended.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (!CreateSuspended)
        start();
}

TSimpleQueryThread::~TSimpleQueryThread()
{
    wait();
}

void TSimpleQueryThread::StartCallback(const TCallback& callback, bool final, const Exception* error)
{
    // Counted before Running drops, so WaitForCallbacks cannot see zero while a callback is being
    // started.
    ++PendingCallbacks;
    Running = false;
    if (final)
        StatementEnded = true;
    // LastError lives in the GUI thread, where every callback runs.
    auto call = [&] {
        // Swaps this call's error in and puts the previous value back afterwards, even if the
        // callback throws, so a nested callback leaves an outer LastError intact.
        std::optional<Exception> outer =
            std::exchange(LastError, error ? std::optional<Exception>(*error) : std::nullopt);
        struct TRestore {
            std::optional<Exception>& Target;
            std::optional<Exception>& Saved;
            ~TRestore() { Target = std::move(Saved); }
        } restore{LastError, outer};
        if (callback)
            callback(this);
    };
    try {
        QObject* gui = QCoreApplication::instance();
        // Without an application, or when already in the GUI thread, the call runs directly,
        // because a blocking queued call from the GUI thread to itself would deadlock; blocking
        // also keeps the lambda's references valid.
        if (!gui || QThread::currentThread() == gui->thread())
            call();
        else
            QMetaObject::invokeMethod(gui, call, Qt::BlockingQueuedConnection);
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
    if (isInterruptionRequested() || !Query) {
        if (Query)
            Query->ForgetCancel();
        Running = false;
        Finished = true;
    } else {
        Running = true;
        std::optional<Exception> error;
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
        } catch (const EOperationCancelled& e) {
            Cancelled = true;
            error = e;
        } catch (const EConnectionLost& e) {
            LinkLost = e;
            error = e;
        } catch (const Exception& e) {
            error = e;
        }
        Running = false;
        Query->ForgetCancel();
        StartCallback(error ? FOnError : FOnDone, true, error ? &*error : nullptr);
    }
    // run must not return while a Cancel callback is still pending, because finishing triggers
    // deleteLater.
    WaitForCallbacks();
    Running = false;
}

void TSimpleQueryThread::Cancel()
{
    if (!Running || !Query)
        return;
    if (!FCancellable)
        throw Exception(QStringLiteral("This statement cannot be cancelled: the Access driver does not support "
                                       "interrupting a running statement."));
    try {
        Query->CancelOperation();
    } catch (const Exception& e) {
        // The statement goes on; its own last callback still says how it ended.
        Running = false;
        // The provider's message text decides whether the refusal was in fact a completed cancel.
        if (e.Message().contains(QLatin1String("Operation cancelled"))) {
            StartCallback(FOnCancel, false, nullptr);
        } else {
            StartCallback(FOnError, false, &e);
            // Refused: the statement runs on, and the user may ask again.
            if (!StatementEnded)
                Running = true;
        }
        return;
    }
    StartCallback(FOnCancel, false, nullptr);
}
