// Reads the help browser's pages with a bound: a local file through the bounded file reader, a
// page from the web on a thread of its own, so neither a huge page nor a silent server holds
// the window.
#pragma once

#include "platform/ui/PlainTextBlocks.h"

#include <QByteArray>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QUrl>

#include <vector>

class QMimeData;
class QTextDocument;
class QThread;

// A help page is never read past this size: a page that big is no help page, and showing it
// would hold the window for minutes.
inline constexpr qint64 MaxHelpPageSize = 16 * 1024 * 1024;

// The text of a page's bytes, in the encoding its HTML names (UTF-8 when it names none).
QString HelpPageText(const QByteArray& bytes);

// A plain text laid out as a viewer shows it quickly (PlainTextBlocks): its lines, each a line
// break inside blocks of about MaxHelpTextBlock characters, and a longer line cut into blocks of
// that length. A block per line would make a text of many short lines take minutes, and one
// long block is laid out in time that grows with the square of its length.
inline constexpr qsizetype MaxHelpTextBlock = MaxTextBlock;
// continued (when given) gets the numbers of the blocks that go on with the line of the block
// before: where a line was cut, not broken.
QString HelpPlainTextBlocks(const QString& text, std::vector<int>* continued = nullptr);

// The plain-text viewer of the Help page. Copying gives the page's own text: a block that goes on
// with the line before is joined to it again, and the breaks within a block are line breaks.
class THelpTextView : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // The page's text of the selection.
    QString SelectedPageText() const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};
// Shows a plain-text page in the viewer, from its first line.
void ShowHelpPlainText(QPlainTextEdit* viewer, const QString& text);

// What an HTML page may hold before the browser would be held by it: its pictures and style
// sheets together, and its line-break tags (a document taller than some millions of pixels is
// laid out without end). Past them pictures and style sheets are missing and line breaks spaces.
inline constexpr qint64 MaxHelpResourceBytes = 64 * 1024 * 1024;
inline constexpr int MaxHelpLineBreaks = 100000;

// The document of an HTML page, made for the browser that will show it: parent is the browser,
// which reads the page's style sheets (during the parse) and pictures. A long paragraph is laid out
// in time that grows with the square of its length, so one longer than MaxHelpTextBlock is
// split into blocks of at most that length (at a line break, else a blank, else anywhere); a
// line-break tag is made a line break after the parse, as the parser makes a node of each one.
// *lineBreaksCut tells whether the page had more line-break tags than MaxHelpLineBreaks.
QTextDocument* HelpHtmlDocument(QObject* parent, const QString& html, const QUrl& base, const QTextDocument* like,
                                bool* lineBreaksCut = nullptr);

// Reads a local page; false and *error (naming the file and the cause) when it is missing,
// no regular file or larger than the bound.
bool ReadLocalHelpPage(const QString& path, QString& text, QString* error);

class THelpPageFetchWorker;

// Fetches one web page at a time on its own thread. Finished comes in the owner's thread with
// the page's text, or with Error set (never both); a page replaced by a newer Fetch or ended
// by Stop reports nothing.
class THelpPageReader : public QObject {
    Q_OBJECT
public:
    explicit THelpPageReader(QObject* parent = nullptr);
    ~THelpPageReader() override;

    // Transfer time-out: the fetch ends when no byte came for this long.
    void SetTimeout(int msecs) { FTimeout = msecs; }
    int Timeout() const { return FTimeout; }
    void Fetch(const QUrl& url, const QString& userAgent);
    void Stop();
    bool Busy() const { return FBusy; }

signals:
    void Finished(const QString& url, const QString& text, const QString& error);

private:
    friend class THelpPageFetchWorker;
    void WorkerDone(quint64 id, const QString& url, const QString& text, const QString& error);
    QThread* FThread = nullptr;
    THelpPageFetchWorker* FWorker = nullptr;
    quint64 FCurrent = 0;
    bool FBusy = false;
    int FTimeout = 15000;
};
