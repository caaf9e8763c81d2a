/*
 * Implements the three MySQL components over one mysqlimpl::Connection per database component.
 * TZMySqlDatabase keeps its settings in the connection's wanted settings and forwards connecting,
 * killing and session set-up to it. TZMySqlTransact and TZMySqlQuery hold QPointers to a database
 * and run their statements through its Impl(). A query's DoOpen runs the text, fetches the rows
 * whole and, when RequestLive is on, checks the columns' sources and the table's keys to decide
 * whether the result is live. ApplyUpdate then writes an edit as one UPDATE, INSERT or DELETE
 * located by that key, and reads the row back so the store holds the server's values.
 */
#include "platform/data/ZMySql.h"

#include "platform/data/BusyCursor.h"
#include "platform/data/MySqlConnection.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// TZMySqlDatabase

TZMySqlDatabase::TZMySqlDatabase(QObject* owner) : QObject(owner), d(std::make_unique<mysqlimpl::Connection>()) {}

TZMySqlDatabase::~TZMySqlDatabase() = default;

QString TZMySqlDatabase::HostName() const
{
    return d->Wanted().Host;
}

void TZMySqlDatabase::SetHostName(const QString& host)
{
    // Each setter copies the whole wanted settings, changes one field and hands the set back
    // through Change, so the other fields keep what they held.
    auto s = d->Wanted();
    s.Host = host;
    d->Change(s);
}

QString TZMySqlDatabase::Port() const
{
    return d->Wanted().Port;
}

void TZMySqlDatabase::SetPort(const QString& port)
{
    auto s = d->Wanted();
    s.Port = port;
    d->Change(s);
}

QString TZMySqlDatabase::Database() const
{
    return d->Wanted().Database;
}

void TZMySqlDatabase::SetDatabase(const QString& database)
{
    auto s = d->Wanted();
    s.Database = database;
    d->Change(s);
}

QString TZMySqlDatabase::Login() const
{
    return d->Wanted().Login;
}

void TZMySqlDatabase::SetLogin(const QString& login)
{
    auto s = d->Wanted();
    s.Login = login;
    d->Change(s);
}

QString TZMySqlDatabase::Password() const
{
    return d->Wanted().Password;
}

void TZMySqlDatabase::SetPassword(const QString& password)
{
    auto s = d->Wanted();
    s.Password = password;
    d->Change(s);
}

bool TZMySqlDatabase::LoginPrompt() const
{
    return d->LoginPrompt;
}

void TZMySqlDatabase::SetLoginPrompt(bool prompt)
{
    d->LoginPrompt = prompt;
}

void TZMySqlDatabase::Connect()
{
    d->Connect();
}

void TZMySqlDatabase::Disconnect()
{
    d->Disconnect();
}

bool TZMySqlDatabase::Connected() const
{
    return d->Connected();
}

void TZMySqlDatabase::SetConnected(bool connected)
{
    // Only routes the property to Connect or Disconnect, so their errors reach the caller
    // unchanged.
    connected ? Connect() : Disconnect();
}

QString TZMySqlDatabase::ServerVersion() const
{
    return d->ServerVersion();
}

void TZMySqlDatabase::KillQuery()
{
    d->KillQuery();
}

unsigned long TZMySqlDatabase::ConnectionId() const
{
    // The session id the server gives is the connection's thread id.
    return d->ThreadId();
}

void TZMySqlDatabase::SetSessionSetUp(const QStringList& statements)
{
    d->SetSessionSetUp(statements);
}

// ---------------------------------------------------------------------------------------------
// TZMySqlTransact

TZMySqlTransact::TZMySqlTransact(QObject* owner) : QObject(owner) {}

TZMySqlTransact::~TZMySqlTransact() = default;

TZMySqlDatabase* TZMySqlTransact::Database() const
{
    return FDatabase;
}

void TZMySqlTransact::SetDatabase(TZMySqlDatabase* database)
{
    // Assigning a database sets its session's autocommit to this component's value at once; a null
    // database only clears the link.
    FDatabase = database;
    if (database)
        database->Impl().SetAutoCommit(FAutoCommit);
}

bool TZMySqlTransact::AutoCommit() const
{
    return FAutoCommit;
}

void TZMySqlTransact::SetAutoCommit(bool autoCommit)
{
    FAutoCommit = autoCommit;
    // Without a database the value is only kept, and SetDatabase passes it on later.
    if (FDatabase)
        FDatabase->Impl().SetAutoCommit(autoCommit);
}

