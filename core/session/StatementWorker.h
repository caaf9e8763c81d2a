// The statement worker: runs one prepared statement of an ADO query in a thread of its own and
// reports back through callbacks that run in the GUI thread. The query is fetched completely in
// the worker, so the GUI thread never waits on the server.
#pragma once

#include "core/sql/StatementText.h"
#include "platform/SysUtils.h"
#include "platform/data/DB.h"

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
    TSimpleQueryThread(TADOQuery* Query, TCallback OnDone, TCallback OnCancel, TCallback OnError, TQueryType QueryType,
                       bool CreateSuspended = false);
    ~TSimpleQueryThread() override;

    // GUI thread: asks the statement to stop and reports it through OnCancel. A statement that
    // has not reached the server yet never does; a running one is stopped by the provider. The
    // statement still ends with its own done or error callback, which tells what happened (see
    // Cancelled). A cancel the provider refuses goes to OnError instead (that callback is not
    // the statement's last: see StatementEnded), and the statement may be cancelled again.
    // Raises when the source cannot cancel at all.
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

    // True from creation while the statement is under way and no callback has started, so a
    // cancel that comes before the thread runs counts too.
    std::atomic<bool> Running{false};
    std::atomic<bool> Succeeded{false};
    // The statement stopped because it was cancelled: it did not complete.
    std::atomic<bool> Cancelled{false};
    // The statement found the connection's link gone: what the connection said of it. Set in the
    // worker before its final callback, read in the GUI thread from that callback on.
    std::optional<EConnectionLost> LinkLost;
    // The statement has returned in the worker; its done or error callback is the last one.
    std::atomic<bool> StatementEnded{false};
    std::atomic<int> PendingCallbacks{0};
    // True once the final (done or error) callback has returned: until then the statement counts
    // as running, also after a cancel.
    std::atomic<bool> Finished{false};
    // The failure; valid while the error callback runs (set and read in the GUI thread only).
    std::optional<Exception> LastError;

protected:
    void run() override;

private:
    void StartCallback(const TCallback& callback, bool final, const Exception* error);
    void WaitForCallbacks();

    TCallback FOnDone, FOnCancel, FOnError;
    bool FCancellable = true;
};
