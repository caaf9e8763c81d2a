#include "workbench/HelpPageReader.h"

#include "platform/Paths.h"
#include "platform/ui/PlainTextBlocks.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextCursor>
#include <QThread>

QString HelpPageText(const QByteArray& bytes)
{
    QStringDecoder decode(QStringConverter::encodingForHtml(bytes).value_or(QStringConverter::Utf8));
    return decode(bytes);
}

QString HelpPlainTextBlocks(const QString& text)
{
    return PlainTextBlocks(text);
}

void ShowHelpPlainText(QPlainTextEdit* viewer, const QString& text)
{
    viewer->setPlainText(HelpPlainTextBlocks(text));
    viewer->moveCursor(QTextCursor::Start);
}

bool ReadLocalHelpPage(const QString& path, QString& text, QString* error)
{
    QByteArray bytes;
    QString why;
    switch (ReadRegularFile(path, bytes, &why, nullptr, MaxHelpPageSize)) {
    case TFileReadOutcome::Ok: text = HelpPageText(bytes); return true;
    case TFileReadOutcome::Missing: why = QStringLiteral("The help page %1 was not found.").arg(path); break;
    case TFileReadOutcome::Failed: break;
    }
    if (error)
        *error = why;
    return false;
}

// Lives on the reader's thread; every member is touched only there.
class THelpPageFetchWorker : public QObject {
public:
    explicit THelpPageFetchWorker(THelpPageReader* reader) : FReader(reader) {}

    void Start(quint64 id, const QUrl& url, const QString& userAgent, int timeout)
    {
        Abort();
        if (!FNetwork)
            FNetwork = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
        request.setTransferTimeout(timeout);
        FId = id;
        FTooLarge = false;
        FAborted = false;
        FTimeout = timeout;
        FBytes.clear();
        QNetworkReply* reply = FNetwork->get(request);
        FReply = reply;
        // A stated length over the bound ends the fetch before anything is read.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (reply == FReply && length.isValid() && length.toLongLong() > MaxHelpPageSize)
                TooLarge();
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            if (reply != FReply)
                return;
            FBytes += reply->read(MaxHelpPageSize + 1 - FBytes.size());
            if (FBytes.size() > MaxHelpPageSize)
                TooLarge();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
            reply->deleteLater();
            if (reply != FReply)
                return;
            FReply = nullptr;
            if (FAborted)
                return;
            QString text;
            QString error;
            const QString address = url.toString();
            if (FTooLarge) {
                error = QStringLiteral("The page %1 is larger than %2 MB: it was not shown.")
                            .arg(address)
                            .arg(MaxHelpPageSize / (1024 * 1024));
            } else if (reply->error() == QNetworkReply::OperationCanceledError ||
                       reply->error() == QNetworkReply::TimeoutError) {
                // Nobody here aborted it: the transfer time-out did (Qt reports that as cancelled).
                error = QStringLiteral("The page %1 did not answer within %2 seconds.")
                            .arg(address, QString::number(FTimeout / 1000.0));
            } else if (reply->error() != QNetworkReply::NoError) {
                error = QStringLiteral("The page could not be loaded: %1").arg(reply->errorString());
            } else {
                FBytes += reply->read(MaxHelpPageSize + 1 - FBytes.size());
                if (FBytes.size() > MaxHelpPageSize)
                    error = QStringLiteral("The page %1 is larger than %2 MB: it was not shown.")
                                .arg(address)
                                .arg(MaxHelpPageSize / (1024 * 1024));
                else
                    text = HelpPageText(FBytes);
            }
            FBytes.clear();
            QMetaObject::invokeMethod(
                FReader,
                [reader = FReader, id = FId, address, text, error] { reader->WorkerDone(id, address, text, error); },
                Qt::QueuedConnection);
        });
    }

    // Ends the fetch under way without a report.
    void Abort()
    {
        if (!FReply)
            return;
        FAborted = true;
        FReply->abort();
        FReply = nullptr;
        FBytes.clear();
    }

private:
    void TooLarge()
    {
        FTooLarge = true;
        FBytes.clear();
        FReply->abort();
    }

    THelpPageReader* FReader;
    QNetworkAccessManager* FNetwork = nullptr;
    QPointer<QNetworkReply> FReply;
    QByteArray FBytes;
    quint64 FId = 0;
    int FTimeout = 0;
    bool FTooLarge = false;
    bool FAborted = false;
};

THelpPageReader::THelpPageReader(QObject* parent) : QObject(parent)
{
    FThread = new QThread(this);
    FThread->setObjectName(QStringLiteral("HelpPageReader"));
    FWorker = new THelpPageFetchWorker(this);
    FWorker->moveToThread(FThread);
    FThread->start();
}

THelpPageReader::~THelpPageReader()
{
    // The worker and its network objects belong to the thread: they go there, before it ends.
    QMetaObject::invokeMethod(
        FWorker, [w = FWorker] { delete w; }, Qt::BlockingQueuedConnection);
    FThread->quit();
    FThread->wait();
}

void THelpPageReader::Fetch(const QUrl& url, const QString& userAgent)
{
    const quint64 id = ++FCurrent;
    FBusy = true;
    QMetaObject::invokeMethod(
        FWorker, [w = FWorker, id, url, userAgent, t = FTimeout] { w->Start(id, url, userAgent, t); },
        Qt::QueuedConnection);
}

void THelpPageReader::Stop()
{
    if (!FBusy)
        return;
    FBusy = false;
    ++FCurrent;
    QMetaObject::invokeMethod(
        FWorker, [w = FWorker] { w->Abort(); }, Qt::QueuedConnection);
}

void THelpPageReader::WorkerDone(quint64 id, const QString& url, const QString& text, const QString& error)
{
    if (id != FCurrent || !FBusy)
        return;
    FBusy = false;
    emit Finished(url, text, error);
}
