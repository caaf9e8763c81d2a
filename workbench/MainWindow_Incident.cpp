// The main window's "Submit Incident" page: the program information gathered each time the page
// opens, the report built from it with the statistics and the tail of the session log, its
// local copy, and its post to the incident server configured in the settings store's "incident"
// section.
#include "core/connect/ConnectDialog.h"
#include "core/connect/StoredLogins.h"
#include "core/session/DataModule.h"
#include "core/util/AtomicFile.h"
#include "core/util/Clock.h"
#include "core/util/ElapsedTime.h"
#include "core/util/FileVersion.h"
#include "core/util/ScreenCursor.h"
#include "core/util/SettingsKey.h"
#include "core/util/TextRoutines.h"
#include "platform/Locale.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/SystemVersion.h"
#include "platform/data/ADODB.h"
#include "platform/ui/Dialogs.h"
#include "workbench/MainWindow.h"
#include "workbench/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <optional>

namespace {

// Format handed to FormatMSecs for every query duration in the statistics block.
const QString kTimeFormat = QStringLiteral("%s:%s:%s.%s");
// Format handed to FormatSecondsDHMS for the session and cumulative times.
const QString kSecondsFormat = QStringLiteral("%.2d:%.2d:%.2d:%.2d");
// The description pane starts with this text, and btnSendIncidentClick refuses to send while the
// trimmed description still equals it, so the user must type over it.
const QString kDescriptionPlaceholder = QStringLiteral("[Enter Incident Info]");

// A pane showing the lines, each ended by a line break, so that MemoLines gives them back.
void SetMemoLines(QTextEdit* pane, const QStringList& lines)
{
    // An empty list is checked first so that it gives an empty pane, not a lone line break;
    // {"a","b"} becomes "a\nb\n".
    pane->setPlainText(lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

QString ProgramFileVersion()
{
    // The running executable's version text, used both in the information header and in the
    // request's User-Agent.
    return GetFileVersionText(QCoreApplication::applicationFilePath());
}

QString GetInternetExplorerVersion()
{
    // The key is read from the machine-wide hive, and each outcome has its own text: a missing
    // key, a key that will not open, a key without a Version value, or any registry exception,
    // which reads as Unknown.
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer\\");
    try {
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (!reg.KeyExists(key))
            return QStringLiteral("Not found or not installed.");
        if (!reg.OpenKeyReadOnly(key))
            return QStringLiteral("Unknown");
        // A key that exists but holds no Version value is reported as "< 4.x".
        if (const std::optional<QString> version = StoredText(reg, QStringLiteral("Version")))
            return *version;
        return QStringLiteral("< 4.x");
    } catch (const ERegistryException&) {
        return QStringLiteral("Unknown");
    }
}

// Where the report goes: configuration of the deployment, never built in.
struct TIncidentServer {
    // URL is trimmed when read; User and Password stay empty when absent, and when both are empty
    // no Authorization header is sent.
    QString URL, User, Password;
};

TIncidentServer ReadIncidentServer()
{
    // Every field stays empty when the incident section cannot be opened, which
    // IncidentServerProblem then reports as no server configured.
    TIncidentServer server;
    TRegistry reg;
    if (reg.OpenKeyReadOnly(IncidentKey())) {
        server.URL = StoredText(reg, QStringLiteral("IncidentURL")).value_or(QString()).trimmed();
        server.User = StoredText(reg, QStringLiteral("IncidentUser")).value_or(QString());
        // The password is stored scrambled and decrypted only here; a missing value leaves
        // Password empty.
        if (const std::optional<QString> scrambled = StoredText(reg, QStringLiteral("IncidentPassword")))
            server.Password = DecryptPassword(*scrambled);
    }
    return server;
}

// Why the report cannot go to the server; empty when it can, with url set.
QString IncidentServerProblem(const TIncidentServer& server, QUrl& url)
{
    // Checks run in order: no URL, then an unusable address, then credentials over plain http. The
    // first failure gives the message, and url is filled only once the URL is non-empty.
    const QString refused = QStringLiteral("The incident cannot be sent: ");
    if (server.URL.isEmpty())
        return refused + QStringLiteral("no incident server is configured (value \"IncidentURL\" of the "
                                        "settings section \"incident\").");
    // StrictMode marks a malformed address invalid instead of tolerating it, so the isValid test
    // below rejects it.
    url = QUrl(server.URL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return refused + QStringLiteral("the incident server address is not an http or https address.");
    const bool credentials = !server.User.isEmpty() || !server.Password.isEmpty() || !url.userInfo().isEmpty();
    if (scheme == QLatin1String("http") && credentials)
        return refused + QStringLiteral("the incident server address is plain http, which would send the user "
                                        "name and password unencrypted.  Use an https address.");
    // An empty result means sendable; the caller relies on url having been set in this case.
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The page

void TOveltForm::CreateIncidentControls()
{
    auto label = [](const QString& caption, QWidget* buddy) {
        auto* l = new QLabel(caption);
        l->setBuddy(buddy);
        return l;
    };
    UserEmailAddr = new QLineEdit;
    UserEmailAddr->setObjectName(QStringLiteral("UserEmailAddr"));
    // The same five levels fill both boxes. Index -1 leaves each box blank until the user chooses,
    // so an untouched box sends empty text after "Severity=" or "Priority=".
    const QStringList levels = {QStringLiteral("Lowest"), QStringLiteral("Low"), QStringLiteral("Medium"),
                                QStringLiteral("High"), QStringLiteral("Highest")};
    auto combo = [&](const char* name) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(levels);
        box->setCurrentIndex(-1);
        return box;
    };
    ComboBox1 = combo("ComboBox1");
    ComboBox2 = combo("ComboBox2");
    auto check = [](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    cbxIncludeStats = check("cbxIncludeStats", QStringLiteral("Include Statistics"));
    // Checked by default; when GatherDebugInfo runs, LoadIncidentSettings overrides this from the
    // stored IncludeStats flag.
    cbxIncludeStats->setChecked(true);
    cbxIncludeLog = check("cbxIncludeLog", QStringLiteral("Include Log  (Last 200 lines)"));
    cbxCopyDebugLocal = check("cbxCopyDebugLocal", QStringLiteral("Save Copy as a Local Text File"));
    btnSendIncident = new QPushButton(QStringLiteral("Send Info "));
    btnSendIncident->setObjectName(QStringLiteral("btnSendIncident"));
    SaveDebugInfoBtn = new QPushButton(QStringLiteral("Save to File"));
    SaveDebugInfoBtn->setObjectName(QStringLiteral("SaveDebugInfoBtn"));

    auto* fields = new QGridLayout;
    fields->addWidget(label(QStringLiteral("From:"), UserEmailAddr), 0, 0);
    fields->addWidget(UserEmailAddr, 0, 1, 1, 3);
    fields->addWidget(label(QStringLiteral("Severity:"), ComboBox1), 1, 0);
    fields->addWidget(ComboBox1, 1, 1);
    fields->addWidget(label(QStringLiteral("Priority:"), ComboBox2), 1, 2);
    fields->addWidget(ComboBox2, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    auto* options = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(cbxIncludeStats), static_cast<QWidget*>(cbxIncludeLog),
                       static_cast<QWidget*>(cbxCopyDebugLocal)})
        options->addWidget(w);
    options->addStretch(1);
    options->addWidget(btnSendIncident);
    options->addWidget(SaveDebugInfoBtn);

    auto* split = new QSplitter(Qt::Vertical);
    reMessage = new QPlainTextEdit(split);
    reMessage->setObjectName(QStringLiteral("reMessage"));
    reMessage->setPlainText(kDescriptionPlaceholder);
    // The description pane sits above the information pane, and the splitter takes all spare
    // height of the page.
    reIncident = new QTextEdit(split);
    reIncident->setObjectName(QStringLiteral("reIncident"));
    reIncident->setReadOnly(true);
    reIncident->setAcceptRichText(false);
    // The information pane is plain, read-only text filled by GatherDebugInfo; NoWrap keeps each
    // line whole.
    reIncident->setLineWrapMode(QTextEdit::NoWrap);

    auto* layout = new QVBoxLayout(IncidentTab);
    layout->addLayout(fields);
    layout->addLayout(options);
    layout->addWidget(split, 1);

    connect(btnSendIncident, &QPushButton::clicked, this, [this] { Guarded([this] { btnSendIncidentClick(); }); });
    connect(SaveDebugInfoBtn, &QPushButton::clicked, this, [this] { Guarded([this] { SaveDebugInfoBtnClick(); }); });
    // One network manager, owned by the window, serves every send; each reply is released in
    // IncidentRequestFinished.
    FIncidentNetwork = new QNetworkAccessManager(this);
}

// ---------------------------------------------------------------------------------------------
// The program information and the report's blocks

void TOveltForm::GatherDebugInfo()
{
    // The busy cursor lasts for the whole gathering, including the registry reads.
    THourglass hourglass;
    // Settings that cannot be read must not keep the information from the page.
    try {
        LoadIncidentSettings();
    } catch (const Exception& e) {
        ReportException(e);
    }
    QStringList lines;
    lines << QStringLiteral("Tavlo Program Information -> ") +
                 FormatDateTime(QStringLiteral("c"), QDateTimeToDateTime(ClockNow()), RegionalSettings());
    lines << QStringLiteral("Program Version ->") + ProgramFileVersion();
    // The connection block appears only while the main ADO connection is open. Its name comes from
    // the connect dialog when one exists, otherwise from the alias.
    if (OveltDM1 && OveltDM1->MainADOConnection->Connected()) {
        lines << (SQLConnectForm ? SQLConnectForm->ConnectionName : FConnectionAlias) << QString();
        // Status panel 4 supplies the server's version text.
        lines << QStringLiteral("Server Version: ") + StatusPanels[4]->text();
        // FWorkOffLine chooses the status text even though the connection is open at this point.
        lines << (FWorkOffLine ? QStringLiteral("Connection Status: Not Connected.")
                                  : QStringLiteral("Connection Status: Connected."));
        lines << QString();
    }
    // The system's last error code of the Windows report has no counterpart here worth sending.
    lines << GetWindowsVersionText();
    lines << QStringLiteral("Internet Explorer: ") + GetInternetExplorerVersion();
    lines << QString();
    // Replaces the pane's whole content, so each opening of the page starts from fresh
    // information.
    SetMemoLines(reIncident, lines);
}

void TOveltForm::LoadIncidentSettings()
{
    QString email;
    bool includeStats = true;
    TRegistry reg;
    if (reg.OpenKeyReadOnly(IncidentKey())) {
        email = StoredText(reg, QStringLiteral("LastEmailAddr")).value_or(QString());
        // A flag is a decimal text; one that is not a number keeps the default.
        bool ok = false;
        // " 0 " gives false, "1" or "7" gives true, and "yes" or a missing value keeps true.
        const int flag = StoredText(reg, QStringLiteral("IncludeStats")).value_or(QString()).trimmed().toInt(&ok);
        if (ok)
            includeStats = flag != 0;
    }
    // Both controls are set even when the section cannot be opened; a missing section resets them
    // to an empty address and checked statistics.
    UserEmailAddr->setText(email);
    cbxIncludeStats->setChecked(includeStats);
}

void TOveltForm::SaveIncidentSettings()
{
    TRegistry reg;
    // Opened with creation allowed; the exception reaches IncidentRequestFinished, the caller
    // here, after a successful send.
    if (!reg.OpenKey(IncidentKey(), true))
        throw Exception(QStringLiteral("The settings section \"incident\" could not be opened for writing."));
    reg.WriteString(QStringLiteral("LastEmailAddr"), UserEmailAddr->text());
    // Stored as "1" or "0", the decimal text that LoadIncidentSettings parses back.
    reg.WriteString(QStringLiteral("IncludeStats"),
                    cbxIncludeStats->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    reg.CloseKey();
}

void TOveltForm::AddStatisticsReport(QStringList& Lines) const
{
    auto time = [](double ms) { return FormatMSecs(kTimeFormat, ms); };
    Lines << QString() << QStringLiteral("----------- Statistics -----------");
    // The session figures come first, then the same layout for the cumulative totals.
    Lines << QStringLiteral("Session Time: ") + FormatSecondsDHMS(kSecondsFormat, FSessionSeconds);
    Lines << QStringLiteral("Short Query: ") + time(FSessionShortest);
    Lines << QStringLiteral("Long Query: ") + time(FSessionLongest);
    // Over the statements that were timed, as the statistics page divides.
    Lines << (FSessionQueryTime > 0 && FSessionLoggedCount > 0
                  ? QStringLiteral("Average Query: ") + time(FSessionQueryTime / double(FSessionLoggedCount))
                  : QStringLiteral("Average Query: 00:00:00.00"));
    Lines << QStringLiteral("Query Count: ") + QString::number(FSessionQueryCount);
    Lines << QStringLiteral("Total Query Time: ") + time(FSessionQueryTime);
    Lines << QString();
    Lines << QStringLiteral("Cummulative Time: ") + FormatSecondsDHMS(kSecondsFormat, FElapsedSeconds);
    Lines << QStringLiteral("Short Query: ") + time(FTotalShortest);
    Lines << QStringLiteral("Long Query: ") + time(FTotalLongest);
    // The cumulative average divides by FTotalQueryCount; zero time or count prints the fixed zero
    // text.
    Lines << (FTotalQueryTime > 0 && FTotalQueryCount > 0
                  ? QStringLiteral("Average Query: ") + time(FTotalQueryTime / double(FTotalQueryCount))
                  : QStringLiteral("Average Query: 00:00:00.000"));
    Lines << QStringLiteral("Query Count: ") + QString::number(FTotalQueryCount);
    Lines << QStringLiteral("Total Query Time: ") + time(FTotalQueryTime);
}

void TOveltForm::AddLogTail(QStringList& Lines) const
{
    // The tail is taken from the session log pane's plain text.
    const QStringList log = MemoLines(SessionRichEdit->toPlainText());
    Lines << QString() << QStringLiteral("----------- Log Tail -----------");
    Lines << (log.size() < 206 ? log : log.mid(log.size() - 200));
}

// ---------------------------------------------------------------------------------------------
// Saving and sending

void TOveltForm::SaveIncidentCopy(const QStringList& Lines)
{
    const QString path = AskSaveTextFile();
    // An empty path returns without writing anything.
    if (path.isEmpty())
        return;
    QString text;
    // Each line, the last included, gets a CR LF ending; the text is written as UTF-8 through
    // WriteFileAtomically.
    for (const QString& line : Lines)
        text += line + QStringLiteral("\r\n");
    WriteFileAtomically(path, text.toUtf8());
}

void TOveltForm::SaveDebugInfoBtnClick()
{
    // This copy holds the information pane plus the statistics when they are checked. It never
    // includes the description, the header fields or the log tail.
    QStringList lines = MemoLines(reIncident->toPlainText());
    if (cbxIncludeStats->isChecked())
        AddStatisticsReport(lines);
    SaveIncidentCopy(lines);
}

void TOveltForm::btnSendIncidentClick()
{
    // One report at a time: the button is off meanwhile, and a queued click finds this.
    if (FIncidentSending)
        return;
    // The server settings are read again at each send, so a change in the settings store applies
    // without reopening the page.
    const TIncidentServer server = ReadIncidentServer();
    QUrl url;
    const QString problem = IncidentServerProblem(server, url);
    if (!problem.isEmpty()) {
        Dialogs().MessageDlg(problem, mtError, mbOK);
        return;
    }
    // The order is server settings, then the user's consent, then the address, then the
    // description; a refusal at any step sends nothing.
    if (Dialogs().MessageDlg(QStringLiteral("Sending an incident requires a connection to the Internet.  Continue?"),
                             mtInformation, mbOK | mbCancel) != mrOk)
        return;
    // The only requirement on the address is that it contains an '@'.
    if (!UserEmailAddr->text().contains(QLatin1Char('@'))) {
        Dialogs().MessageDlg(QStringLiteral("Please enter your E-Mail."), mtError, mbOK);
        UserEmailAddr->setFocus();
        return;
    }
    if (reMessage->toPlainText().trimmed() == kDescriptionPlaceholder) {
        Dialogs().MessageDlg(QStringLiteral("Please enter an incident description."), mtError, mbOK);
        reMessage->setFocus();
        return;
    }

    // Report layout: the address, the Severity and Priority lines, a blank line, the description,
    // a blank line and 22 dashes, the information pane, then the optional statistics and log tail.
    QStringList report;
    report << UserEmailAddr->text() << QStringLiteral("Severity=") + ComboBox1->currentText()
           << QStringLiteral("Priority=") + ComboBox2->currentText() << QString();
    report << MemoLines(reMessage->toPlainText());
    report << QString() << QString(22, QLatin1Char('-'));
    report << MemoLines(reIncident->toPlainText());
    QStringList extra;
    if (cbxIncludeStats->isChecked())
        AddStatisticsReport(extra);
    if (cbxIncludeLog->isChecked())
        AddLogTail(extra);
    report << extra;
    // The local copy is the complete report, saved before the post starts, so a failed send still
    // leaves it on disk when that option is chosen.
    if (cbxCopyDebugLocal->isChecked())
        SaveIncidentCopy(report);

    QString text;
    for (const QString& line : report)
        text += line + QStringLiteral("\r\n");
    // The whole CR LF text goes into one form field, URL-encoded to match the form content type
    // set below.
    const QByteArray body = QByteArrayLiteral("tavlo_inc=") + EncodeURLText(text).toLatin1();

    SetStatusPanelText(5, QStringLiteral("Connecting to server..."));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tavlo Version ") + ProgramFileVersion());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "text/html, */*");
    // Basic credentials are added only when a user or password is stored; IncidentServerProblem
    // has already required https in that case.
    if (!server.User.isEmpty() || !server.Password.isEmpty())
        request.setRawHeader("Authorization",
                             "Basic " + (server.User + QLatin1Char(':') + server.Password).toUtf8().toBase64());
    // A redirect would carry the report and the credentials where nobody configured them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = FIncidentNetwork->post(request, body);
    // The sending state is set right after the post, and FIncidentTimedOut is cleared so an
    // earlier timeout cannot affect this answer.
    FIncidentSending = true;
    FIncidentTimedOut = false;
    btnSendIncident->setEnabled(false);
    connect(reply, &QNetworkReply::socketStartedConnecting, this,
            [this, host = url.host()] { IdHTTP1Status(QStringLiteral("Connecting to ") + host + QLatin1Char('.')); });
    connect(reply, &QNetworkReply::requestSent, this, [this] { IdHTTP1Connected(); });
    // The answer is not read; dropping it keeps a large one from piling up.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->readAll(); });
    // finished arrives after success, error and abort alike, so this is the one place that clears
    // the sending state.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Guarded([&] { IncidentRequestFinished(reply); }); });
    // The bound covers the whole exchange: a server that accepts and never answers ends here.
    QTimer::singleShot(FIncidentTimeout, reply, [this, reply] {
        if (reply->isFinished())
            return;
        // Set before abort, so that IncidentRequestFinished, reached through finished, reports a
        // timeout rather than the abort's error.
        FIncidentTimedOut = true;
        reply->abort();
    });
}

void TOveltForm::IncidentRequestFinished(QNetworkReply* Reply)
{
    // deleteLater rather than delete, because this runs from the reply's own signal and the reply
    // is still read below.
    Reply->deleteLater();
    FIncidentSending = false;
    btnSendIncident->setEnabled(true);
    // Zero when no HTTP answer arrived, as with a refused connection; the network error then
    // decides.
    const int status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QString failure;
    // A timeout comes first, then a status outside 2xx ("404 Not Found" gives "The incident server
    // answered 404 Not Found."), then any other network error. A 3xx left by the manual redirect
    // policy also fails here.
    if (FIncidentTimedOut) {
        failure = QStringLiteral("The incident server did not answer within %1 seconds.")
                      .arg(QString::number(FIncidentTimeout / 1000.0));
    } else if (status != 0 && (status < 200 || status > 299)) {
        const QString reason = Reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        failure = QStringLiteral("The incident server answered ") + QString::number(status) +
                  (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason) + QLatin1Char('.');
    } else if (Reply->error() != QNetworkReply::NoError) {
        failure = Reply->errorString();
    }
    if (!failure.isEmpty()) {
        SetStatusPanelText(5, failure);
        // Thrown after the button is enabled again and the status is shown, so the user can retry;
        // a failed send saves no settings.
        throw Exception(failure);
    }
    SetStatusPanelText(5, QStringLiteral("Incident submitted. Thank you."));
    Dialogs().ShowMessage(QStringLiteral("Incident submitted.  Thank you."));
    // The address and the statistics choice are remembered only after a successful submission.
    SaveIncidentSettings();
}

void TOveltForm::IdHTTP1Status(const QString& StatusText)
{
    SetStatusPanelText(5, StatusText);
}

void TOveltForm::IdHTTP1Connected()
{
    SetStatusPanelText(5, QStringLiteral("Connected."));
}
