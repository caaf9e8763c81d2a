/*
 * Wraps a QScintilla editor with a SQL lexer behind UTF-16 positions: callers use character
 * offsets and line/column pairs, which BytePos and CharPos convert to Scintilla's UTF-8 byte
 * positions through its UTF-16 line index. Highlighting is kept per class in FStyles and pushed
 * onto the lexer's many styles by ApplyStyle. Changes the program makes lift read-only for their
 * span through WritableScope; undo, redo and replace-all run with change reports muted by
 * TQuietChanges and then emit textChanged once. FPendingKind tells the undo journal what kind of
 * edit comes next, and the editor's signals drive OnChange, OnSelectionChange and OnCaretMove.
 */
#include "platform/ui/SyntaxMemo.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciprinter.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int kLineNumberMargin = 0;
constexpr int kBookmarkMargin = 1;
// Marker numbers 0 to BookmarkCount-1 are the bookmarks, so the bookmark margin shows exactly
// those bits.
constexpr unsigned kBookmarkMask = (1u << TSyntaxMemo::BookmarkCount) - 1;

// The lexer's styles that make up each of our highlighting classes.
const std::vector<int>& LexerStyles(TSqlStyle style)
{
    // Indexed by TSqlStyle's value, so the rows must keep the enum's order; the first entry of
    // each row is the lexer style whose defaults seed FStyles in the constructor.
    static const std::vector<int> styles[] = {
        {QsciLexerSQL::Default},
        {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc, QsciLexerSQL::CommentLineHash,
         QsciLexerSQL::PlusComment, QsciLexerSQL::CommentDocKeyword, QsciLexerSQL::CommentDocKeywordError},
        {QsciLexerSQL::Number},
        {QsciLexerSQL::Keyword, QsciLexerSQL::PlusKeyword, QsciLexerSQL::PlusPrompt, QsciLexerSQL::KeywordSet5,
         QsciLexerSQL::KeywordSet6, QsciLexerSQL::KeywordSet7, QsciLexerSQL::KeywordSet8},
        // Double-quoted text joins the strings or the quoted names by the connection's rules.
        {QsciLexerSQL::SingleQuotedString},
        {QsciLexerSQL::Operator, QsciLexerSQL::QuotedOperator},
        {QsciLexerSQL::Identifier},
        {QsciLexerSQL::QuotedIdentifier},
    };
    // No range check: style must be one of the kStyleCount classes.
    return styles[static_cast<int>(style)];
}

// The names written and read by the HighlightStyles string, in TSqlStyle order; SetHighlightStyles
// matches them case-insensitively.
const char* const kStyleNames[] = {"Default", "Comment",  "Number",     "Keyword",
                                   "String",  "Operator", "Identifier", "QuotedIdentifier"};
// Count of highlighting classes; the loops over kStyleNames, LexerStyles and FStyles all run to
// it.
constexpr int kStyleCount = 8;

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// True when neither the character just before pos nor the one at pos+length is a letter, digit or
// underscore; the text's ends count as boundaries.
bool IsWholeWord(const QString& doc, int pos, int length)
{
    if (pos > 0 && IsWordChar(doc[pos - 1]))
        return false;
    const int end = pos + length;
    return !(end < doc.size() && IsWordChar(doc[end]));
}

// Lifts read-only for a change the program makes, as a program may fill a read-only editor.
class WritableScope {
public:
    // Remembers the read-only state so the destructor restores only what the constructor lifted.
    explicit WritableScope(QsciScintilla* editor) : FEditor(editor), FWasReadOnly(editor->isReadOnly())
    {
        if (FWasReadOnly)
            FEditor->setReadOnly(false);
    }
    ~WritableScope()
    {
        if (FWasReadOnly)
            FEditor->setReadOnly(true);
    }

private:
    QsciScintilla* FEditor;
    bool FWasReadOnly;
};

// Prints into a fixed rectangle of each page when one is given, below the header line the
// options ask for: the title at the left, the date in the middle, the page number at the right.
class MemoPrinter : public QsciPrinter {
public:
    // The date is taken once for the whole job, so every page shows the same date.
    MemoPrinter(QRect rect, const TSyntaxMemo::TPrintOptions& options, const QString& title, const QFont& font)
        : QsciPrinter(QPrinter::HighResolution), FRect(rect), FOptions(options), FTitle(title), FFont(font)
    {
        FDate = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    }
    void formatPage(QPainter& painter, bool drawing, QRect& area, int page) override
    {
        // An invalid rect leaves the printable area QScintilla computed.
        if (FRect.isValid())
            area = FRect;
        // With no header asked for, the area is not shrunk.
        if (!FOptions.FileName && !FOptions.Date && !FOptions.PageNumbers)
            return;
        QFont font = FFont;
        // The header font is one point smaller than the editor's and never under 6 points; a font
        // sized in pixels (no point size) uses 9. Example: 10 pt gives 9, 6 pt gives 6.
        font.setPointSizeF(std::max(6.0, font.pointSizeF() > 0 ? font.pointSizeF() - 1 : 9.0));
        painter.save();
        painter.setFont(font);
        const int height = painter.fontMetrics().height();
        const QRect line(area.left(), area.top(), area.width(), height);
        // When drawing is false the page is only measured, yet the header's space is still taken
        // off the area below so paging matches printing.
        if (drawing) {
            painter.setPen(Qt::black);
            if (FOptions.FileName)
                painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, FTitle);
            if (FOptions.Date)
                painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, FDate);
            if (FOptions.PageNumbers)
                painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1").arg(page));
            // The rule sits a quarter of a header line below the header text.
            painter.drawLine(line.bottomLeft() + QPoint(0, height / 4), line.bottomRight() + QPoint(0, height / 4));
        }
        painter.restore();
        // The body starts one and a half header lines lower: the text line plus room for the rule.
        // Example: a height of 12 moves the top down 18.
        area.setTop(area.top() + height + height / 2);
    }