bool TZMySqlTransact::TransactSafe() const
{
    return FTransactSafe;
}

void TZMySqlTransact::SetTransactSafe(bool safe)
{
    // Only stored; nothing in this file reads it.
    FTransactSafe = safe;
}

TZMySqlDatabase& TZMySqlTransact::CheckDatabase() const
{
    // The component's objectName() prefixes the message; an unnamed one gives ": Database not
    // assigned".
    if (!FDatabase)
        throw EDatabaseError(QStringLiteral("%1: Database not assigned").arg(objectName()));
    return *FDatabase;
}

void TZMySqlTransact::StartTransaction()
{
    TBusyCursor busy(FShowBusyCursor);
    // The false asks Run for no result set, where DoOpen passes true and expects rows.
    CheckDatabase().Impl().Run(QByteArrayLiteral("START TRANSACTION"), false);
}

void TZMySqlTransact::Commit()
{
    TBusyCursor busy(FShowBusyCursor);
    CheckDatabase().Impl().Run(QByteArrayLiteral("COMMIT"), false);
}

void TZMySqlTransact::Rollback()
{
    TBusyCursor busy(FShowBusyCursor);
    CheckDatabase().Impl().Run(QByteArrayLiteral("ROLLBACK"), false);
}

// ---------------------------------------------------------------------------------------------
// TZMySqlQuery

// The base table a live result writes back to, and the key that finds its rows.
struct TZMySqlQuery::LiveTable {
    // Db and Table name the base table (its original name, not the alias the query gave it).
    QString Db, Table;
    // Indexed by result column; Key holds indexes into this vector, in the key's own column order.
    std::vector<QString> Columns; // base column of each result column
    std::vector<int> Key;         // result columns of the key

    // `db`.`table` as the session reads it now: a script may have changed its character set.
    QByteArray Name(const mysqlimpl::Connection& c) const { return c.Ident(Db) + '.' + c.Ident(Table); }
};

TZMySqlQuery::TZMySqlQuery(QObject* owner) : TDataSet(owner) {}

TZMySqlQuery::~TZMySqlQuery() = default;

TZMySqlDatabase* TZMySqlQuery::Database() const
{
    return FDatabase;
}

void TZMySqlQuery::SetDatabase(TZMySqlDatabase* database)
{
    FDatabase = database;
}

TZMySqlTransact* TZMySqlQuery::Transaction() const
{
    return FTransaction;
}

void TZMySqlQuery::SetTransaction(TZMySqlTransact* transaction)
{
    FTransaction = transaction;
    // A transaction supplies its database only when none was set, so an explicitly assigned
    // database wins.
    if (transaction && !FDatabase)
        FDatabase = transaction->Database();
}

QString TZMySqlQuery::SQLText() const
{
    return FSQL.join(QStringLiteral("\r\n"));
}

TZMySqlDatabase& TZMySqlQuery::CheckDatabase() const
{
    if (!FDatabase)
        throw EDatabaseError(QStringLiteral("%1: Database not assigned").arg(Name()));
    return *FDatabase;
}

bool TZMySqlQuery::CanModify() const
{
    return FRequestLive && FLive && Active();
}

int TZMySqlQuery::ExecSQL()
{
    TBusyCursor busy(FShowBusyCursor);
    auto& c = CheckDatabase().Impl();
    const mysqlimpl::RunResult r = c.Run(c.Encode(SQLText()), false);
    // The server's count is narrowed to int here and in ExecSQL.
    FRowsAffected = static_cast<int>(r.RowsAffected);
    FLastInsertId = r.LastInsertId;
    return FRowsAffected;
}

