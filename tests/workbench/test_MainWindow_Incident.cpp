// The "Submit Incident" page on the real window: its controls, the program information gathered
// when it opens, the statistics and log-tail blocks, the local copy, and the post of the report to
// a loopback server of the test's own: an answer, error statuses, silence, the window closed
// meanwhile, and the refusals that send nothing.
#include "workbench/MainWindow.h"

#include "core/connect/ConnectDialog.h"
#include "core/connect/StoredLogins.h"
#include "core/util/Clock.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/SystemVersion.h"
#include "platform/data/DB.h"
#include "platform/ui/StringGrid.h"
#include "tests/workbench/WorkbenchTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// The call runs once, while this file's statics are initialized and so before any of its tests;
// the flag is kept only so that the call is made.
const bool registered = UseWorkbenchTestApplication();

// Converts from UTF-8, so literals with other scripts, such as "pä:ss w0rd" or "€ 😀", keep their
// characters.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The lines of a pane: a final line break starts no line of its own.
QStringList PaneLines(const QString& text)
{
    // "a\nb\n" splits into "a", "b" and "", and the empty last piece is dropped, giving two lines;
    // "a\n\n" keeps its one blank line as "a", ""; an empty text gives no lines at all.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Every line, the last one included, ends in CR LF, so {"a", "b"} becomes "a\r\nb\r\n"; saved
// files and decoded reports are compared against this form.
QString CrLfText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// A clock that moves only when the test says so.
class ScriptedClock {
public:
    // FNow is declared before FOld, so it is set before the installed function can read it;
    // SetClock hands back the previous function, and the destructor puts that back, so the
    // scripted time lasts only as long as this object.
    explicit ScriptedClock(QDateTime now) : FNow(std::move(now)), FOld(SetClock([this] { return FNow; })) {}
    ~ScriptedClock() { SetClock(std::move(FOld)); }
    // Time moves only here: Advance(61000) from 14:07:09 gives 14:08:10.
    void Advance(qint64 ms) { FNow = FNow.addMSecs(ms); }

private:
    QDateTime FNow;
    TClockFunction FOld;
};

// One request as the loopback server read it; header names in lower case.
struct TReceived {
    // Body holds exactly the Content-Length bytes that follow the blank line ending the header
    // block.
    QByteArray Method, Path, Body;
    std::map<QByteArray, QByteArray> Headers;
};

// An HTTP server on 127.0.0.1, plain or over TLS, that answers each request with the status set
// (and closes), or never answers.
class LoopbackHttp {
public:
    // Answer sends Status and Reason and then closes; Silent records the request but never writes,
    // leaving the connection open until the client gives up.
    enum TMode { Answer, Silent };

    LoopbackHttp() : FServer(std::make_unique<QTcpServer>()) {}
    // The server does not ask the client for a certificate; Url then uses the https scheme.
    LoopbackHttp(const QSslCertificate& certificate, const QSslKey& key)
    {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate);
        config.setPrivateKey(key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        FScheme = QStringLiteral("https");
        FServer = std::move(server);
    }

    bool Listen()
    {
        // FContext is the context object, so these handlers are disconnected when the LoopbackHttp
        // goes; the loop takes every connection that is waiting, not only the first.
        QObject::connect(FServer.get(), &QTcpServer::pendingConnectionAvailable, &FContext, [this] {
            while (QTcpSocket* socket = FServer->nextPendingConnection())
                Serve(socket);
        });
        // Port 0 lets the system pick a free port; Url reads it back through serverPort, so Listen
        // has to come first.
        return FServer->listen(QHostAddress::LocalHost, 0);
    }
    QString Url(const char* path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(FScheme).arg(FServer->serverPort()).arg(S(path));
    }

    TMode Mode = Answer;
    int Status = 200;
    QByteArray Reason = "OK";
    std::vector<TReceived> Requests;
    // Connections counts accepted sockets and Closed counts the disconnects seen, which shows
    // whether a client dropped a connection it abandoned.
    int Connections = 0, Closed = 0;

private:
    void Serve(QTcpSocket* socket)
    {
        ++Connections;
        // A request can arrive in several reads, so its bytes gather in a buffer shared by this
        // socket's handlers; the shared pointer keeps the buffer alive for as long as the handler
        // that holds it.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, &FContext, [this, socket] {
            ++Closed;
            // The socket is deleted later, because deleting it inside its own signal would destroy
            // the sender while that signal is still being delivered.
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, &FContext, [this, socket, buffer] {
            *buffer += socket->readAll();
            // The header block ends at the first blank line; until that has arrived, nothing is
            // parsed and the handler waits for more data.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            TReceived r;
            // The split is on '\n' alone; trimming removes the '\r' that is left at the end of
            // each line.
            const QList<QByteArray> head = buffer->left(end).split('\n');
            // "POST /in HTTP/1.1" gives Method "POST" and Path "/in"; value() yields an empty
            // array when a part is missing.
            const QList<QByteArray> requestLine = head[0].trimmed().split(' ');
            r.Method = requestLine.value(0);
            r.Path = requestLine.value(1);
            for (qsizetype i = 1; i < head.size(); ++i) {
                const qsizetype colon = head[i].indexOf(':');
                // A line with no colon, or with one at its start, is skipped; names are lowered so
                // lookups such as "content-length" match whatever case the client sent.
                if (colon > 0)
                    r.Headers[head[i].left(colon).trimmed().toLower()] = head[i].mid(colon + 1).trimmed();
            }
            // A missing header reads as empty, which gives 0, so a request without a body is
            // complete at the end of its header block.
            const qsizetype length = r.Headers[QByteArrayLiteral("content-length")].toLongLong();
            // end + 4 steps over the CR LF CR LF; until the whole body is there, the handler waits
            // for more.
            if (buffer->size() < end + 4 + length)
                return;
            r.Body = buffer->mid(end + 4, length);
            Requests.push_back(r);
            // The buffer is emptied so that a further request on the same connection would be
            // parsed from its own start.
            buffer->clear();
            if (Mode == Silent)
                return;
            const QByteArray body = "<html>thanks</html>";
            socket->write("HTTP/1.1 " + QByteArray::number(Status) + ' ' + Reason +
                          "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // disconnectFromHost first writes what is pending and then closes, so the client
            // receives the whole answer; together with "Connection: close" this makes each
            // connection serve one request.
            socket->disconnectFromHost();
        });
    }

    std::unique_ptr<QTcpServer> FServer;
    QString FScheme = QStringLiteral("http");
    // Members are destroyed in reverse order, so FContext goes first and cuts the handlers off
    // before the server and the Requests they write to are gone.
    QObject FContext;
};

// A throwaway certificate for 127.0.0.1 that the client trusts while this lives.
class TrustedCertificate {
public:
    TrustedCertificate()
    {
        // Any problem is kept in Problem rather than failing, so a test can skip itself on a
        // machine without TLS support or without openssl.
        if (!QSslSocket::supportsSsl()) {
            Problem = QStringLiteral("no TLS back end");
            return;
        }
        const QString cert = QDir(FDir.path()).filePath(QStringLiteral("cert.pem"));
        const QString key = QDir(FDir.path()).filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // Waits up to 60 seconds; a timeout or a nonzero exit code records openssl's error output.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            Problem = QStringLiteral("openssl could not make a certificate: ") +
                      QString::fromLocal8Bit(openssl.readAllStandardError());
            return;
        }
        Certificate = QSslCertificate(ReadFileBytes(cert), QSsl::Pem);
        Key = QSslKey(ReadFileBytes(key), QSsl::Ec, QSsl::Pem);
        if (Certificate.isNull() || Key.isNull()) {
            Problem = QStringLiteral("the certificate does not read");
            return;
        }
        // The certificate is added as a CA to the process-wide default configuration, which
        // sockets created afterwards start from; FSet makes the destructor restore the old default
        // only when it was replaced.
        FOld = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = FOld;
        trusting.addCaCertificate(Certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        FSet = true;
    }
    ~TrustedCertificate()
    {
        if (FSet)
            QSslConfiguration::setDefaultConfiguration(FOld);
    }

    QString Problem;
    QSslCertificate Certificate;
    QSslKey Key;

private:
    // The key and certificate files live in a temporary directory that is removed along with this
    // object.
    QTemporaryDir FDir;
    QSslConfiguration FOld;
    bool FSet = false;
};

// The report as a decoder of its own reads the body: "+" is a blank, "%hh" a byte.
QString DecodedReport(const QByteArray& body)
{
    // Everything after the first '=' is the value, so the field name "tavlo_inc" is dropped; '+'
    // is replaced before percent-decoding, so "a+b%2B" decodes to "a b+" and an encoded plus stays
    // a plus.
    QByteArray value = body.mid(body.indexOf('=') + 1);
    value.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

class IncidentPage : public WorkbenchWindowTest {
protected:
    void OpenPage()
    {
        // Going to the Query tab first makes the selection of the Incident tab a change of page
        // every time, even when it is already the current one.
        FForm->PageControl1->setCurrentWidget(FForm->QueryTab);
        FForm->PageControl1->setCurrentWidget(FForm->IncidentTab);
    }
    QStringList InformationLines() const { return PaneLines(FForm->reIncident->toPlainText()); }

    // A failed ASSERT here returns from this helper only; the test is marked failed but carries
    // on.
    static void WriteIncident(const QString& name, const QString& value)
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(IncidentKey(), true));
        reg.WriteString(name, value);
    }
    // The password is stored through EncryptPassword, the same way the window reads it back.
    static void Configure(const QString& url, const QString& user = {}, const QString& password = {})
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(IncidentKey(), true));
        reg.WriteString(QStringLiteral("IncidentURL"), url);
        reg.WriteString(QStringLiteral("IncidentUser"), user);
        reg.WriteString(QStringLiteral("IncidentPassword"), EncryptPassword(password));
    }
    // True once "LastEmailAddr" exists; the failure and refusal tests use it to show that an
    // unsent report remembers no address.
    static bool EmailSaved()
    {
        TRegistry reg;
        return reg.OpenKeyReadOnly(IncidentKey()) && reg.ValueExists(QStringLiteral("LastEmailAddr"));
    }
    void FillForm(const QString& email, const QString& description)
    {
        FForm->UserEmailAddr->setText(email);
        // Severity and priority are fixed at High and Low, the values ExpectedReport writes.
        FForm->ComboBox1->setCurrentText(S("High"));
        FForm->ComboBox2->setCurrentText(S("Low"));
        FForm->reMessage->setPlainText(description);
    }
    // Presses Send and waits for the request's end; false when it never ended.
    bool SendAndWait()
    {
        FForm->btnSendIncident->click();
        // Returns as soon as sending has ended, or false when WaitFor gives up first.
        return WaitFor([this] { return !FForm->IncidentSending(); });
    }
    // The report the page builds from what it shows, as the server should receive it.
    QStringList ExpectedReport(const QStringList& description, bool stats, bool log) const
    {
        // Order: address, severity, priority, a blank line, the description lines, a blank line, a
        // dash line and the information pane; the statistics and log blocks are added by the
        // window's own functions, and other tests check their content.
        QStringList r = {FForm->UserEmailAddr->text(), S("Severity=High"), S("Priority=Low"), QString()};
        r << description << QString() << S("----------------------") << InformationLines();
        if (stats)
            FForm->AddStatisticsReport(r);
        if (log)
            FForm->AddLogTail(r);
        return r;
    }
    QStringList MessageTexts() const { return FDialogs->Texts(); }

    TempEnvironment FEnv;
};

