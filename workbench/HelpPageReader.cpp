#include "workbench/HelpPageReader.h"

#include "platform/Paths.h"
#include "platform/ui/PlainTextBlocks.h"

#include <QAbstractTextDocumentLayout>
#include <QMetaObject>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QThread>

#include <algorithm>

QString HelpPageText(const QByteArray& bytes)
{
    QStringDecoder decode(QStringConverter::encodingForHtml(bytes).value_or(QStringConverter::Utf8));
    return decode(bytes);
}

QString HelpPlainTextBlocks(const QString& text, std::vector<int>* continued)
{
    if (!continued)
        return PlainTextBlocks(text);
    std::vector<TTextBreak> breaks;
    const QString out = PlainTextBlocks(text, TTextBlockLayout::Packed, &breaks);
    // One entry of breaks for each block end and line separator, in order.
    int block = 0;
    std::size_t k = 0;
    for (const QChar c : out) {
        if (c == QLatin1Char('\n')) {
            ++block;
            if (k < breaks.size() && breaks[k] == TTextBreak::Cut)
                continued->push_back(block);
            ++k;
        } else if (c == QChar(QChar::LineSeparator)) {
            ++k;
        }
    }
    return out;
}

namespace {
// The user state of a block that goes on with the line of the block before.
constexpr int kContinuedLine = 1;
} // namespace

QString THelpTextView::SelectedPageText() const
{
    const QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    QString out;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        // The break before the block is selected when the selection starts before the block.
        if (b.position() > from && b.userState() != kContinuedLine)
            out += QLatin1Char('\n');
        const int start = std::max(from, b.position()) - b.position();
        const int stop = std::min(to, b.position() + b.length() - 1) - b.position();
        if (stop > start)
            out += b.text().mid(start, stop - start);
    }
    out.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return out;
}

QMimeData* THelpTextView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(SelectedPageText());
    return data;
}

void ShowHelpPlainText(QPlainTextEdit* viewer, const QString& text)
{
    std::vector<int> continued;
    viewer->setPlainText(HelpPlainTextBlocks(text, &continued));
    QTextDocument* doc = viewer->document();
    for (const int n : continued)
        doc->findBlockByNumber(n).setUserState(kContinuedLine);
    viewer->moveCursor(QTextCursor::Start);
}

namespace {

// Stands for a line-break tag from before the parse to after it: a character the parser keeps
// as it is, where it would fold a line separator into a blank.
constexpr char16_t kLineBreakMark = 0xE000;

// The page with its line-break tags ("<br>", "<BR/>", "<br class=x>") made marks, those past
// MaxHelpLineBreaks blanks.
QString MarkLineBreaks(const QString& html, bool* cut)
{
    *cut = false;
    if (html.contains(QChar(kLineBreakMark)))
        return html;
    QString out;
    out.reserve(html.size());
    int breaks = 0;
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0 || lt + 3 >= n) {
            out += QStringView(html).mid(i);
            break;
        }
        out += QStringView(html).mid(i, lt - i);
        const QChar b = html.at(lt + 1), r = html.at(lt + 2), after = html.at(lt + 3);
        const bool tag =
            (b == u'b' || b == u'B') && (r == u'r' || r == u'R') && (after == u'>' || after == u'/' || after.isSpace());
        const qsizetype close = tag ? html.indexOf(QLatin1Char('>'), lt + 3) : -1;
        const qsizetype nextOpen = tag ? html.indexOf(QLatin1Char('<'), lt + 1) : -1;
        if (close < 0 || (nextOpen >= 0 && nextOpen < close)) {
            out += QLatin1Char('<');
            i = lt + 1;
            continue;
        }
        if (breaks < MaxHelpLineBreaks) {
            out += QChar(kLineBreakMark);
            ++breaks;
        } else {
            out += QLatin1Char(' ');
            *cut = true;
        }
        i = close + 1;
    }
    return out;
}