private:
    QRect FRect;
    TSyntaxMemo::TPrintOptions FOptions;
    QString FTitle;
    QString FDate;
    QFont FFont;
};

} // namespace

// Each of the four options is one bit of flags (16, 32, 64, 128); other bits are ignored, and
// Flags() writes the same bits back.
TSearchOptions TSearchOptions::FromFlags(unsigned flags)
{
    TSearchOptions o;
    o.MatchCase = flags & 16;
    o.RegEx = flags & 32;
    o.WholeWord = flags & 64;
    o.Backwards = flags & 128;
    return o;
}

unsigned TSearchOptions::Flags() const
{
    return (MatchCase ? 16u : 0u) | (RegEx ? 32u : 0u) | (WholeWord ? 64u : 0u) | (Backwards ? 128u : 0u);
}

TSyntaxMemo::TSyntaxMemo(QWidget* parent) : QsciScintilla(parent)
{
    // -1 marks a bookmark slot that holds no marker handle.
    FBookmarkHandles.fill(-1);
    FBookmarkColumns.fill(0);
    // Scintilla keeps the text as UTF-8, which is why every public position goes through BytePos
    // and CharPos.
    setUtf8(true);
    // Lets Scintilla convert UTF-16 positions without walking the text each time.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, static_cast<unsigned long>(SC_LINECHARACTERINDEX_UTF16));

    FLexer = new QsciLexerSQL(this);
    FLexer->setFoldComments(false);
    // Until the connection sets its own rules: MySQL's "#" comments and back-quoted names, and
    // double quotes around strings.
    FLexer->setHashComments(true);
    FLexer->setQuotedIdentifiers(true);
    setLexer(FLexer);

    // Initial colours and fonts come from the lexer's defaults, read from the first lexer style of
    // each class.
    FBackground = FLexer->paper(QsciLexerSQL::Default);
    for (int s = 0; s < kStyleCount; ++s) {
        const int lexerStyle = LexerStyles(static_cast<TSqlStyle>(s)).front();
        FStyles[s].Color = FLexer->color(lexerStyle);
        FStyles[s].Bold = FLexer->font(lexerStyle).bold();
        FStyles[s].Italic = FLexer->font(lexerStyle).italic();
    }
    // SetFont pushes FStyles onto every lexer style, so it has to follow the loop that fills them.
    SetFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    setMarginType(kLineNumberMargin, NumberMargin);
    setMarginLineNumbers(kLineNumberMargin, true);
    setMarginType(kBookmarkMargin, SymbolMargin);
    setMarginMarkerMask(kBookmarkMargin, static_cast<int>(kBookmarkMask));
    setMarginWidth(kBookmarkMargin, 14);
    // Marker n is drawn as the character '0'+n, so bookmark n shows its digit in the margin.
    for (int n = 0; n < BookmarkCount; ++n)
        markerDefine(static_cast<char>('0' + n), n);
    UpdateMarginWidth();

    // Each text change resizes the number margin, then tells OnChange, then reports a caret move
    // if the change shifted the caret.
    connect(this, &QsciScintilla::textChanged, this, [this] {
        UpdateMarginWidth();
        if (OnChange)
            OnChange();
        NotifyCaretMove();
    });
    connect(this, &QsciScintilla::selectionChanged, this, [this] {
        if (OnSelectionChange)
            OnSelectionChange();
        NotifyCaretMove();
    });
    // QScintilla reports caret moves only when it repaints, so a hidden editor or a program's
    // move would go unnoticed; the two signals above catch those at once.
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { NotifyCaretMove(); });
    // Reaching the save point again clears the forced flag too, so Modified() follows the editor's
    // own state from then on.
    connect(this, &QsciScintilla::modificationChanged, this, [this](bool modified) {
        if (!modified)
            FForcedModified = false;
    });
    // Every insert or delete report passes its modification type to the undo journal.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int modificationType, const char*, int, int, int, int, int, int, int) {
                JournalModified(modificationType);
            });
}

TSyntaxMemo::~TSyntaxMemo() = default;

// Reports only when line or column differ from the last reported place, so the several signals of
// one edit give one call.
void TSyntaxMemo::NotifyCaretMove()
{
    if (!OnCaretMove)
        return;
    const TCaretPos p = CaretPos();
    if (p == FLastCaret)
        return;
    FLastCaret = p;
    OnCaretMove(p.Line, p.Column);
}

// ---- positions