TEST_F(IncidentPage, ControlsCarryTheirNamesAndCaptions)
{
    QWidget* page = FForm->IncidentTab;
    const struct {
        const char* Name;
        const char* Caption;
    } buttons[] = {
        {"cbxIncludeStats", "Include Statistics"},
        {"cbxIncludeLog", "Include Log  (Last 200 lines)"},
        {"cbxCopyDebugLocal", "Save Copy as a Local Text File"},
        {"btnSendIncident", "Send Info "},
        {"SaveDebugInfoBtn", "Save to File"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.Name);
        // Controls are looked up by object name, so renaming one makes the lookup fail even when
        // its caption is right.
        auto* button = page->findChild<QAbstractButton*>(S(b.Name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), S(b.Caption));
    }
    EXPECT_TRUE(FForm->cbxIncludeStats->isChecked());
    EXPECT_FALSE(FForm->cbxIncludeLog->isChecked());
    EXPECT_FALSE(FForm->cbxCopyDebugLocal->isChecked());

    // Both combo boxes have to hold these five levels in exactly this order.
    const QStringList levels = {S("Lowest"), S("Low"), S("Medium"), S("High"), S("Highest")};
    const struct {
        const char* Name;
        const char* Label;
    } fields[] = {{"UserEmailAddr", "From:"}, {"ComboBox1", "Severity:"}, {"ComboBox2", "Priority:"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.Name);
        auto* control = page->findChild<QWidget*>(S(f.Name));
        ASSERT_NE(control, nullptr);
        QString label;
        // The field's label is the QLabel whose buddy it is; if several match, the last one wins.
        for (auto* l : page->findChildren<QLabel*>())
            if (l->buddy() == control)
                label = l->text();
        EXPECT_EQ(label, S(f.Label));
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            EXPECT_EQ(items, levels);
        }
    }
    EXPECT_EQ(page->findChild<QPlainTextEdit*>(S("reMessage"))->toPlainText(), S("[Enter Incident Info]"));
    auto* info = page->findChild<QTextEdit*>(S("reIncident"));
    ASSERT_NE(info, nullptr);
    // The information pane is read-only and takes plain text only.
    EXPECT_TRUE(info->isReadOnly());
    EXPECT_FALSE(info->acceptRichText());
}

