// The main window's part of the export directive: the runners' hooks to this window's handlers,
// and the run of an export statement.
#include "workbench/MainWindow.h"

#include "core/session/QueryExporter.h"

#include <QAction>
#include <QPointer>

namespace {

// Clears the running state however the export ends.
struct TRunningExport {
    TOveltForm* Form;
    ~TRunningExport() { Form->SetQueryRunning(false); }
};

} // namespace

void TOveltForm::SetQueryExportHooks(bool set)
{
    if (!set) {
        ExportQueryParsedEvent = nullptr;
        ExportCompletedEvent = nullptr;
        RecordExportedEvent = nullptr;
        return;
    }
    QPointer<TOveltForm> self(this);
    ExportQueryParsedEvent = [self](TQueryExporter* Sender) {
        if (self && Sender)
            self->ExportQueryParsed(Sender->Tag, Sender->GetUsage().join(QLatin1Char('\n')));
    };
    ExportCompletedEvent = [self](TQueryExporter* Sender) {
        if (self && Sender)
            self->ExportCompleted(Sender->Tag, Sender->OutFile);
    };
    RecordExportedEvent = [self](const QString& RowText, int Count) {
        if (self)
            self->RecordExported(RowText, Count);
    };
}

TQueryResultCode TOveltForm::RunExportStatement(const QString& statement)
{
    // Run and the database box stay off while the export lets the window handle its events, so
    // no second statement starts on the query the export reads; it cannot be cancelled.
    SetQueryRunning(true);
    CancelButton->setEnabled(false);
    TRunningExport running{this};
    return RunStatement(statement, qtExportQuery);
}