// Positions are converted from the start of their line, which the editor's UTF-16 line index
// finds at once: counting from the start of the text would walk it whole at every call.
long TSyntaxMemo::BytePos(int pos) const
{
    // Offsets before the text give 0; offsets at or past its end give the text's byte length.
    if (pos <= 0)
        return 0;
    const long bytes = SendScintilla(SCI_GETLENGTH);
    if (pos >= TextLength())
        return bytes;
    // The line holding pos, found through the UTF-16 line index allocated in the constructor.
    const auto line = static_cast<unsigned long>(
        SendScintilla(SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(pos), SC_LINECHARACTERINDEX_UTF16));
    const long lineChar = SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16);
    const auto lineByte = static_cast<unsigned long>(SendScintilla(SCI_POSITIONFROMLINE, line));
    // Steps pos-lineChar UTF-16 units from the line's first byte. Example: a line starting at byte
    // 10 and character 8 holding "éab", pos 11: three units on, é takes two bytes, so byte 14.
    const long b = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, lineByte, static_cast<long>(pos - lineChar));
    // Scintilla answers 0 for a position inside a surrogate pair: that means the character's start.
    if (CharPos(b) != pos)
        return SendScintilla(SCI_POSITIONRELATIVECODEUNITS, lineByte, static_cast<long>(pos - 1 - lineChar));
    return b;
}

int TSyntaxMemo::CharPos(long bytePos) const
{
    if (bytePos <= 0)
        return 0;
    const long bytes = SendScintilla(SCI_GETLENGTH);
    // A byte position past the end clamps to the text's length.
    bytePos = std::min(bytePos, bytes);
    const auto line =
        static_cast<unsigned long>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(bytePos)));
    const long lineChar = SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, SC_LINECHARACTERINDEX_UTF16);
    const auto lineByte = static_cast<unsigned long>(SendScintilla(SCI_POSITIONFROMLINE, line));
    // The line's UTF-16 start plus the units between its first byte and bytePos.
    return static_cast<int>(lineChar + SendScintilla(SCI_COUNTCODEUNITS, lineByte, bytePos));
}

int TSyntaxMemo::TextLength() const
{
    // The UTF-16 length of the whole text.
    return CharPos(SendScintilla(SCI_GETLENGTH));
}

int TSyntaxMemo::LineLengthChars(int line) const
{
    // The end position stops before the line's break, so the break is not counted.
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    return static_cast<int>(SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), end));
}

TCaretPos TSyntaxMemo::PosToCaret(int pos) const
{
    // The column counts UTF-16 units from the start of the line, not bytes.
    const long b = BytePos(pos);
    const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(b)));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return {line, static_cast<int>(SendScintilla(SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), b))};
}

int TSyntaxMemo::CaretToPos(int line, int column) const
{
    // Lines clamp to the first or last line and columns to the line's length, so any input lands
    // inside the text; e.g. (99, 50) on a three-line text whose last line is "abc" gives the
    // offset after "abc".
    line = std::clamp(line, 0, LineCount() - 1);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return CharPos(start) + std::clamp(column, 0, LineLengthChars(line));
}

// ---- text

QString TSyntaxMemo::Text() const
{
    return text();
}

void TSyntaxMemo::SetText(const QString& text)
{
    ReleaseFileShownOnly();
    // Lives to the end of the function, so read-only returns only after the new text is in.
    WritableScope writable(this);
    setText(text);
    // QScintilla's setText forgets the undo steps: the journal goes with them.
    FUndoKinds.clear();
    FRedoKinds.clear();
    ScrollToLeftEdge();
}

void TSyntaxMemo::ReplaceWholeText(const QString& text)
{
    ReleaseFileShownOnly();
    WritableScope writable(this);
    // One target replacement is one undo step, and it keeps the steps before it.
    const QByteArray utf8 = text.toUtf8();
    // The target spans the whole text, so the new text replaces all of it while Undo can still
    // bring the old text back.
    SendScintilla(SCI_SETTARGETRANGE, 0ul, SendScintilla(SCI_GETLENGTH));
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
    // The caret ends after the new text.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(SendScintilla(SCI_GETLENGTH)));
    ScrollToLeftEdge();
}

QString TSyntaxMemo::EditorLineBreak() const
{
    // Any mode but Windows and Mac writes LF.
    switch (eolMode()) {
    case EolWindows: return QStringLiteral("\r\n");
    case EolMac: return QStringLiteral("\r");
    default: return QStringLiteral("\n");
    }
}

QString TSyntaxMemo::WithEditorLineBreaks(const QString& text) const
{
    // CR LF is tried first so it becomes one line break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QString result = text;
    return result.replace(lineBreak, EditorLineBreak());
}

void TSyntaxMemo::ScrollToLeftEdge()
{
    // A long line's scroll position would hide the start of the short lines that replace it.
    SendScintilla(SCI_SETXOFFSET, 0ul);
    // Shrinks the horizontal scroll range to its least so it no longer reflects the replaced long
    // line.
    SendScintilla(SCI_SETSCROLLWIDTH, 1ul);
}

QStringList TSyntaxMemo::Lines() const
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // A text ending in a break yields a last empty line, in step with LineCount.
    return Text().split(lineBreak);
}

void TSyntaxMemo::SetLines(const QStringList& lines)
{
    // Joins with the editor's own break, so the text follows its end-of-line mode; SetText also
    // clears the undo journal.
    SetText(lines.join(EditorLineBreak()));
}

int TSyntaxMemo::LineCount() const
{
    return static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
}