namespace {

// Finds the key that locates a row of a single-table result: the primary key, else a unique
// key without nullable columns, as long as all its columns are in the result. A unique key lets
// NULL stand in many rows, so with a nullable column it locates none of them surely.
std::vector<int> FindKey(mysqlimpl::Connection& c, const QByteArray& table, const std::vector<QString>& columns)
{
    // The table arrives already quoted by LiveTable::Name.
    const mysqlimpl::RunResult keys = c.Run("SHOW KEYS FROM " + table, true);
    if (!keys.Rows)
        return {};
    const TRecordStore& k = *keys.Rows;
    const int nonUnique = k.ColumnIndex(QStringLiteral("Non_unique"));
    const int keyName = k.ColumnIndex(QStringLiteral("Key_name"));
    const int columnName = k.ColumnIndex(QStringLiteral("Column_name"));
    const int nullable = k.ColumnIndex(QStringLiteral("Null"));
    // The Null column may be missing; then no key counts as having nullable columns.
    if (nonUnique < 0 || keyName < 0 || columnName < 0)
        return {};

    struct Candidate {
        QString Name;
        std::vector<int> Columns;
        bool Complete = true;
        bool HasNullable = false;
    };
    std::vector<Candidate> candidates;
    for (qsizetype r = 0; r < k.RowCount(); ++r) {
        // Rows of non-unique indexes are skipped, so only unique keys become candidates.
        if (k.Int64At(r, nonUnique) != 0)
            continue;
        const QString name = k.TextAt(r, keyName);
        // This relies on a key's columns being listed in adjacent rows: a new candidate starts
        // wherever Key_name changes.
        if (candidates.empty() || candidates.back().Name != name)
            candidates.push_back({name, {}, true, false});
        Candidate& cand = candidates.back();
        const QString col = k.TextAt(r, columnName);
        int found = -1;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (columns[i].compare(col, Qt::CaseInsensitive) == 0) {
                found = static_cast<int>(i);
                break;
            }
        // A key with a column the result lacks cannot locate a row: for a key (a, b) with only a
        // selected, Complete turns false.
        if (found < 0)
            cand.Complete = false;
        else
            cand.Columns.push_back(found);
        if (nullable >= 0 && k.TextAt(r, nullable) == QLatin1String("YES"))
            cand.HasNullable = true;
    }
    const Candidate* best = nullptr;
    // PRIMARY ranks 0, every other key 1; the strict < keeps the first complete unique key listed
    // unless PRIMARY comes later, which then replaces it.
    auto rank = [](const Candidate& c) { return c.Name == QLatin1String("PRIMARY") ? 0 : 1; };
    for (const Candidate& cand : candidates)
        if (cand.Complete && !cand.Columns.empty() && !cand.HasNullable && (!best || rank(cand) < rank(*best)))
            best = &cand;
    return best ? best->Columns : std::vector<int>();
}

} // namespace

TRecordStorePtr TZMySqlQuery::DoOpen()
{
    TBusyCursor busy(FShowBusyCursor);
    // Cleared before the statement runs, so a failed open leaves nothing from the previous result.
    FLive.reset();
    FReadOnlyReason.clear();
    auto& c = CheckDatabase().Impl();
    mysqlimpl::RunResult r = c.Run(c.Encode(SQLText()), true);
    FRowsAffected = static_cast<int>(r.RowsAffected);
    FLastInsertId = r.LastInsertId;
    // The statement has already run, and RowsAffected and LastInsertId were updated before this is
    // raised.
    if (!r.Rows)
        throw ENoResultSet(QStringLiteral("%1: Query does not return a result set").arg(Name()));

    if (FRequestLive) {
        // Live only when every column comes from the same base table under the same alias: a
        // table read twice (a self-join) is two readings, and the key of the one does not
        // locate the row the other's columns came from.
        const mysqlimpl::ColumnSource* table = nullptr;
        bool computed = false;
        bool several = false;
        for (const auto& s : r.Sources) {
            // A column without an original table, database or name (an expression such as
            // COUNT(*)) counts as computed.
            if (s.OrgTable.isEmpty() || s.Db.isEmpty() || s.OrgName.isEmpty())
                computed = true;
            else if (!table)
                table = &s;
            else if (s.Db != table->Db || s.Table != table->Table || s.OrgTable != table->OrgTable)
                several = true;
        }
        // The first reason that applies is kept, in this order: no table at all, then several,
        // then computed.
        if (!table)
            FReadOnlyReason = QStringLiteral("not from a table");
        else if (several)
            FReadOnlyReason = QStringLiteral("several tables");
        else if (computed)
            FReadOnlyReason = QStringLiteral("computed columns");
        else {
            auto live = std::make_unique<LiveTable>();
            live->Db = table->Db;
            live->Table = table->OrgTable;
            for (const auto& s : r.Sources)
                live->Columns.push_back(s.OrgName);
            try {
                // SHOW KEYS runs on the same session, right after the result was fetched.
                live->Key = FindKey(c, live->Name(c), live->Columns);
            } catch (const EConnectionLost&) {
                throw; // the session it ran in is gone: the caller must hear it
            } catch (const EDatabaseError&) {
                // A view or a table we may not inspect: the rows stay read-only.
                live->Key.clear();
            }
            if (!live->Key.empty())
                FLive = std::move(live);
            else
                FReadOnlyReason = QStringLiteral("no key");
        }
    }
    // The rows are returned whether or not the result became live.
    return r.Rows;
}