TEST_F(IncidentPage, ProgramInformationIsGatheredAfreshEachTimeThePageOpens)
{
    // The clock is scripted before the page first opens, so the header line shows exactly this
    // time.
    ScriptedClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    {
        TRegistry reg;
        // These two settings set the date and time formats, which give "2024-03-05 14:07:09".
        ASSERT_TRUE(reg.OpenKey(S("\\Control Panel\\International"), true));
        reg.WriteString(S("sShortDate"), S("yyyy-MM-dd"));
        reg.WriteString(S("sTimeFormat"), S("HH:mm:ss"));
    }
    // The remembered address and IncludeStats "0" have to replace whatever the user typed or
    // ticked before the page opened.
    WriteIncident(S("LastEmailAddr"), S("someone@example.org"));
    WriteIncident(S("IncludeStats"), S("0"));
    const QString ieKey = S("\\SOFTWARE\\Microsoft\\Internet Explorer");
    const struct {
        const char* Label;
        std::function<void(TRegistry&)> Set;
        const char* Browser;
    } cases[] = {
        {"no key", [](TRegistry&) {}, "Internet Explorer: Not found or not installed."},
        {"key with a version",
         [&](TRegistry& reg) {
             ASSERT_TRUE(reg.OpenKey(ieKey, true));
             reg.WriteString(S("Version"), S("6.0.2800.1106"));
         },
         "Internet Explorer: 6.0.2800.1106"},
        {"key without a version",
         [&](TRegistry& reg) {
             ASSERT_TRUE(reg.OpenKey(ieKey, true));
             reg.DeleteValue(S("Version"));
         },
         "Internet Explorer: < 4.x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        {
            // The key is opened under HKEY_LOCAL_MACHINE; the inner scope closes it before the
            // page reads it.
            TRegistry hklm(HKEY_LOCAL_MACHINE);
            c.Set(hklm);
        }
        // Edits of the two remembered fields are replaced by what the settings hold.
        FForm->UserEmailAddr->setText(S("typed@example.org"));
        FForm->cbxIncludeStats->setChecked(true);
        OpenPage();
        EXPECT_EQ(FForm->UserEmailAddr->text(), S("someone@example.org"));
        EXPECT_FALSE(FForm->cbxIncludeStats->isChecked());
        const QStringList lines = InformationLines();
        // No Windows error code: the system has none to tell.
        ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString();
        EXPECT_EQ(lines[0], S("Tavlo Program Information -> 2024-03-05 14:07:09"));
        EXPECT_EQ(lines[1], S("Program Version ->" TAVLO_FILE_VERSION));
        EXPECT_EQ(lines[2], GetWindowsVersionText());
        EXPECT_EQ(lines[3], S(c.Browser));
        EXPECT_EQ(lines[4], QString());
    }
    // 61 seconds later the header reads 14:08:10, which shows the pane is rebuilt on every opening
    // rather than kept.
    clock.Advance(61000);
    OpenPage();
    EXPECT_EQ(InformationLines().value(0), S("Tavlo Program Information -> 2024-03-05 14:08:10"));
}