QString TSyntaxMemo::Line(int line) const
{
    // Lines outside the text read as empty.
    if (line < 0 || line >= LineCount())
        return {};
    QString s = text(line);
    // text(line) includes the line's break; every trailing CR and LF is stripped.
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

void TSyntaxMemo::Clear()
{
    ReleaseFileShownOnly();
    WritableScope writable(this);
    SendScintilla(SCI_CLEARALL);
    ScrollToLeftEdge();
}

// ---- selection

QString TSyntaxMemo::SelText() const
{
    return selectedText();
}

void TSyntaxMemo::SetSelText(const QString& text)
{
    WritableScope writable(this);
    replaceSelectedText(text);
}

int TSyntaxMemo::SelStart() const
{
    return CharPos(SendScintilla(SCI_GETSELECTIONSTART));
}

void TSyntaxMemo::SetSelStart(int pos)
{
    const long b = BytePos(pos);
    // An empty selection at pos, which places the caret there.
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(b), b);
}

int TSyntaxMemo::SelLength() const
{
    // Selection end minus start in UTF-16 units; Scintilla gives start before end, so this is
    // never negative.
    return CharPos(SendScintilla(SCI_GETSELECTIONEND)) - SelStart();
}

void TSyntaxMemo::SetSelLength(int length)
{
    // Keeps the start and extends from it; a negative length gives an empty selection in Select.
    Select(SelStart(), length);
}

void TSyntaxMemo::Select(int start, int length)
{
    const long anchor = BytePos(start);
    // A negative length clamps to 0; the caret ends at the far end of the selection.
    const long caret = BytePos(start + std::max(0, length));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

void TSyntaxMemo::SelectAll()
{
    selectAll(true);
}

void TSyntaxMemo::SetHideSelection(bool hide)
{
    FHideSelection = hide;
    // The selection is hidden only while unfocused; the focus events below switch it as focus
    // comes and goes.
    SendScintilla(SCI_HIDESELECTION, static_cast<unsigned long>(hide && !hasFocus()));
}

void TSyntaxMemo::focusInEvent(QFocusEvent* e)
{
    // The focused editor always shows its selection, whatever FHideSelection says.
    SendScintilla(SCI_HIDESELECTION, 0ul);
    QsciScintilla::focusInEvent(e);
}

void TSyntaxMemo::focusOutEvent(QFocusEvent* e)
{
    if (FHideSelection)
        SendScintilla(SCI_HIDESELECTION, 1ul);
    QsciScintilla::focusOutEvent(e);
}

// ---- caret

TCaretPos TSyntaxMemo::CaretPos() const
{
    return PosToCaret(CaretOffset());
}

int TSyntaxMemo::CaretOffset() const
{
    return CharPos(SendScintilla(SCI_GETCURRENTPOS));
}

void TSyntaxMemo::SetCaretPos(int line, int column)
{
    // CaretToPos clamps line and column before they are turned into bytes.
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(BytePos(CaretToPos(line, column))));
}

void TSyntaxMemo::GotoLine(int line)
{
    // Clamped first so ensureLineVisible gets a line that exists.
    line = std::clamp(line, 0, LineCount() - 1);
    SetCaretPos(line, 0);
    ensureLineVisible(line);
}

bool TSyntaxMemo::InsertMode() const
{
    return !overwriteMode();
}

void TSyntaxMemo::SetInsertMode(bool insert)
{
    setOverwriteMode(!insert);
}

// ---- state

bool TSyntaxMemo::Modified() const
{
    return FForcedModified || isModified();
}

void TSyntaxMemo::SetModified(bool modified)
{
    // Scintilla can only be told "not modified" (a save point); "modified" is kept here.
    if (modified) {
        // Stays set until Scintilla reports reaching the save point or SetModified(false) is
        // called.
        FForcedModified = true;
    } else {
        FForcedModified = false;
        // Marks Scintilla's save point, so isModified() turns false as well.
        setModified(false);
    }
}

bool TSyntaxMemo::ReadOnly() const
{
    return isReadOnly();
}

void TSyntaxMemo::SetReadOnly(bool readOnly)
{
    setReadOnly(readOnly);
}

// ---- undo

namespace {

// Scintilla tells its container of every piece of text inserted or deleted, and QScintilla
// answers each report by counting the characters from the start of the text up to it: a step of
// many changes on a large text would walk the text once per change. Such a step is made with the
// reports off and told as one change when it is done.
class TQuietChanges {
public:
    // Saves the current mask so the destructor restores exactly what was there; mask 0 turns every
    // modification report off.
    explicit TQuietChanges(QsciScintilla* editor)
        : FEditor(editor), FMask(editor->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK))
    {
        editor->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0ul);
    }
    ~TQuietChanges()
    {
        FEditor->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, static_cast<unsigned long>(FMask));
    }
    // Not copyable, so only one object restores the mask.
    TQuietChanges(const TQuietChanges&) = delete;
    TQuietChanges& operator=(const TQuietChanges&) = delete;

private:
    QsciScintilla* FEditor;
    long FMask;
};

} // namespace

void TSyntaxMemo::QuietStep(bool undo)
{
    // Nothing to undo or redo: no journal step and no textChanged.
    if (!(undo ? isUndoAvailable() : isRedoAvailable()))
        return;
    {
        // The inner braces end the quiet scope before JournalStep and textChanged, so reports are
        // back on when listeners run.
        TQuietChanges quiet(this);
        undo ? this->undo() : redo();
    }
    // The reports muted above never reach the journal, so the step is journalled here in one go.
    JournalStep(undo);
    // Listeners get one change for the whole step, which also resizes the margin and runs
    // OnChange.
    emit textChanged();
}