void TZMySqlQuery::DoClose()
{
    FLive.reset();
    FReadOnlyReason.clear();
}

namespace {

// A value as an SQL literal for a column: numbers bare, bytes as hexadecimal, the rest as
// escaped text in the session's character set.
QByteArray Literal(mysqlimpl::Connection& c, const TRecordStore::Column& col, const QVariant& v)
{
    // Both a null and an invalid QVariant go out as NULL.
    if (v.isNull() || !v.isValid())
        return QByteArrayLiteral("NULL");
    const int type = v.typeId();
    if (col.Kind == TRecordStore::Storage::Bytes) {
        // For a binary column a string is sent as its UTF-8 bytes in hexadecimal, e.g. "ab" as
        // X'6162'.
        const QByteArray b = type == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        return "X'" + b.toHex() + '\'';
    }
    // A BIT column stores a quoted text as its characters' bytes: its number goes bare.
    if (col.TypeName.compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0 && type != QMetaType::Bool) {
        const QByteArray digits = v.toString().trimmed().toLatin1();
        // Only plain digits go bare: "5" becomes 5, while "b'101'" falls through to the quoted
        // text path.
        if (!digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
            return digits;
    }
    switch (type) {
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    // Integer types convert to their decimal text.
    case QMetaType::UShort: return v.toByteArray();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = v.toDouble();
        // Seventeen significant digits give back the same double on reading; NaN and infinities
        // break out to the quoted text at the end.
        if (std::isfinite(x))
            return QByteArray::number(x, 'g', 17);
        break;
    }
    case QMetaType::QDateTime:
        // Date and time values go as quoted text, times to the millisecond.
        return c.Escape(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8());
    case QMetaType::QDate: return c.Escape(v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
    case QMetaType::QTime: return c.Escape(v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8());
    case QMetaType::QByteArray: return c.Escape(v.toByteArray());
    default: break;
    }
    // Anything else is sent as text in the session's character set, escaped and quoted by the
    // connection.
    return c.Escape(c.Encode(v.toString()));
}

// "Rows matched: 1  Changed: 0  Warnings: 0": an UPDATE that writes the values a row already
// holds changes nothing, yet the row was found.
qint64 RowsMatched(const QByteArray& info)
{
    const QByteArray tag = QByteArrayLiteral("Rows matched:");
    const qsizetype at = info.indexOf(tag);
    if (at < 0)
        return -1;
    qsizetype i = at + tag.size();
    while (i < info.size() && info[i] == ' ')
        ++i;
    qsizetype j = i;
    while (j < info.size() && info[j] >= '0' && info[j] <= '9')
        ++j;
    // The count follows the tag after any spaces: "Rows matched: 1  Changed: 0" gives 1; without
    // the tag it gives -1, with no digits after it 0.
    return info.mid(i, j - i).toLongLong();
}

} // namespace

void TZMySqlQuery::ApplyUpdate(TUpdateKind kind, qsizetype row, std::vector<QVariant>& values)
{
    TBusyCursor busy(FShowBusyCursor);
    if (!CanModify()) {
        // The base class handles the read-only case; the return is reached only if it does not
        // raise.
        TDataSet::ApplyUpdate(kind, row, values); // raises: read-only
        return;
    }
    auto& c = CheckDatabase().Impl();
    const TRecordStore& store = *Store();
    const LiveTable& live = *FLive;
    const int count = store.ColumnCount();
    auto value = [&](int col) {
        // A values vector shorter than the row gives NULL for the columns it lacks.
        return static_cast<std::size_t>(col) < values.size() ? values[static_cast<std::size_t>(col)] : QVariant();
    };
    // The WHERE clause takes its values from a given source: the stored old values to find the row
    // being changed or deleted, the new values to read it back.
    auto where = [&](auto valueOf) {
        QByteArray w = " WHERE ";
        for (std::size_t i = 0; i < live.Key.size(); ++i) {
            const int col = live.Key[i];
            if (i)
                w += " AND ";
            // NULL-safe, though no key column may hold NULL.
            w += c.Ident(live.Columns[static_cast<std::size_t>(col)]) + "<=>" +
                 Literal(c, store.ColumnAt(col), valueOf(col));
        }
        return w;
    };
    auto oldValue = [&](int col) { return store.VariantAt(row, col); };
    auto notFound = [] { throw EDatabaseError(QStringLiteral("Row cannot be located for updating")); };

    QByteArray sql;
    switch (kind) {
    case TUpdateKind::Modify: {
        QByteArray set;
        for (int col = 0; col < count; ++col) {
            const TRecordStore::Column& column = store.ColumnAt(col);
            const QByteArray now = Literal(c, column, value(col));
            // Comparing the literals rather than the variants means an int 1 and a double 1.0,
            // both written 1, count as unchanged and are left out of SET.
            if (now == Literal(c, column, oldValue(col)))
                continue;
            if (!set.isEmpty())
                set += ", ";
            set += c.Ident(live.Columns[static_cast<std::size_t>(col)]) + '=' + now;
        }
        if (set.isEmpty())
            return; // nothing to write
        // The row is found by its old key values, so an edit of the key itself still locates it;
        // LIMIT 1 keeps the write to one row.
        sql = "UPDATE " + live.Name(c) + " SET " + set + where(oldValue) + " LIMIT 1";
        const mysqlimpl::RunResult r = c.Run(sql, false);
        // An UPDATE writing the values a row already holds affects 0 rows, so the matched count
        // from the server's info text decides then.
        if (r.RowsAffected != 1 && RowsMatched(r.Info) != 1)
            notFound();
        break;
    }
    case TUpdateKind::Insert: {
        QByteArray names, list;
        for (int col = 0; col < count; ++col) {
            const QVariant v = value(col);
            // Columns left empty take the table's default (an auto-increment key among them).
            if (v.isNull() || !v.isValid())
                continue;
            if (!names.isEmpty()) {
                names += ", ";
                list += ", ";
            }
            names += c.Ident(live.Columns[static_cast<std::size_t>(col)]);
            list += Literal(c, store.ColumnAt(col), v);
        }
        sql = "INSERT INTO " + live.Name(c) + " (" + names + ") VALUES (" + list + ")";
        const mysqlimpl::RunResult r = c.Run(sql, false);
        if (r.RowsAffected != 1)
            notFound();
        FLastInsertId = r.LastInsertId;
        for (int col = 0; col < count; ++col)
            if (store.ColumnAt(col).AutoIncrement && value(col).isNull() && r.LastInsertId != 0) {
                if (values.size() <= static_cast<std::size_t>(col))
                    values.resize(static_cast<std::size_t>(col) + 1);
                values[static_cast<std::size_t>(col)] = QVariant(static_cast<qlonglong>(r.LastInsertId));
            }
        break;
    }
    case TUpdateKind::Delete: {
        sql = "DELETE FROM " + live.Name(c) + where(oldValue) + " LIMIT 1";
        const mysqlimpl::RunResult r = c.Run(sql, false);
        if (r.RowsAffected != 1)
            notFound();
        // A deleted row has nothing to read back.
        return;
    }
    }

    // Read the row back, so the store shows what the server made of the values (defaults,
    // rounding, truncation). The write stands even when this fails.
    try {
        QByteArray list;
        for (int col = 0; col < count; ++col) {
            if (col)
                list += ", ";
            list += c.Ident(live.Columns[static_cast<std::size_t>(col)]);
        }
        bool keyKnown = true;
        // A key column still NULL (one left to a default that is not auto-increment) cannot locate
        // the row, so the store keeps the values as sent.
        for (int col : live.Key)
            keyKnown = keyKnown && !value(col).isNull();
        if (!keyKnown)
            return;
        // Here the new values locate the row, so after a key edit it is found under its new key.
        const mysqlimpl::RunResult r =
            c.Run("SELECT " + list + " FROM " + live.Name(c) + where(value) + " LIMIT 1", true);
        // Anything but exactly one row of the same width leaves the values as they were written.
        if (!r.Rows || r.Rows->RowCount() != 1 || r.Rows->ColumnCount() != count)
            return;
        values.resize(static_cast<std::size_t>(count));
        for (int col = 0; col < count; ++col)
            values[static_cast<std::size_t>(col)] = r.Rows->VariantAt(0, col);
    } catch (const EDatabaseError&) {
    }
}