TEST_F(IncidentPage, AnOpenConnectionIsNamedWithItsServerVersion)
{
    // With a connection form present, its ConnectionName is shown as the connection's name.
    SQLConnectForm = new TSQLConnectForm;
    SQLConnectForm->ConnectionName = S("Sales Files");
    UseSQLiteFile(FForm, QDir(FEnv.WorkDir()).filePath(S("sales.db")));
    // The server version is read from status panel 4, where the open connection shows it.
    const QString version = FForm->StatusPanelText(4);
    EXPECT_FALSE(version.isEmpty());
    OpenPage();
    const QStringList lines = InformationLines();
    // Freed before the assertions, so a failing ASSERT cannot skip the cleanup.
    delete SQLConnectForm;
    SQLConnectForm = nullptr;
    // Ten lines: header, program version, a five-line connection block at indices 2 to 6, the
    // system version at 7, the browser line and a blank line.
    ASSERT_EQ(lines.size(), 10) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.mid(2, 5), (QStringList{S("Sales Files"), QString(), S("Server Version: ") + version,
                                            S("Connection Status: Connected."), QString()}));
    EXPECT_EQ(lines[7], GetWindowsVersionText());
}

TEST_F(IncidentPage, StatisticsBlockOfAFreshSessionAndAfterStatements)
{
    const QStringList fresh = {
        QString(),
        S("----------- Statistics -----------"),
        S("Session Time: 00:00:00:00"),
        S("Short Query: 00:00:00.00"),
        S("Long Query: 00:00:00.00"),
        S("Average Query: 00:00:00.00"),
        S("Query Count: 0"),
        S("Total Query Time: 00:00:00.00"),
        QString(),
        S("Cummulative Time: 00:00:00:00"),
        S("Short Query: 00:00:00.00"),
        S("Long Query: 00:00:00.00"),
        S("Average Query: 00:00:00.000"),
        S("Query Count: 0"),
        S("Total Query Time: 00:00:00.00"),
    };
    // The timer is stopped so the session time cannot tick by itself; later ticks come from
    // calling Timer1Timer directly.
    FForm->Timer1->stop();
    QStringList lines;
    FForm->AddStatisticsReport(lines);
    EXPECT_EQ(lines, fresh);

    // Earlier sessions: 1 day 1:01:01 and four statements of 10 ms to 1.5 s, 2.32 s in all.
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(StatsKey(), true));
        reg.WriteString(S("ElapsedTime"), S("90061"));
        reg.WriteString(S("TotalQueryCount"), S("4"));
        reg.WriteFloat(S("MinQueryTime"), 10);
        reg.WriteFloat(S("MaxQueryTime"), 1500);
        reg.WriteFloat(S("TotalQueryTime"), 2320);
    }
    // A new window is built so it starts from the statistics just stored.
    delete FForm;
    FForm = new TOveltForm({S("tavlo")});
    FForm->Timer1->stop();
    ScriptedClock clock(QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    UseSQLiteFile(FForm, QDir(FEnv.WorkDir()).filePath(S("stats.db")));
    // Each select takes the time set before it: the clock moves while its data set opens.
    qint64 next = 0;
    // Each data set event moves the clock by the time set for the current statement once and then
    // zeroes it, so the statement measures exactly that many milliseconds.
    auto advance = [&] {
        clock.Advance(next);
        next = 0;
    };
    QObject::connect(OveltDM1->DataSource1, &TDataSource::DataSetChanged, FForm, advance);
    QObject::connect(OveltDM1->DataSource1, &TDataSource::DataEvent, FForm, advance);
    // 40 and 1240 ms give a short query of 0.04, a long one of 1.24, a total of 1.28 and an
    // average of 0.64.
    for (qint64 ms : {40, 1240}) {
        next = ms;
        FForm->RunQuery(QStringLiteral("select %1").arg(ms));
    }
    // Three ticks make a session time of 3 s; cumulative 90061 + 3 = 90064 s shows as 01:01:01:04,
    // with a minimum of 10 ms, a maximum of 1500 ms, a count of 6 and a total of 3600 ms, giving
    // an average of 0.60.
    for (int i = 0; i < 3; ++i)
        FForm->Timer1Timer();
    lines.clear();
    FForm->AddStatisticsReport(lines);
    EXPECT_EQ(lines, (QStringList{
                         QString(),
                         S("----------- Statistics -----------"),
                         S("Session Time: 00:00:00:03"),
                         S("Short Query: 00:00:00.04"),
                         S("Long Query: 00:00:01.24"),
                         S("Average Query: 00:00:00.64"),
                         S("Query Count: 2"),
                         S("Total Query Time: 00:00:01.28"),
                         QString(),
                         S("Cummulative Time: 01:01:01:04"),
                         S("Short Query: 00:00:00.01"),
                         S("Long Query: 00:00:01.50"),
                         S("Average Query: 00:00:00.60"),
                         S("Query Count: 6"),
                         S("Total Query Time: 00:00:03.60"),
                     }));
    // A statement run while the log is off is counted but not timed: the average stays that of
    // the timed statements, as the statistics page shows it.
    FForm->cbxKeepSessionLog->setChecked(false);
    // A 5000 ms statement with the log off: the count rises to 3 while the average stays 1280 / 2
    // = 0.64, equal to column 1, row 6 of StatGrid.
    next = 5000;
    FForm->RunQuery(QStringLiteral("select 5000"));
    lines.clear();
    FForm->AddStatisticsReport(lines);
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[5], S("Average Query: 00:00:00.64"));
    EXPECT_EQ(lines[6], S("Query Count: 3"));
    EXPECT_EQ(S("Average Query: ") + FForm->StatGrid->Cells(1, 6), lines[5]);
}