void TSyntaxMemo::Undo()
{
    QuietStep(true);
}

void TSyntaxMemo::Redo()
{
    QuietStep(false);
}

bool TSyntaxMemo::CanUndo() const
{
    return isUndoAvailable();
}

bool TSyntaxMemo::CanRedo() const
{
    return isRedoAvailable();
}

void TSyntaxMemo::ClearUndo()
{
    // The journal is cleared together with Scintilla's history, so it never holds kinds for steps
    // that no longer exist.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    FUndoKinds.clear();
    FRedoKinds.clear();
}

void TSyntaxMemo::BeginUndoGroup()
{
    beginUndoAction();
}

void TSyntaxMemo::EndUndoGroup()
{
    endUndoAction();
}

// ---- clipboard and indentation

void TSyntaxMemo::CutToClipboard()
{
    // The coming deletion is journalled as a delete; the kind is reset afterwards so later edits
    // are not filed under it.
    FPendingKind = ekDelete;
    cut();
    FPendingKind = ekOther;
}

void TSyntaxMemo::CopyToClipboard()
{
    copy();
}

void TSyntaxMemo::PasteFromClipboard()
{
    // The pasted insertion is journalled as an insert, then the kind goes back to other.
    FPendingKind = ekInsert;
    paste();
    FPendingKind = ekOther;
}

void TSyntaxMemo::BlockIndent()
{
    if (isReadOnly())
        return;
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // lineFrom is -1 when nothing is selected, and then only the caret's line is indented.
    if (lineFrom < 0) {
        lineFrom = lineTo = CaretPos().Line;
    } else if (indexTo == 0 && lineTo > lineFrom) {
        --lineTo; // a selection ending at a line's start does not take that line
    }
    // One undo group, so one Undo takes back every line's indent.
    beginUndoAction();
    for (int line = lineFrom; line <= lineTo; ++line)
        indent(line);
    endUndoAction();
}

void TSyntaxMemo::BlockUnindent()
{
    if (isReadOnly())
        return;
    int lineFrom, indexFrom, lineTo, indexTo;
    getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    if (lineFrom < 0) {
        lineFrom = lineTo = CaretPos().Line;
    } else if (indexTo == 0 && lineTo > lineFrom) {
        // As in BlockIndent, a selection ending at column 0 leaves that last line out.
        --lineTo;
    }
    // One undo group, so one Undo restores every line's indentation.
    beginUndoAction();
    for (int line = lineFrom; line <= lineTo; ++line)
        unindent(line);
    endUndoAction();
}

// ---- bookmarks

void TSyntaxMemo::SetBookmark(int n)
{
    // Uses the caret's current line and column.
    const TCaretPos p = CaretPos();
    SetBookmark(n, p.Line, p.Column);
}

void TSyntaxMemo::SetBookmark(int n, int line, int column)
{
    if (n < 0 || n >= BookmarkCount)
        return;
    // Setting a bookmark that already exists moves it: the old marker is removed first.
    ClearBookmark(n);
    // Clamped so the marker always goes on a line that exists; the column is stored as given and
    // only clamped when read.
    line = std::clamp(line, 0, LineCount() - 1);
    // The handle lets Scintilla keep the marker with its line while text changes around it.
    FBookmarkHandles[n] = markerAdd(line, n);
    FBookmarkColumns[n] = std::max(0, column);
}

void TSyntaxMemo::ClearBookmark(int n)
{
    if (n < 0 || n >= BookmarkCount)
        return;
    if (FBookmarkHandles[n] >= 0)
        markerDeleteHandle(FBookmarkHandles[n]);
    FBookmarkHandles[n] = -1;
    FBookmarkColumns[n] = 0;
}

std::optional<TCaretPos> TSyntaxMemo::Bookmark(int n) const
{
    if (n < 0 || n >= BookmarkCount || FBookmarkHandles[n] < 0)
        return std::nullopt;
    const int line = markerLine(FBookmarkHandles[n]);
    // markerLine gives -1 for a handle Scintilla no longer holds.
    if (line < 0)
        return std::nullopt;
    // The stored column is clamped to the line's current length, e.g. column 12 on a line now 5
    // long reads as 5.
    return TCaretPos{line, std::min(FBookmarkColumns[n], LineLengthChars(line))};
}

bool TSyntaxMemo::GotoBookmark(int n)
{
    const std::optional<TCaretPos> p = Bookmark(n);
    if (!p)
        return false;
    SetCaretPos(p->Line, p->Column);
    // Scrolls only as far as needed to show the line.
    ensureLineVisible(p->Line);
    return true;
}

// ---- search

