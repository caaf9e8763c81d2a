// Data sets, fields and data sources: what the system's code sees of a result, whatever the
// database component behind it. A data set holds its rows in a TRecordStore and has a cursor
// (the current record) that fields read and write.
#pragma once

#include "platform/SysUtils.h"
#include "platform/data/FieldTypes.h"
#include "platform/data/RecordStore.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Failures of data access: the server's or the driver's message, with the facts it came with,
// so callers decide on the SQLSTATE and the native code rather than on message texts or the
// connection's message list. Failures found by the data layer itself carry neither ("", 0).
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, QString sqlState = {}, int nativeError = 0)
        : Exception(std::move(message)), FSQLState(std::move(sqlState)), FNativeError(nativeError)
    {
    }

    // The five-character state, e.g. "42S02", "HY008" (cancelled), "HYT00" (timed out).
    const QString& SQLState() const noexcept { return FSQLState; }
    // The server's or the driver's own error number (a MySQL error code, a SQL Server message number).
    int NativeError() const noexcept { return FNativeError; }

private:
    QString FSQLState;
    int FNativeError = 0;
};

// A failure that was the connection's link to the server going away. The connection was opened
// again at once where it could be, in the database the session was in; the message says
// whether, and where it is now. Outcome is that last part alone ("It has been opened again, in
// the database ..."), for a caller that words the loss itself.
class EConnectionLost : public EDatabaseError {
public:
    EConnectionLost(QString message, bool reopened, QString outcome = {})
        : EDatabaseError(std::move(message), QStringLiteral("08S01")), FReopened(reopened), FOutcome(std::move(outcome))
    {
    }
    bool Reopened() const noexcept { return FReopened; }
    const QString& Outcome() const noexcept { return FOutcome; }

    // The loss as the user is told it, whatever found it: "The connection to the server was
    // lost" and `found` (what was running: "at the statement: ...", "while ..."; its own
    // punctuation), then `consequence` (what became of that work, or empty), what the session
    // lost with its link, and where it is now.
    EConnectionLost Reported(const QString& found, const QString& consequence) const;
    // The message already says all that.
    bool IsReported() const noexcept { return FReported; }
    // The start of an outcome when the link was still there but was given up: the driver could
    // not read the server's reply (`cause`), and the protocol is out of step.
    static QString GivenUp(const QString& cause);

private:
    bool FReopened = false;
    bool FReported = false;
    QString FOutcome;
};

// Raised when a statement that was opened returns no rows.
class ENoResultSet : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Raised when a statement stopped because it was cancelled: it did not complete.
class EOperationCancelled : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

enum TDataSetState : std::uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

// What a data set tells the data sources and views bound to it.
enum class TDataEvent : std::uint8_t {
    LayoutChange, // opened, closed or given new rows: fields and rows must be read again
    Scroll,       // the current record moved
    RecordChange, // the current record's values changed
    DataChange,   // rows were inserted, deleted or replaced
    StateChange,  // browse, edit or insert
};

class TDataSet;

class TField {
public:
    TField(TDataSet* dataSet, int index);

    TDataSet* DataSet() const { return FDataSet; }
    int Index() const { return FIndex; }
    int FieldNo() const { return FIndex + 1; }
    const QString& FieldName() const;
    TFieldType DataType() const;
    int Size() const;
    int Precision() const;
    int Scale() const;
    bool IsBlob() const { return IsBlobType(DataType()); }
    bool Required() const;
    bool ReadOnly() const;
    const TRecordStore::Column& Column() const;

    // Settings of the views.
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FieldName() : FDisplayLabel; }
    void SetDisplayLabel(const QString& label) { FDisplayLabel = label; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { FDisplayWidth = width; }
    // The pattern a view formats the value with (dates: "dd/mm/yyyy", "hh:nn am/pm"); empty: the
    // default one.
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& format) { FDisplayFormat = format; }
    // A float or BCD value that is money; set for currency fields unless changed.
    bool Currency() const { return FCurrency.value_or(DataType() == ftCurrency); }
    void SetCurrency(bool currency) { FCurrency = currency; }

    // Values of the current record (of the edit buffer while editing).
    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The text a grid shows: "(MEMO)" and the like for large objects.
    QString DisplayText() const;

    // Writing needs the data set in edit or insert state.
    void SetValue(const QVariant& value);
    void SetAsString(const QString& value) { SetValue(value); }
    void SetAsInteger(int value) { SetValue(QVariant(value)); }
    void SetAsFloat(double value) { SetValue(QVariant(value)); }
    void Clear() { SetValue(QVariant()); }

private:
    TDataSet* FDataSet;
    int FIndex;
    QString FDisplayLabel;
    bool FVisible = true;
    int FDisplayWidth = 0;
    QString FDisplayFormat;
    std::optional<bool> FCurrency;
};

