// The SQL editor of the query pages: a QScintilla editor with SQL highlighting, line numbers,
// ten bookmarks, search and replace, file load and save and printing.
//
// Every position and length of this interface counts characters as QString does (UTF-16 code
// units), so Text().mid(SelStart(), SelLength()) == SelText() holds for any text; QScintilla itself
// counts UTF-8 bytes, which is why its own position calls should not be mixed with these.
// Lines and columns count from 0.
#pragma once

#include "platform/TextEncoding.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QsciLexerSQL;
class TEditorPreferencesDialog;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QKeySequence;
class QPainter;
class QPrinter;

struct TCaretPos {
    int Line = 0;
    int Column = 0;
    bool operator==(const TCaretPos&) const = default;
};

// How FindText and the replace calls match. FromFlags and Flags use the bit values the find and
// replace dialogs store (16 match case, 32 regular expression, 64 whole words, 128 backwards).
struct TSearchOptions {
    bool MatchCase = false;
    bool WholeWord = false;
    // Perl-style patterns (QRegularExpression); "^" and "$" match at line ends too.
    bool RegEx = false;
    // Finds the last match that ends at or before the start position.
    bool Backwards = false;

    static TSearchOptions FromFlags(unsigned flags);
    unsigned Flags() const;
};

// The highlighting classes of SQL text whose look can be set.
enum class TSqlStyle { Default, Comment, Number, Keyword, String, Operator, Identifier, QuotedIdentifier };

class TSyntaxMemo : public QsciScintilla {
    Q_OBJECT
public:
    static constexpr int BookmarkCount = 10;

    explicit TSyntaxMemo(QWidget* parent = nullptr);
    ~TSyntaxMemo() override;

    // Text. Changes made through these calls work on a read-only editor too, as a program may
    // fill one; they are undoable like typing.
    QString Text() const;
    void SetText(const QString& text);
    // Replaces the whole text as one undoable step, where SetText forgets the undo steps; the
    // caret goes to the end of the new text.
    void ReplaceWholeText(const QString& text);
    // The text with each of its line breaks (CR LF, CR or LF) made the editor's own line break.
    QString WithEditorLineBreaks(const QString& text) const;
    int TextLength() const;
    // The editor's lines without their line breaks; a text ending in a line break has an empty last
    // line, so there is always at least one line and Lines().size() == LineCount().
    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    int LineCount() const;
    QString Line(int line) const;
    // Empties the editor as one undoable action.
    void Clear();