TSyntaxMemo::TMatch TSyntaxMemo::Find(const QString& doc, const QString& text, int fromPos,
                                      const TSearchOptions& options) const
{
    TMatch none;
    if (text.isEmpty())
        return none;
    // fromPos is clamped into the text.
    int from = std::clamp(fromPos, 0, static_cast<int>(doc.size()));
    if (from > 0 && from < doc.size() && doc[from].isLowSurrogate() && doc[from - 1].isHighSurrogate())
        --from; // never start inside a character
    // WholeWord filters the candidates after they are found instead of changing the pattern.
    const auto accept = [&](int pos, int length) { return !options.WholeWord || IsWholeWord(doc, pos, length); };

    if (options.RegEx) {
        // MultilineOption makes ^ and $ match at every line.
        QRegularExpression::PatternOptions po =
            QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
        if (!options.MatchCase)
            po |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression re(text, po);
        // An invalid pattern finds nothing, the same as no match.
        if (!re.isValid())
            return none;
        TMatch found;
        // A backward search scans from the start and keeps the last accepted match that ends by
        // from, as globalMatch only runs forward.
        auto it = re.globalMatch(doc, options.Backwards ? 0 : from);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int pos = static_cast<int>(m.capturedStart());
            const int length = static_cast<int>(m.capturedLength());
            // Matches come in increasing start order, so the first that ends past from ends the
            // backward scan.
            if (options.Backwards && pos + length > from)
                break;
            if (!accept(pos, length))
                continue;
            found = {pos, length, m.capturedTexts()};
            // Forward takes the first accepted match; backward keeps overwriting it with later
            // ones.
            if (!options.Backwards)
                break;
        }
        return found;
    }

    const Qt::CaseSensitivity cs = options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A plain match always has the length of the search text.
    const int length = static_cast<int>(text.size());
    if (!options.Backwards) {
        // A rejected candidate moves on by one character, so overlapping occurrences are tried
        // too.
        for (qsizetype pos = doc.indexOf(text, from, cs); pos >= 0; pos = doc.indexOf(text, pos + 1, cs))
            if (accept(static_cast<int>(pos), length))
                return {static_cast<int>(pos), length, {}};
    } else if (from - length >= 0) {
        // The match must end at or before from, so the last start tried is from - length; e.g.
        // from 10 with a 3-character text tries starts 7 and below.
        for (qsizetype pos = doc.lastIndexOf(text, from - length, cs); pos >= 0;
             pos = pos > 0 ? doc.lastIndexOf(text, pos - 1, cs) : -1)
            if (accept(static_cast<int>(pos), length))
                return {static_cast<int>(pos), length, {}};
    }
    return none;
}

QString TSyntaxMemo::Expand(const QString& replacement, const TMatch& match, bool regEx)
{
    // Plain searches use the replacement as it is.
    if (!regEx)
        return replacement;
    QString out;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == QLatin1Char('\\') && i + 1 < replacement.size()) {
            const QChar next = replacement[i + 1];
            // Only ASCII digits count, and only one: "\12" is group 1 followed by "2".
            if (next.isDigit() && next.unicode() < 128) {
                out += match.Groups.value(next.digitValue());
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

int TSyntaxMemo::FindText(const QString& text, int fromPos, TSearchOptions options, int* matchLength) const
{
    const TMatch m = Find(Text(), text, fromPos, options);
    // A miss gives -1 and a length of 0.
    if (matchLength)
        *matchLength = m.Pos >= 0 ? m.Length : 0;
    return m.Pos;
}

int TSyntaxMemo::FindReplace(const QString& text, const QString& replacement, int fromPos, TSearchOptions options,
                             QString* expanded)
{
    const TMatch m = Find(Text(), text, fromPos, options);
    if (m.Pos < 0)
        return -1;
    // The match is selected but not replaced; expanded receives the text the caller may put in its
    // place.
    Select(m.Pos, m.Length);
    if (expanded)
        *expanded = Expand(replacement, m, options.RegEx);
    return m.Pos;
}

int TSyntaxMemo::ReplaceText(const QString& text, const QString& replacement, int fromPos, TSearchOptions options)
{
    if (isReadOnly())
        return 0;
    QString expanded;
    const int pos = FindReplace(text, replacement, fromPos, options, &expanded);
    if (pos < 0)
        return 0;
    // The inserted text is selected afterwards.
    replaceSelectedText(expanded);
    Select(pos, static_cast<int>(expanded.size()));
    return 1;
}

int TSyntaxMemo::ReplaceAll(const QString& text, const QString& replacement, TSearchOptions options)
{
    if (isReadOnly())
        return 0;
    // Replace-all always scans forward from the start.
    options.Backwards = false;
    // All matches are found in this one snapshot, so the later replacements cannot shift them.
    const QString doc = Text();
    std::vector<std::pair<TMatch, QString>> matches;
    for (int from = 0; from <= doc.size();) {
        const TMatch m = Find(doc, text, from, options);
        if (m.Pos < 0)
            break;
        matches.emplace_back(m, Expand(replacement, m, options.RegEx));
        // An empty match must not be found again at the same place.
        from = m.Pos + std::max(1, m.Length);
        // After an empty match on a high surrogate the low one is skipped too, so no search starts
        // inside the character.
        if (m.Length == 0 && m.Pos + 1 < doc.size() && doc[m.Pos].isHighSurrogate())
            ++from;
    }
    if (matches.empty())
        return 0;
    // From the last match back, so the byte positions of the earlier ones stay valid.
    {
        // Reports off as in QuietStep; the undo group makes every replacement one undo step.
        TQuietChanges quiet(this);
        beginUndoAction();
        for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
            const long start = BytePos(it->first.Pos);
            const long end = BytePos(it->first.Pos + it->first.Length);
            SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
            const QByteArray utf8 = it->second.toUtf8();
            SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.constData());
        }
        endUndoAction();
    }
    // The one undo step the journal would have noted from the first change's report.
    FUndoKinds.push_back(FPendingKind);
    // A new change leaves the old redo steps unreachable.
    FRedoKinds.clear();
    emit textChanged();
    // The number of replacements made.
    return static_cast<int>(matches.size());
}

// ---- appearance