// Makes the marks of the block line breaks, as the parser makes a line-break tag: the blanks
// next to one go.
void UnmarkLineBreaks(const QTextBlock& block, QTextCursor& cursor)
{
    // In preformatted text every blank is the page's.
    const bool preformatted = block.blockFormat().nonBreakableLines();
    std::vector<std::pair<int, int>> marked;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.isValid() && f.text().contains(QChar(kLineBreakMark)))
            marked.emplace_back(f.position(), f.length());
    }
    // From the end, so that the positions before stay where they are.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        const QString text = cursor.selectedText();
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) != QChar(kLineBreakMark)) {
                out += text.at(i);
                continue;
            }
            while (!preformatted && out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            out += QChar(QChar::LineSeparator);
            while (!preformatted && i + 1 < text.size() && text.at(i + 1) == QLatin1Char(' '))
                ++i;
        }
        cursor.insertText(out, format);
    }
}

// Splits a block longer than MaxHelpTextBlock. The pieces read as one paragraph: only the first
// keeps the space above and the indent, only the last the space below, and only the first is an
// item of its list.
void SplitLongBlock(QTextBlock& block, QTextCursor& cursor)
{
    const QString text = block.text();
    if (text.size() <= MaxHelpTextBlock)
        return;
    // Each cut: its position in the block, and whether a line break is there (it makes way).
    std::vector<std::pair<qsizetype, bool>> cuts;
    for (qsizetype start = 0; text.size() - start > MaxHelpTextBlock;) {
        qsizetype cut = -1;
        bool atBreak = false;
        for (qsizetype i = start + MaxHelpTextBlock; i > start && cut < 0; --i)
            if (text.at(i) == QChar(QChar::LineSeparator)) {
                cut = i;
                atBreak = true;
            }
        for (qsizetype i = start + MaxHelpTextBlock - 1; i > start && cut < 0; --i)
            if (text.at(i) == QLatin1Char(' '))
                cut = i + 1;
        if (cut < 0)
            cut = start + MaxHelpTextBlock;
        cuts.emplace_back(cut, atBreak);
        start = atBreak ? cut + 1 : cut;
    }
    const QTextBlockFormat whole = block.blockFormat();
    QTextBlockFormat last = whole;
    last.setTopMargin(0);
    last.setTextIndent(0);
    QTextBlockFormat middle = last;
    middle.setBottomMargin(0);
    QTextBlockFormat first = whole;
    first.setBottomMargin(0);
    QTextList* list = block.textList();
    const int position = block.position();
    QTextBlock lastPiece;
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        cursor.setPosition(position + int(it->first));
        if (it->second) {
            // Not deleteChar: it looks the whole block over for each cut.
            cursor.setPosition(position + int(it->first) + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.insertBlock(it == cuts.rbegin() ? last : middle, cursor.charFormat());
        if (list)
            list->remove(cursor.block());
        if (it == cuts.rbegin())
            lastPiece = cursor.block();
    }
    cursor.setPosition(position);
    cursor.setBlockFormat(first);
    block = lastPiece;
}

// Takes the place of the layout while the document is built and split: edits then cost no layout.
class TNoLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }
    void documentChanged(int, int, int) override {}
};

} // namespace

QTextDocument* HelpHtmlDocument(QObject* parent, const QString& html, const QUrl& base, const QTextDocument* like,
                                bool* lineBreaksCut)
{
    auto* doc = new QTextDocument(parent);
    if (like) {
        doc->setDefaultFont(like->defaultFont());
        doc->setDefaultTextOption(like->defaultTextOption());
        doc->setDefaultStyleSheet(like->defaultStyleSheet());
        doc->setDocumentMargin(like->documentMargin());
        doc->setIndentWidth(like->indentWidth());
    }
    doc->setUndoRedoEnabled(false);
    doc->setBaseUrl(base);
    doc->setDocumentLayout(new TNoLayout(doc));
    bool cut = false;
    doc->setHtml(MarkLineBreaks(html, &cut));
    QTextCursor cursor(doc);
    // In one edit block a cursor move does not lay its block out to find its column.
    cursor.beginEditBlock();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(QChar(kLineBreakMark)))
            UnmarkLineBreaks(block, cursor);
        SplitLongBlock(block, cursor);
    }
    cursor.endEditBlock();
    // The document's own layout from here.
    doc->setDocumentLayout(nullptr);
    if (lineBreaksCut)
        *lineBreaksCut = cut;
    return doc;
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