// Display text of one stored cell, as TField::DisplayText gives it for the current record.
QString CellDisplayText(const TRecordStore& store, qsizetype row, int col);
// A stored number (digits with "." as the decimal point) as the regional settings show it: their
// decimal separator, and money in their currency format with thousand separators.
QString NumberDisplayText(const QString& text, bool currency, const TFormatSettings& settings);
inline bool IsFloatType(TFieldType type)
{
    return type == ftFloat || type == ftBCD || type == ftCurrency;
}
// Parses the date and time texts the components store ("yyyy-mm-dd hh:mm:ss.fff", a date, a time).
bool TextToDateTime(QStringView text, TDateTime& value);

class TDataSet : public QObject {
    Q_OBJECT

public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // Opening runs the component's statement and fetches every row.
    void Open();
    void Close();
    bool Active() const { return FStore != nullptr; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return FState; }

    // Cursor. Record numbers count from 1.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const;
    void SetRecNo(int recNo);
    // The current row of the store (from 0); -1 when there is none.
    qsizetype CurrentRow() const { return FRow; }

    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const;
    // Raises "Field 'name' not found" when missing.
    TField* FieldByName(const QString& name) const;
    void GetFieldNames(QStringList& names) const;

    // While disabled, views are not told of moves; enabling tells them once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // Editing. A component that can write rows back overrides CanModify and the Apply hooks.
    virtual bool CanModify() const { return false; }
    // Why rows asked to be written back cannot be ("several tables", "no key"); empty when they
    // can or were not asked to be.
    virtual QString ReadOnlyReason() const { return {}; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();

    // The rows, for views and exporters that read without moving the cursor.
    const TRecordStore* Store() const { return FStore.get(); }
    TRecordStorePtr StorePtr() const { return FStore; }

    // Shows rows that were fetched elsewhere (further result sets of a statement).
    void AssignStore(TRecordStorePtr store);

    // Component name in messages, as "ADOQuery" in "ADOQuery: ...".
    QString Name() const { return objectName(); }

signals:
    // Emitted in the thread that changed the data set; the store travels with a layout change so
    // that a view in another thread never reads a store that is being replaced.
    void DataEvent(TDataEvent event, TRecordStorePtr store);

protected:
    // Runs the statement and returns its rows; raises on failure.
    virtual TRecordStorePtr DoOpen() = 0;
    virtual void DoClose() {}
    // After new rows (or none) were given, before the views hear of them.
    virtual void StoreAssigned() {}
    // Writes an edited, inserted or deleted row back; raises to keep the data set in its state.
    enum class TUpdateKind : std::uint8_t { Modify, Insert, Delete };
    // An insert may fill in values the server generated (an auto-increment key).
    virtual void ApplyUpdate(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values);

    void Notify(TDataEvent event);

private:
    friend class TField;
    void BuildFields();
    void SetCursor(qsizetype row);
    void CheckActive() const;
    void CheckBrowse();
    // ApplyUpdate, a lost link said as the loss of an edit.
    void WriteBack(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values);
    QVariant BufferValue(int col) const;
    void SetBufferValue(int col, const QVariant& v);

    TRecordStorePtr FStore;
    std::vector<std::unique_ptr<TField>> FFields;
    TDataSetState FState = dsInactive;
    qsizetype FRow = -1;
    bool FEof = true;
    bool FBof = true;
    int FDisableCount = 0;
    bool FPendingChange = false;
    // Edit buffer: the values of the record being edited or inserted, and the insert position.
    std::vector<QVariant> FBuffer;
    qsizetype FInsertRow = -1;
};

class TDataSource : public QObject {
    Q_OBJECT

public:
    explicit TDataSource(QObject* owner = nullptr);

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    bool AutoEdit() const { return FAutoEdit; }
    void SetAutoEdit(bool autoEdit) { FAutoEdit = autoEdit; }

    // The current record moved or its data changed (Field is null: any field).
    std::function<void(TDataSource* Sender, TField* Field)> OnDataChange;
    std::function<void(TDataSource* Sender)> OnStateChange;

    // Ends the input the views bound here hold open (a cell editor): before a record is posted,
    // left, refreshed or closed its value goes into the record (Keep), or is dropped (cancel).
    // False when a view could not put its value there; it told the user and keeps the input.
    bool EndInput(bool Keep = true)
    {
        bool refused = false;
        emit InputEnding(Keep, refused);
        return !refused;
    }

signals:
    // Views with open input answer synchronously; Refused set when a value was not taken.
    void InputEnding(bool Keep, bool& Refused);
    // A new data set was bound, or the bound one changed its layout; views reload.
    void DataSetChanged(TRecordStorePtr store);
    void DataEvent(TDataEvent event, TRecordStorePtr store);

private:
    void HandleEvent(TDataEvent event, TRecordStorePtr store);

    QPointer<TDataSet> FDataSet;
    QMetaObject::Connection FConnection;
    bool FEnabled = true;
    bool FAutoEdit = true;
};

Q_DECLARE_METATYPE(TRecordStorePtr)
Q_DECLARE_METATYPE(TDataEvent)