    // Selection. SetSelStart puts the caret there and selects nothing; SetSelLength then selects
    // from the selection start on.
    QString SelText() const;
    void SetSelText(const QString& text);
    int SelStart() const;
    void SetSelStart(int pos);
    int SelLength() const;
    void SetSelLength(int length);
    void Select(int start, int length);
    void SelectAll();
    // Hides the selection while the editor has no focus (on by default).
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool hide);

    // Caret.
    TCaretPos CaretPos() const;
    void SetCaretPos(int line, int column);
    int CaretOffset() const;
    TCaretPos PosToCaret(int pos) const;
    int CaretToPos(int line, int column) const;
    // Caret to the start of the line (clamped), scrolled into view.
    void GotoLine(int line);
    // True while typing inserts, false in overwrite mode (the Insert key toggles).
    bool InsertMode() const;
    void SetInsertMode(bool insert);

    // State.
    bool Modified() const;
    void SetModified(bool modified);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);

    // Undo. An undo group makes everything between Begin and End one step; groups may nest.
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    void ClearUndo();
    void BeginUndoGroup();
    void EndUndoGroup();

    // The journal of edit kinds: one entry per undo step, so an undo can take a run of like
    // steps at once. Kinds: typed text and text deleted by keys have their own numbers; -1 is
    // "nothing to undo (redo)".
    enum TEditKind : int {
        ekOther = 0,      // a program's or compound change (set text, replace, indent)
        ekInsert = 1,     // pasted or dropped text
        ekDelete = 2,     // cut text
        ekTyping = 14,    // characters typed
        ekKeyDelete = 15, // characters removed with Backspace or Delete
    };
    int UndoKind() const;
    int RedoKind() const;
    // Undoes (redoes) the whole run of adjacent typing or key-deleting steps, any other kind one
    // step, as one screen update.
    void GroupUndo();
    void GroupRedo();

    // Clipboard and block indentation of the selected lines (the caret's line without a selection).
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    void BlockIndent();
    void BlockUnindent();

    // Files, read and written byte for byte by platform/TextEncoding (UTF-8, a byte-order mark kept;
    // UTF-16 after its byte-order mark; a one-byte code page file as Windows-1252; NUL bytes and
    // bytes that are not UTF-8 kept as raw bytes). Loading replaces the text, forgets the undo steps
    // and the bookmarks, remembers the file's format, marks the editor not modified and tells
    // OnFileRead; a file whose text would not give back its bytes is only shown: the editor is read
    // only (FileShownOnly) until a file or a text replaces it, and the read's UnkeptLine says where.
    // Saving writes in the remembered format and replaces the file only once the new one is
    // complete and marks the editor not modified. Both set the file title (the file's name) and
    // raise Exception on failure (saving: also for a character the format cannot hold, or a file
    // only shown), the text left as it was.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path);
    bool FileShownOnly() const { return FFileShownOnly; }
    QString FileTitle() const { return FFileTitle; }
    void SetFileTitle(const QString& title) { FFileTitle = title; }
    TFileTextFormat FileFormat() const { return FFileFormat; }
    void SetFileFormat(TFileTextFormat format) { FFileFormat = format; }
    // Told of each file loaded, with how it read (its text already in the editor).
    std::function<void(const QString& path, const TDecodedFileText& read)> OnFileRead;

    // Bookmarks 0 to 9, each at a line and column, shown by its digit in the margin; a bookmark's
    // line follows edits above it. Numbers out of range are ignored.
    void SetBookmark(int n);
    void SetBookmark(int n, int line, int column);
    void ClearBookmark(int n);
    std::optional<TCaretPos> Bookmark(int n) const;
    // Moves the caret to the bookmark; false when it is not set.
    bool GotoBookmark(int n);

    // Search. FindText returns the position of the first match at or after fromPos (backwards: the
    // last one ending at or before it), or -1; an empty text or an invalid pattern finds nothing.
    // It selects nothing.
    int FindText(const QString& text, int fromPos, TSearchOptions options, int* matchLength = nullptr) const;
    // Finds like FindText, selects the match and gives the replacement with "\0".."\9" expanded to
    // the pattern's groups (regular expressions only; "\\" is a backslash). Returns the position or -1.
    int FindReplace(const QString& text, const QString& replacement, int fromPos, TSearchOptions options,
                    QString* expanded = nullptr);
    // Replaces the next match from fromPos and selects the new text; returns 1, or 0 when none or read-only.
    int ReplaceText(const QString& text, const QString& replacement, int fromPos, TSearchOptions options);
    // Replaces every match (the direction is ignored) as one undoable step; returns how many.
    int ReplaceAll(const QString& text, const QString& replacement, TSearchOptions options);

    // ---- for the find and replace dialogs and the print preview
    // Batches the repainting of line changes between the two calls (they nest), so a long run of
    // replacements repaints once at the end.
    void BeginLinesUpdate();
    void EndLinesUpdate();
    // Draws page `page` (from 1) of the highlighted text into rect of the painter's device, laid
    // out at that device's resolution with long lines wrapped; true when text follows the page.
    // Pages are found from the first on, so drawing 1, 2, 3 ... in order formats each page once.
    // A rectangle too small for one line of the text raises, rather than leave the rest unprinted.
    bool RenderPage(QPainter& painter, const QRect& rect, int page);

    // Appearance. The font applies to every highlighting class and the margins.
    QFont Font() const { return FFont; }
    void SetFont(const QFont& font);
    QColor HighlightColor(TSqlStyle style) const;
    void SetHighlightColor(TSqlStyle style, const QColor& color);
    bool HighlightBold(TSqlStyle style) const;
    void SetHighlightBold(TSqlStyle style, bool bold);
    QColor BackgroundColor() const { return FBackground; }
    void SetBackgroundColor(const QColor& color);
    // The colour of plain text (the Default and Identifier classes).
    QColor TextColor() const { return HighlightColor(TSqlStyle::Default); }
    void SetTextColor(const QColor& color);
    void SetMarginColor(const QColor& color);
    // The colours and bold flags as one text, for the settings store; false (nothing changed
    // beyond the entries read) for text that is not of that form.
    QString HighlightStyles() const;
    bool SetHighlightStyles(const QString& styles);
    // How the connection's server reads SQL text: a backslash escapes inside a string, "#" starts
    // a comment, double quotes enclose a name (highlighted as a quoted name) rather than a string.
    void SetLexicalRules(bool backslashEscapes, bool hashComments, bool doubleQuotedNames);
    // The highlighting class of the character at pos, as the editor shows it.
    TSqlStyle StyleAt(int pos) const;

    // ---- Editor settings, key assignments, the editor's lists and its preferences dialog.

    // What the options page of the preferences sets.
    struct TEditorSettings {
        int TabWidth = 8;
        int IndentWidth = 0; // 0: the tab width
        int RightMargin = 80;
        bool RightMarginShown = false;
        bool LineNumbers = true;
        bool AutoIndent = false;
        bool KeepTabs = true; // indent with tab characters
        bool WrapGlyph = false;
        bool operator==(const TEditorSettings&) const = default;
    };
    TEditorSettings Settings() const;
    void SetSettings(const TEditorSettings& settings);
    // The settings the query editors are designed with: Courier New of 10 points, tab width 4,
    // indent step 1, right margin shown at column 80, selected text white on blue, auto-indent,
    // line numbers, tab characters kept.
    void UseQueryEditorSettings();

    // The key of each editor command, as bytes for the settings store; false (nothing changed
    // beyond the entries read) for bytes not of that form. Commands are named as QScintilla
    // names them (its command descriptions).
    QByteArray KeyAssignments() const;
    bool SetKeyAssignments(const QByteArray& bytes);
    QKeySequence CommandKey(const QString& command) const;
    bool SetCommandKey(const QString& command, const QKeySequence& key);
    QStringList CommandNames() const;

    // Auto-correction: typing a listed word followed by a blank or a line break replaces it.
    // Templates: Ctrl+J replaces the template name before the caret by its text ("|" marks where
    // the caret goes). Both keep the order they were given in.
    struct TTextPair {
        QString Name;
        QString Text;
        bool operator==(const TTextPair&) const = default;
    };
    std::vector<TTextPair> AutoReplaceList;
    std::vector<TTextPair> CodeTemplates;
    // The lists' files (UTF-8 text of a format of our own, at most MaxListFileSize bytes). A load
    // that fails changes nothing; a save replaces the file only once the new one is complete,
    // keeping the old file's mode (new files 0644) and writing through a link to its target. All
    // four raise Exception naming the file on failure.
    static constexpr qint64 MaxListFileSize = 16 * 1024 * 1024;
    void LoadCodeTemplates(const QString& path);
    void SaveCodeTemplates(const QString& path) const;
    void LoadAutoReplaceList(const QString& path);
    void SaveAutoReplaceList(const QString& path) const;
    // Expands the template whose name ends at the caret; false when none does.
    bool ExpandTemplate();

    // The preferences dialog (pages options, highlighting, keys, auto-correction, templates);
    // true when the user confirmed it and its choices were applied.
    bool ShowPreferences(QWidget* parent = nullptr);
    // Runs the dialog modally; tests replace it to fill the dialog and answer.
    static std::function<bool(TEditorPreferencesDialog& dialog)> RunPreferencesDialog;

    // Files dropped onto the editor; unset: the first file is loaded.
    std::function<void(const QStringList& paths)> OnDropFiles;
    // What a drop of those files does.
    void DropFiles(const QStringList& paths);

    // What a printout carries besides the text (and the line numbers the editor shows): a header
    // line with the file title, the date and the page number, black text on white instead of the
    // highlighting's colours, long lines wrapped. An editor prints plainly until told otherwise.
    struct TPrintOptions {
        bool FileName = false;
        bool Date = false;
        bool PageNumbers = false;
        bool Monochrome = false;
        bool LineWrap = true;
    };
    TPrintOptions PrintOptions;
    // Prints the whole text with the printer's settings; a valid page rectangle (printer pixels,
    // from the paper's corner) bounds the text and the header on every page. Returns false when
    // printing failed.
    bool Print(QPrinter& printer, const QRect& pageRect = {});

    // Events. OnKeyDown sees every key first and drops it by returning true; OnKeyPress then sees
    // the text a key types ("\r" for Enter, control characters included) and drops it the same way.
    std::function<void()> OnChange;
    std::function<void()> OnSelectionChange;
    std::function<void(int line, int column)> OnCaretMove;
    std::function<bool(QKeyEvent& key)> OnKeyDown;
    std::function<bool(const QString& text)> OnKeyPress;

    // Conversions between the characters of this interface and QScintilla's byte positions.
    long BytePos(int pos) const;
    int CharPos(long bytePos) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct TMatch {
        int Pos = -1;
        int Length = 0;
        QStringList Groups;
    };
    struct TStyleLook {
        QColor Color;
        bool Bold = false;
        bool Italic = false;
    };
    TMatch Find(const QString& doc, const QString& text, int fromPos, const TSearchOptions& options) const;
    static QString Expand(const QString& replacement, const TMatch& match, bool regEx);
    void ApplyStyle(TSqlStyle style);
    void UpdateMarginWidth();
    void NotifyCaretMove();
    int LineLengthChars(int line) const;

    // For the dialogs and the preview.
    int FLinesUpdateDepth = 0;
    std::vector<long> FPageStarts; // byte position of each page found, from page 1
    QRect FPageRect;
    QSize FPageDpi;

    QsciLexerSQL* FLexer = nullptr;
    QFont FFont;
    QColor FBackground;
    std::array<TStyleLook, 8> FStyles;
    std::array<int, BookmarkCount> FBookmarkHandles;
    std::array<int, BookmarkCount> FBookmarkColumns;
    QString FFileTitle;
    TFileTextFormat FFileFormat;
    bool FFileShownOnly = false;
    // The text is replaced: a file only shown is no longer in the editor.
    void ReleaseFileShownOnly();
    bool FDoubleQuotedNames = false;
    bool FForcedModified = false;
    bool FHideSelection = true;
    int FMarginDigits = 0;
    TCaretPos FLastCaret;

    // The line break the editor writes: CR LF, CR or LF after its end-of-line mode.
    QString EditorLineBreak() const;
    // Back to the left edge after the whole text was replaced.
    void ScrollToLeftEdge();
    // Auto-correction of the word before the caret; true when it replaced one.
    bool AutoCorrect();
    int FRightMargin = 80;
    bool FRightMarginShown = false;
    bool FWrapGlyph = false;

    // The journal of edit kinds.
    void JournalModified(int modificationType);
    // An undo or redo step was made: its kind moves to the other list.
    void JournalStep(bool undo);
    // Undo or redo of one step, told to the container as one change.
    void QuietStep(bool undo);
    void GroupStep(bool undo);
    std::vector<int> FUndoKinds;
    std::vector<int> FRedoKinds;
    // The kind that a change made now gets, set while a key or a clipboard command runs.
    int FPendingKind = ekOther;
};