void TSyntaxMemo::ApplyStyle(TSqlStyle style)
{
    const TStyleLook& look = FStyles[static_cast<int>(style)];
    // Each class puts only its bold and italic onto the editor's font, so all classes share one
    // family and size.
    QFont f = FFont;
    f.setBold(look.Bold);
    f.setItalic(look.Italic);
    std::vector<int> lexerStyles = LexerStyles(style);
    // Double-quoted text takes the quoted-name look or the string look, by the rule
    // SetLexicalRules set.
    if (style == (FDoubleQuotedNames ? TSqlStyle::QuotedIdentifier : TSqlStyle::String))
        lexerStyles.push_back(QsciLexerSQL::DoubleQuotedString);
    for (int s : lexerStyles) {
        FLexer->setColor(look.Color, s);
        FLexer->setFont(f, s);
        // Every lexer style gets the common background.
        FLexer->setPaper(FBackground, s);
    }
}

void TSyntaxMemo::SetLexicalRules(bool backslashEscapes, bool hashComments, bool doubleQuotedNames)
{
    FLexer->setBackslashEscapes(backslashEscapes);
    FLexer->setHashComments(hashComments);
    FDoubleQuotedNames = doubleQuotedNames;
    // Only the two classes the double-quoted style can join need restyling; recolor then restyles
    // the text already there.
    ApplyStyle(TSqlStyle::String);
    ApplyStyle(TSqlStyle::QuotedIdentifier);
    recolor();
}

TSqlStyle TSyntaxMemo::StyleAt(int pos) const
{
    // Colourising changes Scintilla's styling state but not the text, so the const method casts
    // const away.
    auto* self = const_cast<TSyntaxMemo*>(this);
    // Styling runs when lines are painted; a hidden editor is styled on request.
    self->SendScintilla(SCI_COLOURISE, 0L, -1L);
    const int lexerStyle =
        static_cast<int>(self->SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(BytePos(pos))));
    // The double-quoted style sits in no LexerStyles row, so it is mapped by the current rule.
    if (lexerStyle == QsciLexerSQL::DoubleQuotedString)
        return FDoubleQuotedNames ? TSqlStyle::QuotedIdentifier : TSqlStyle::String;
    for (int s = 0; s < kStyleCount; ++s)
        for (int member : LexerStyles(static_cast<TSqlStyle>(s)))
            if (member == lexerStyle)
                return static_cast<TSqlStyle>(s);
    // A lexer style found in no row reads as Default.
    return TSqlStyle::Default;
}

void TSyntaxMemo::SetFont(const QFont& font)
{
    FFont = font;
    FLexer->setDefaultFont(font);
    // Style -1 gives the font to every lexer style before the classes put their bold and italic
    // back.
    FLexer->setFont(font, -1);
    for (int s = 0; s < kStyleCount; ++s)
        ApplyStyle(static_cast<TSqlStyle>(s));
    setMarginsFont(font);
    // Forces UpdateMarginWidth to resize: the digit count may be unchanged while the font's digit
    // width is not.
    FMarginDigits = 0;
    UpdateMarginWidth();
}

QColor TSyntaxMemo::HighlightColor(TSqlStyle style) const
{
    return FStyles[static_cast<int>(style)].Color;
}

void TSyntaxMemo::SetHighlightColor(TSqlStyle style, const QColor& color)
{
    FStyles[static_cast<int>(style)].Color = color;
    ApplyStyle(style);
}

bool TSyntaxMemo::HighlightBold(TSqlStyle style) const
{
    return FStyles[static_cast<int>(style)].Bold;
}

void TSyntaxMemo::SetHighlightBold(TSqlStyle style, bool bold)
{
    FStyles[static_cast<int>(style)].Bold = bold;
    ApplyStyle(style);
}

void TSyntaxMemo::SetBackgroundColor(const QColor& color)
{
    FBackground = color;
    FLexer->setDefaultPaper(color);
    FLexer->setPaper(color, -1);
    for (int s = 0; s < kStyleCount; ++s)
        ApplyStyle(static_cast<TSqlStyle>(s));
}

void TSyntaxMemo::SetTextColor(const QColor& color)
{
    FLexer->setDefaultColor(color);
    // Plain text and identifiers take the text colour; the other classes keep theirs.
    SetHighlightColor(TSqlStyle::Default, color);
    SetHighlightColor(TSqlStyle::Identifier, color);
}

void TSyntaxMemo::SetMarginColor(const QColor& color)
{
    setMarginsBackgroundColor(color);
}

QString TSyntaxMemo::HighlightStyles() const
{
    // "Background=#ffffff;Keyword=#00007f,B;Comment=#007f00,I;..."
    QStringList parts{QStringLiteral("Background=") + FBackground.name()};
    for (int s = 0; s < kStyleCount; ++s) {
        QString entry = QString::fromLatin1(kStyleNames[s]) + QLatin1Char('=') + FStyles[s].Color.name();
        // The flags are appended only when set, e.g. bold and italic give ",BI".
        if (FStyles[s].Bold || FStyles[s].Italic)
            entry += QLatin1Char(',') + QString(FStyles[s].Bold ? QStringLiteral("B") : QString()) +
                     QString(FStyles[s].Italic ? QStringLiteral("I") : QString());
        parts << entry;
    }
    return parts.join(QLatin1Char(';'));
}