TEST_F(IncidentPage, LogTailIsTheWholeLogBelow206LinesElseItsLast200)
{
    const struct {
        int PaneLines;
        int Sent;
        int FirstSent; // index of the first line sent in the pane
    } cases[] = {{205, 205, 0}, {206, 200, 6}, {1000, 200, 800}};
    int logged = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PaneLines);
        // The pane grows from case to case, and only the missing lines are logged, with numbering
        // that continues from the last case.
        for (qsizetype n = PaneLines(FForm->SessionRichEdit->toPlainText()).size(); n < c.PaneLines; ++n)
            FForm->LogMessage(QStringLiteral("line %1").arg(++logged), 0);
        const QStringList pane = PaneLines(FForm->SessionRichEdit->toPlainText());
        ASSERT_EQ(pane.size(), c.PaneLines);
        QStringList lines = {S("before")};
        FForm->AddLogTail(lines);
        // Three lines come before the tail: the existing "before", a blank line and the heading.
        ASSERT_EQ(lines.size(), 3 + c.Sent);
        EXPECT_EQ(lines.mid(0, 3), (QStringList{S("before"), QString(), S("----------- Log Tail -----------")}));
        EXPECT_EQ(lines.mid(3), pane.mid(c.FirstSent));
    }
}

TEST_F(IncidentPage, SaveToFileWritesTheInformationAndStatisticsWithCrLf)
{
    OpenPage();
    FForm->Timer1->stop();
    // Neither the log checkbox nor the description is part of what Save to File writes.
    FForm->cbxIncludeLog->setChecked(true); // not part of the saved information
    FForm->reMessage->setPlainText(S("not saved either"));
    const QString folder = QDir(FEnv.WorkDir()).filePath(S("reports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(S("incident.txt"));
    QStringList withStats = InformationLines();
    FForm->AddStatisticsReport(withStats);
    // The cases run in order: the first creates the file; the second finds it there, is refused,
    // and leaves the first file's content; the third overwrites it without statistics.
    const struct {
        const char* Label;
        bool Stats;
        std::deque<int> Answers; // to "File exists.  Overwrite?"
        QStringList Written;
    } cases[] = {
        {"new file with statistics", true, {}, withStats},
        {"overwrite refused", false, {mrNo}, withStats},
        {"overwrite allowed, no statistics", false, {mrYes}, InformationLines()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        FForm->cbxIncludeStats->setChecked(c.Stats);
        FDialogs->FileAnswers = {path};
        FDialogs->Answers = c.Answers;
        FDialogs->Messages.clear();
        FForm->SaveDebugInfoBtn->click();
        // One message, "File exists.  Overwrite?", is shown exactly when an answer is queued, that
        // is, only when the file is already there.
        EXPECT_EQ(FDialogs->Messages.size(), c.Answers.size());
        EXPECT_EQ(ReadFileBytes(path), CrLfText(c.Written).toUtf8());
    }
    // The dialog opens where the last file went; Cancel writes nothing.
    FDialogs->Questions.clear();
    FDialogs->FileAnswers.clear();
    QFile::remove(path);
    FForm->SaveDebugInfoBtn->click();
    ASSERT_EQ(FDialogs->Questions.size(), 1u);
    EXPECT_EQ(QDir(FDialogs->Questions[0].InitialDir), QDir(folder));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IncidentPage, SendPostsTheEncodedReportWithItsHeadersOverHttps)
{
    TrustedCertificate tls;
    // Skipped rather than failed where TLS or openssl is not available.
    if (!tls.Problem.isEmpty())
        GTEST_SKIP() << tls.Problem.toStdString();
    LoopbackHttp server(tls.Certificate, tls.Key);
    ASSERT_TRUE(server.Listen());
    // The password holds a colon, a blank and a non-ASCII letter; after base64 decoding, Basic
    // authentication still has to show it whole after the first colon.
    Configure(server.Url("/incident/submit"), S("support"), S("pä:ss w0rd"));
    // Three logged lines give the log tail some content.
    for (int i = 0; i < 3; ++i)
        FForm->LogMessage(QStringLiteral("logged %1").arg(i), 0);
    OpenPage();
    FForm->Timer1->stop();
    // Blanks, letters and digits, the form's own characters, a percent sign and other scripts.
    const QStringList description = {S("Disk full & 50% + more = trouble?"), S("Zweite Zeile: äö € 😀")};
    const QString copy = QDir(FEnv.WorkDir()).filePath(S("copy.txt"));
    const struct {
        const char* Label;
        bool Stats, Log, Copy;
    } cases[] = {
        {"information only", false, false, false},
        {"with statistics", true, false, false},
        {"with statistics and log, and a local copy", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // An address of one letter before "@" is enough.
        FillForm(S("x@"), description.join(u'\n'));
        FForm->cbxIncludeStats->setChecked(c.Stats);
        FForm->cbxIncludeLog->setChecked(c.Log);
        FForm->cbxCopyDebugLocal->setChecked(c.Copy);
        // The expected report is built from the page before the click, as the window builds it.
        const QStringList expected = ExpectedReport(description, c.Stats, c.Log);
        FDialogs->Messages.clear();
        // mrOk answers the Internet question; the file answer is the path used when a local copy
        // is asked for.
        FDialogs->Answers = {mrOk};
        FDialogs->FileAnswers = {copy};
        const size_t before = server.Requests.size();
        FForm->btnSendIncident->click();
        // The click returns while the request is still running, so the connecting status is
        // already showing.
        EXPECT_EQ(FForm->StatusPanelText(5), S("Connecting to server..."));
        ASSERT_TRUE(WaitFor([&] { return !FForm->IncidentSending(); }));
        ASSERT_EQ(server.Requests.size(), before + 1);
        const TReceived& r = server.Requests.back();
        EXPECT_EQ(r.Method, "POST");
        EXPECT_EQ(r.Path, "/incident/submit");
        EXPECT_EQ(r.Headers.at("user-agent"), "Tavlo Version " TAVLO_FILE_VERSION);
        EXPECT_EQ(r.Headers.at("content-type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.Headers.at("accept"), "text/html, */*");
        const QByteArray auth = r.Headers.at("authorization");
        ASSERT_TRUE(auth.startsWith("Basic "));
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(auth.mid(6))), S("support:pä:ss w0rd"));
        // One field; blanks as "+", letters and digits as they are, every other byte "%" and two
        // hexadecimal digits.
        ASSERT_TRUE(r.Body.startsWith("tavlo_inc="));
        // Only letters, digits, '+' and "%" with two hex digits may appear in the body.
        static const QRegularExpression shape(S("^tavlo_inc=([A-Za-z0-9+]|%[0-9A-Fa-f]{2})*$"));
        EXPECT_TRUE(shape.match(QString::fromLatin1(r.Body)).hasMatch());
        // The line break is sent as CR LF (%0D%0A), and '&', '%', '+', '=' and '?' are
        // percent-encoded, so none of them can split the single field.
        EXPECT_TRUE(r.Body.contains("Disk+full+%26+50%25+%2B+more+%3D+trouble%3F%0D%0A"));
        EXPECT_EQ(DecodedReport(r.Body), CrLfText(expected));

        EXPECT_EQ(FForm->StatusPanelText(5), S("Incident submitted. Thank you."));
        EXPECT_EQ(MessageTexts().last(), S("Incident submitted.  Thank you."));
        EXPECT_TRUE(FForm->btnSendIncident->isEnabled());
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKeyReadOnly(IncidentKey()));
        // Only after a successful send are the address and the IncludeStats choice stored.
        EXPECT_EQ(reg.ReadString(S("LastEmailAddr")), S("x@"));
        EXPECT_EQ(reg.ReadString(S("IncludeStats")), c.Stats ? S("1") : S("0"));
        if (c.Copy) {
            EXPECT_EQ(ReadFileBytes(copy), CrLfText(expected).toUtf8());
        }
    }
}

TEST_F(IncidentPage, AnErrorStatusIsAFailureThatKeepsTheSettings)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    // Plain http is fine for a server that takes no credentials.
    Configure(server.Url("/in"));
    OpenPage();
    const struct {
        int Status;
        const char* Reason;
        const char* Message;
    } cases[] = {
        {500, "Internal Server Error", "The incident server answered 500 Internal Server Error."},
        {404, "Not Found", "The incident server answered 404 Not Found."},
        // A redirect is not followed: the report would go where nobody configured.
        {302, "Found", "The incident server answered 302 Found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        server.Status = c.Status;
        server.Reason = c.Reason;
        FillForm(S("me@example.org"), S("it broke"));
        FDialogs->Messages.clear();
        FDialogs->Answers = {mrOk};
        const size_t before = server.Requests.size();
        ASSERT_TRUE(SendAndWait());
        EXPECT_EQ(server.Requests.size(), before + 1);
        // Without credentials no Authorization header is sent.
        EXPECT_EQ(server.Requests.back().Headers.count("authorization"), 0u);
        EXPECT_EQ(FForm->StatusPanelText(5), S(c.Message));
        // Two messages: the Internet question, then the error.
        ASSERT_EQ(FDialogs->Messages.size(), 2u);
        EXPECT_EQ(FDialogs->Messages[1].Text, S(c.Message));
        EXPECT_EQ(FDialogs->Messages[1].Type, mtError);
        EXPECT_FALSE(EmailSaved());
        EXPECT_TRUE(FForm->btnSendIncident->isEnabled());
    }
}

TEST_F(IncidentPage, AServerThatNeverAnswersEndsInTheFailurePathWithoutHoldingTheWindow)
{
    LoopbackHttp server;
    server.Mode = LoopbackHttp::Silent;
    ASSERT_TRUE(server.Listen());
    Configure(server.Url("/"));
    // A 500 ms limit shows in the message as "0.5 seconds".
    FForm->SetIncidentTimeout(500);
    OpenPage();
    FillForm(S("me@example.org"), S("slow"));
    FDialogs->Answers = {mrOk};
    FForm->btnSendIncident->click();
    // The click has returned while the request runs; a second Send is ignored, not queued.
    EXPECT_TRUE(FForm->IncidentSending());
    EXPECT_FALSE(FForm->btnSendIncident->isEnabled());
    // The button is disabled, so the handler is called directly; the message count stays 1,
    // showing that no second Internet question was asked.
    FForm->btnSendIncidentClick();
    EXPECT_EQ(FDialogs->Messages.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return !FForm->IncidentSending(); }));
    const QString message = S("The incident server did not answer within 0.5 seconds.");
    EXPECT_EQ(FForm->StatusPanelText(5), message);
    ASSERT_EQ(FDialogs->Messages.size(), 2u);
    EXPECT_EQ(FDialogs->Messages[1].Text, message);
    EXPECT_EQ(FDialogs->Messages[1].Type, mtError);
    // At most one connection and one request: the request may not even have arrived before the
    // time ran out.
    EXPECT_LE(server.Connections, 1);
    EXPECT_LE(server.Requests.size(), 1u);
    EXPECT_FALSE(EmailSaved());
    EXPECT_TRUE(FForm->btnSendIncident->isEnabled());
}

TEST_F(IncidentPage, WindowClosedWhileSendingEndsTheRequestQuietly)
{
    LoopbackHttp server;
    server.Mode = LoopbackHttp::Silent;
    ASSERT_TRUE(server.Listen());
    Configure(server.Url("/"));
    OpenPage();
    FillForm(S("me@example.org"), S("closing"));
    FDialogs->Answers = {mrOk};
    FForm->btnSendIncident->click();
    // Waits until the server holds the request, so the window is closed while the request is in
    // flight.
    ASSERT_TRUE(WaitFor([&] { return server.Requests.size() == 1; }));
    delete FForm;
    FForm = new TOveltForm({S("tavlo")});
    // The abandoned connection closes; nothing of the old window speaks up.
    ASSERT_TRUE(WaitFor([&] { return server.Closed == 1; }));
    EXPECT_EQ(FDialogs->Messages.size(), 1u);
}

TEST_F(IncidentPage, RefusalsSendNothing)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    const QString unencrypted = S("The incident cannot be sent: the incident server address is plain http, which "
                                  "would send the user name and password unencrypted.  Use an https address.");
    const QString notWeb = S("The incident cannot be sent: the incident server address is not an http or https "
                             "address.");
    const struct {
        const char* Label;
        QString URL, User, Password;
        QString Message;
    } cases[] = {
        {"nothing configured", QString(), S("support"), S("secret"),
         S("The incident cannot be sent: no incident server is configured (value \"IncidentURL\" of the settings "
           "section \"incident\").")},
        {"http with a user", server.Url("/"), S("support"), QString(), unencrypted},
        {"http with a password", server.Url("/"), QString(), S("secret"), unencrypted},
        {"http with credentials in the address", server.Url("/").replace(S("http://"), S("http://support:secret@")),
         QString(), QString(), unencrypted},
        {"not a web address", server.Url("/").replace(S("http://"), S("ftp://")), QString(), QString(), notWeb},
        {"no host", S("https:///incident"), QString(), QString(), notWeb},
    };
    OpenPage();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        Configure(c.URL, c.User, c.Password);
        FillForm(S("me@example.org"), S("refused"));
        FDialogs->Messages.clear();
        FDialogs->Answers = {mrOk};
        FForm->btnSendIncident->click();
        // Sending has already ended when the click returns: the refusal comes before any request
        // starts.
        EXPECT_FALSE(FForm->IncidentSending());
        // The error is the only message, so the address is checked before the Internet question is
        // asked.
        EXPECT_EQ(MessageTexts(), QStringList{c.Message});
        EXPECT_EQ(FDialogs->Messages[0].Type, mtError);
    }
    // Pending events are processed first, so a connection that had been made would show up in the
    // count.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.Connections, 0);
    EXPECT_FALSE(EmailSaved());
}

TEST_F(IncidentPage, FormChecksStopTheSendBeforeAnythingIsBuilt)
{
    LoopbackHttp server;
    ASSERT_TRUE(server.Listen());
    Configure(server.Url("/"));
    OpenPage();
    const QString question = S("Sending an incident requires a connection to the Internet.  Continue?");
    const struct {
        const char* Label;
        int Answer;
        const char* Email;
        const char* Description;
        QStringList Messages;
        QWidget* Focus;
        bool Sent;
    } cases[] = {
        {"cancelled", mrCancel, "me@example.org", "text", {question}, nullptr, false},
        {"no @",
         mrOk,
         "me.example.org",
         "text",
         {question, S("Please enter your E-Mail.")},
         FForm->UserEmailAddr,
         false},
        {"placeholder left",
         mrOk,
         "me@example.org",
         "  [Enter Incident Info]\n\n",
         {question, S("Please enter an incident description.")},
         FForm->reMessage,
         false},
        {"empty description",
         mrOk,
         "me@example.org",
         "",
         {question, S("Incident submitted.  Thank you.")},
         nullptr,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        FillForm(S(c.Email), S(c.Description));
        // Focus starts on the Send button, so any focus check shows that the page moved it.
        FForm->btnSendIncident->setFocus();
        FDialogs->Messages.clear();
        FDialogs->Answers = {c.Answer};
        const size_t before = server.Requests.size();
        ASSERT_TRUE(SendAndWait());
        EXPECT_EQ(MessageTexts(), c.Messages);
        // The first message is always the Internet question, with OK and Cancel buttons.
        EXPECT_EQ(FDialogs->Messages[0].Type, mtInformation);
        EXPECT_EQ(FDialogs->Messages[0].Buttons, TMsgDlgButtons(mbOK | mbCancel));
        if (c.Focus) {
            EXPECT_EQ(FForm->focusWidget(), c.Focus);
        }
        EXPECT_EQ(server.Requests.size(), before + (c.Sent ? 1 : 0));
    }
}

} // namespace
