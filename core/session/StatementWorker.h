// The statement worker: runs one prepared statement of an ADO query in a thread of its own and
// reports back through callbacks that run in the GUI thread. The query is fetched completely in
// the worker, so the GUI thread never waits on the server.
#pragma once

#include "core/sql/StatementText.h"
#include "platform/SysUtils.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <optional>

class TADOQuery;

class TSimpleQueryThread : public QThread {
    Q_OBJECT

public:
    // Callbacks get the worker, so a late one can tell that it belongs to an older statement.
    using TCallback = std::function<void(TSimpleQueryThread* Sender)>;

    // Starts at once unless CreateSuspended; the thread frees itself once it has ended.
    TSimpleQueryThread(TADOQuery* Query, TCallback OnDone, TCallback OnCancel, TCallback OnError,
                       TQueryType QueryType, bool CreateSuspended = false);
    ~TSimpleQueryThread() override;

    // GUI thread: cancels the provider's operation and reports it through OnCancel; the statement
    // still ends with its own done or error callback. Raises when the source cannot cancel.
    void Cancel();
    // False for sources whose driver cannot interrupt a statement (Access through MDB Tools).
    bool CanCancel() const { return FCancellable; }
    // Starts a thread created suspended.
    void Resume() { start(); }

    TADOQuery* const Query;
    const QString SQLText;
    const TQueryType QueryType;
    // Each worker's statement number, unique in the run.
    const quint64 Tag;

    // True while the statement executes and no callback has started.
    std::atomic<bool> Running{false};
    std::atomic<bool> Succeeded{false};
    std::atomic<int> PendingCallbacks{0};
    // True once the final (done or error) callback has returned: until then the statement counts
    // as running, also after a cancel.
    std::atomic<bool> Finished{false};
    // The failure; valid while the error callback runs.
    std::optional<Exception> LastError;

protected:
    void run() override;

private:
    void StartCallback(const TCallback& callback, bool final);
    void WaitForCallbacks();

    TCallback FOnDone, FOnCancel, FOnError;
    bool FCancellable = true;
};