bool TSyntaxMemo::SetHighlightStyles(const QString& styles)
{
    bool ok = true;
    // Entries apply one at a time: a bad entry is skipped and makes the result false, while the
    // good ones still take effect.
    for (const QString& part : styles.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // No name before the '=' (no '=' at all, or '=' first) makes a bad entry.
        if (eq <= 0) {
            ok = false;
            continue;
        }
        const QString name = part.left(eq).trimmed();
        const QStringList values = part.mid(eq + 1).split(QLatin1Char(','));
        // Any colour text QColor accepts, such as "#00007f" or a colour name.
        const QColor color = QColor::fromString(values.value(0).trimmed());
        if (!color.isValid()) {
            ok = false;
            continue;
        }
        // Background sets only the paper; flags after it are ignored.
        if (name.compare(QLatin1String("Background"), Qt::CaseInsensitive) == 0) {
            SetBackgroundColor(color);
            continue;
        }
        int s = 0;
        while (s < kStyleCount && name.compare(QLatin1String(kStyleNames[s]), Qt::CaseInsensitive) != 0)
            ++s;
        if (s == kStyleCount) {
            ok = false;
            continue;
        }
        const QString flags = values.value(1).toUpper();
        // Absent flags mean neither bold nor italic, so each entry sets both; the letters may come
        // in any case or order.
        FStyles[s] = {color, flags.contains(QLatin1Char('B')), flags.contains(QLatin1Char('I'))};
        ApplyStyle(static_cast<TSqlStyle>(s));
    }
    return ok;
}

void TSyntaxMemo::UpdateMarginWidth()
{
    // With line numbers off, the number margin takes no width.
    if (!marginLineNumbers(kLineNumberMargin)) {
        setMarginWidth(kLineNumberMargin, 0);
        return;
    }
    // Resizes only when the number of digits in the line count changes, e.g. from 99 to 100 lines.
    const int digits = static_cast<int>(QString::number(std::max(1, LineCount())).size());
    if (digits == FMarginDigits)
        return;
    FMarginDigits = digits;
    // Sized for a run of 9s one longer than the digits, never under four. Example: 12345 lines
    // size it for "999999".
    setMarginWidth(kLineNumberMargin, QString(std::max(3, digits) + 1, QLatin1Char('9')));
}

// ---- printing

bool TSyntaxMemo::Print(QPrinter& printer, const QRect& pageRect)
{
    // The header uses the file title and the editor's font; the print options are handed over for
    // the job.
    MemoPrinter out(pageRect, PrintOptions, FFileTitle, Font());
    out.setWrapMode(PrintOptions.LineWrap ? WrapWord : WrapNone);
    // Monochrome prints black on white whatever the highlighting.
    SendScintilla(SCI_SETPRINTCOLOURMODE,
                  static_cast<unsigned long>(PrintOptions.Monochrome ? SC_PRINT_BLACKONWHITE : SC_PRINT_NORMAL));

    // The caller's printer settings are copied onto the QsciPrinter, which does the paging and
    // printing itself.
    out.setResolution(printer.resolution());
    out.setOutputFormat(printer.outputFormat());
    if (printer.outputFormat() == QPrinter::NativeFormat)
        out.setPrinterName(printer.printerName());
    out.setOutputFileName(printer.outputFileName());
    out.setPageLayout(printer.pageLayout());
    // A given page rect turns full-page mode on.
    out.setFullPage(pageRect.isValid() || printer.fullPage());
    out.setCopyCount(printer.copyCount());
    out.setColorMode(printer.colorMode());
    out.setPrintRange(printer.printRange());
    out.setFromTo(printer.fromPage(), printer.toPage());
    out.setDocName(FFileTitle);
    // printRange gives 0 when printing failed.
    return out.printRange(this) != 0;
}

// ---- keys

void TSyntaxMemo::keyPressEvent(QKeyEvent* e)
{
    // OnKeyDown sees the key first; true swallows it before any other handling.
    if (OnKeyDown && OnKeyDown(*e)) {
        e->accept();
        return;
    }
    // OnKeyPress then sees the typed text, for keys that produce any.
    if (OnKeyPress && !e->text().isEmpty() && OnKeyPress(e->text())) {
        e->accept();
        return;
    }
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Ctrl+J without Shift expands a template; when ExpandTemplate declines, the key goes on to
    // the editor.
    if (e->key() == Qt::Key_J && (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::ShiftModifier) &&
        ExpandTemplate()) {
        e->accept();
        return;
    }
    // Auto-correction runs before the word-ending key reaches the editor, so the word is corrected
    // before the space, break or tab follows it.
    if (plain && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                  e->key() == Qt::Key_Tab))
        AutoCorrect();
    // Changes the key makes are journalled as typing or as deleting by key.
    const bool deleting = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    const bool typing = !e->text().isEmpty() && (e->text().at(0).isPrint() || e->key() == Qt::Key_Return ||
                                                 e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab);
    // With Ctrl held, Backspace, Delete and printable keys are all journalled as other edits.
    FPendingKind = deleting && !(e->modifiers() & Qt::ControlModifier) ? ekKeyDelete
                   : typing && !(e->modifiers() & Qt::ControlModifier) ? ekTyping
                                                                       : ekOther;
    QsciScintilla::keyPressEvent(e);
    // Reset so edits that do not come from a key are not filed under its kind.
    FPendingKind = ekOther;
    // The caret's new place is reported now, not at the next repaint.
    NotifyCaretMove();
}
