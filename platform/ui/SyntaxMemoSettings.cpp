// The editor's settings, key assignments, auto-correction and templates with their list files,
// dropped files and its preferences dialog.
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditorPreferencesDialog.h"
#include "platform/ui/SyntaxMemo.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

#include <cstdint>

#include <sys/stat.h>

// A replaceable hook that runs the dialog and reports whether it was accepted. By default it runs
// the dialog modally and is true only on Accepted. If the hook is null, ShowPreferences returns
// false without applying anything.
std::function<bool(TEditorPreferencesDialog& dialog)> TSyntaxMemo::RunPreferencesDialog =
    [](TEditorPreferencesDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

namespace {

// Margin 0 carries the line numbers in both Settings and SetSettings.
constexpr int kLineNumberMargin = 0;

// Letters, digits and underscore make up the words that WordStartBefore scans back over, which are
// the names of auto-corrections and templates.
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A linear search by description that returns the first match, or null when there is none.
// Descriptions serve as the command names that CommandNames lists and that CommandKey and
// SetCommandKey look up.
QsciCommand* FindCommand(QsciCommandSet* set, const QString& description)
{
    for (QsciCommand* command : set->commands())
        if (command->description() == description)
            return command;
    return nullptr;
}

// Least significant byte first, so 0x01020304 is appended as 04 03 02 01. Going through uint32
// keeps the two's-complement bits of negative values.
void PutInt32(QByteArray& out, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}

// Reads the four bytes from at to at+3, so the caller must ensure they exist. SetKeyAssignments
// does this by accepting only lengths that are whole multiples of 12.
std::int32_t GetInt32(const QByteArray& in, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

} // namespace

// ---- settings

TSyntaxMemo::TEditorSettings TSyntaxMemo::Settings() const
{
    TEditorSettings s;
    s.TabWidth = tabWidth();
    s.IndentWidth = indentationWidth();
    // The right margin and the wrap glyph are read back from the fields that SetSettings stored,
    // not from the widget.
    s.RightMargin = FRightMargin;
    s.RightMarginShown = FRightMarginShown;
    s.LineNumbers = marginLineNumbers(kLineNumberMargin);
    s.AutoIndent = autoIndent();
    s.KeepTabs = indentationsUseTabs();
    s.WrapGlyph = FWrapGlyph;
    return s;
}

void TSyntaxMemo::SetSettings(const TEditorSettings& settings)
{
    // Out-of-range values are clamped rather than rejected: a zeroed settings record gives a tab
    // width of 1, an indent width of 0 and a right margin of 1.
    setTabWidth(std::max(1, settings.TabWidth));
    setIndentationWidth(std::max(0, settings.IndentWidth));
    FRightMargin = std::max(1, settings.RightMargin);
    FRightMarginShown = settings.RightMarginShown;
    setEdgeColumn(FRightMargin);
    setEdgeMode(FRightMarginShown ? EdgeLine : EdgeNone);
    setMarginLineNumbers(kLineNumberMargin, settings.LineNumbers);
    FMarginDigits = 0;
    UpdateMarginWidth();
    setAutoIndent(settings.AutoIndent);
    setIndentationsUseTabs(settings.KeepTabs);
    FWrapGlyph = settings.WrapGlyph;
    // One flag turns on both word wrap and the wrap marker drawn by the text.
    setWrapMode(FWrapGlyph ? WrapWord : WrapNone);
    setWrapVisualFlags(FWrapGlyph ? WrapFlagByText : WrapFlagNone);
}

void TSyntaxMemo::UseQueryEditorSettings()
{
    // This is a fixed preset. The TypeWriter hint lets Qt fall back to some monospace face if
    // Courier New is missing.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    SetFont(font);
    TEditorSettings s;
    s.TabWidth = 4;
    s.IndentWidth = 1;
    s.RightMargin = 80;
    s.RightMarginShown = true;
    s.LineNumbers = true;
    s.AutoIndent = true;
    s.KeepTabs = true;
    s.WrapGlyph = false;
    SetSettings(s);
    setSelectionForegroundColor(Qt::white);
    setSelectionBackgroundColor(Qt::blue);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// ---- keys

QStringList TSyntaxMemo::CommandNames() const
{
    QStringList out;
    for (QsciCommand* command : const_cast<TSyntaxMemo*>(this)->standardCommands()->commands())
        out << command->description();
    return out;
}

QKeySequence TSyntaxMemo::CommandKey(const QString& command) const
{
    QsciCommand* c = FindCommand(const_cast<TSyntaxMemo*>(this)->standardCommands(), command);
    // The result is an empty sequence both for an unknown command and for a command whose key is
    // 0.
    return c && c->key() ? QKeySequence(c->key()) : QKeySequence();
}

bool TSyntaxMemo::SetCommandKey(const QString& command, const QKeySequence& key)
{
    QsciCommand* c = FindCommand(standardCommands(), command);
    // A command holds one combined key code, so sequences of more than one chord are refused. On
    // any false return the command is left unchanged.
    if (!c || key.count() > 1)
        return false;
    // An empty sequence stores 0, which clears the command's key.
    const int combined = key.isEmpty() ? 0 : key[0].toCombined();
    if (combined && !QsciCommand::validKey(combined))
        return false;
    c->setKey(combined);
    return true;
}

QByteArray TSyntaxMemo::KeyAssignments() const
{
    // Three little-endian 32-bit numbers a command: its number, its key and its second key.
    QByteArray out;
    // Each command in the set's order adds one 12-byte record, so the array's size is 12 times the
    // number of commands.
    for (QsciCommand* command : const_cast<TSyntaxMemo*>(this)->standardCommands()->commands()) {
        PutInt32(out, static_cast<std::int32_t>(command->command()));
        PutInt32(out, command->key());
        PutInt32(out, command->alternateKey());
    }
    return out;
}

bool TSyntaxMemo::SetKeyAssignments(const QByteArray& bytes)
{
    // A length that is not a multiple of 12 is refused before any key changes.
    if (bytes.size() % 12 != 0)
        return false;
    bool ok = true;
    const QList<QsciCommand*> commands = standardCommands()->commands();
    for (qsizetype at = 0; at < bytes.size(); at += 12) {
        const std::int32_t id = GetInt32(bytes, at);
        const std::int32_t key = GetInt32(bytes, at + 4);
        const std::int32_t alternate = GetInt32(bytes, at + 8);
        QsciCommand* found = nullptr;
        // There is no break, so if ids repeat in the set, the last command with that id wins. A
        // repeated record in the bytes simply overwrites the earlier one.
        for (QsciCommand* c : commands)
            if (static_cast<std::int32_t>(c->command()) == id)
                found = c;
        // An unknown id or an invalid key skips only that record. The other records still apply,
        // so false can follow a partial update.
        if (!found || (key && !QsciCommand::validKey(key)) || (alternate && !QsciCommand::validKey(alternate))) {
            ok = false;
            continue;
        }
        found->setKey(key);
        found->setAlternateKey(alternate);
    }
    return ok;
}

// ---- auto-correction and templates

namespace {

// The word that ends at pos: its start.
int WordStartBefore(const QString& text, int pos)
{
    // For example, in "x foo_1" with pos 7 the loop walks back to start 2, giving the word
    // "foo_1". If the character before pos is not a word character, start equals pos.
    int start = pos;
    while (start > 0 && IsWordCharacter(text[start - 1]))
        --start;
    return start;
}

const TSyntaxMemo::TTextPair* FindPair(const std::vector<TSyntaxMemo::TTextPair>& list, const QString& name)
{
    // Names match without regard to case, and the first of any duplicates wins.
    for (const TSyntaxMemo::TTextPair& p : list)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

bool TSyntaxMemo::AutoCorrect()
{
    // Nothing happens while text is selected, so only a word typed up to the caret is replaced.
    if (AutoReplaceList.empty() || isReadOnly() || SelLength() > 0)
        return false;
    const QString text = Text();
    const int pos = CaretOffset();
    const int start = WordStartBefore(text, pos);
    if (start == pos)
        return false;
    const TTextPair* pair = FindPair(AutoReplaceList, text.mid(start, pos - start));
    if (!pair)
        return false;
    // The word from its start to the caret is selected, so replacing the selection swaps exactly
    // that word for the pair's text.
    Select(start, pos - start);
    replaceSelectedText(pair->Text);
    return true;
}

bool TSyntaxMemo::ExpandTemplate()
{
    if (CodeTemplates.empty() || isReadOnly())
        return false;
    const QString text = Text();
    const int pos = CaretOffset();
    const int start = WordStartBefore(text, pos);
    const TTextPair* pair = start < pos ? FindPair(CodeTemplates, text.mid(start, pos - start)) : nullptr;
    if (!pair)
        return false;
    QString expansion = pair->Text;
    // The first '|' marks where the caret goes and is removed; any later '|' stays as text. For
    // example, the template "if (|)" expanded at start 10 inserts "if ()" with the caret at 14.
    // Without a '|', the caret lands at the end of the expansion.
    const qsizetype caret = expansion.indexOf(QLatin1Char('|'));
    if (caret >= 0)
        expansion.remove(caret, 1);
    // The group lets one undo bring back the typed name.
    BeginUndoGroup();
    Select(start, pos - start);
    replaceSelectedText(expansion);
    EndUndoGroup();
    SetSelStart(start + static_cast<int>(caret >= 0 ? caret : expansion.size()));
    return true;
}

// ---- the lists' files

namespace {

// A list file is UTF-8 text of LF-ended lines: a header line, one line a pair in the list's
// order, the name and the text parted by one tab, and an end line:
//   Tavlo editor list 1
//   <name>\t<text>
//   \end
// Names and texts write a backslash, tab, line feed and carriage return as \\ \t \n \r, so no
// line holds a raw one of them. No start of a pair's line can be "\end" ("\e" is no escape), so
// a file cut off anywhere lacks its end line. Lines ended by CR LF read too.
const QString kListHeader = QStringLiteral("Tavlo editor list 1");
// The header without its number, used to tell a file of another version apart from a file that is
// not a list at all.
const QString kListHeaderStem = QStringLiteral("Tavlo editor list ");
const QString kListEnd = QStringLiteral("\\end");

// A header of this format with another version number.
bool IsOtherListVersion(const QString& line)
{
    // At least one character must follow the stem, and all of them must be digits: "Tavlo editor
    // list 2" qualifies, while "Tavlo editor list " and "Tavlo editor list 2a" do not.
    if (!line.startsWith(kListHeaderStem) || line.size() == kListHeaderStem.size())
        return false;
    for (const QChar c : QStringView(line).mid(kListHeaderStem.size()))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString EscapeListField(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s)
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    return out;
}

// False for a raw tab or line break, or a backslash that starts none of the four escapes.
bool UnescapeListField(QStringView s, QString& out)
{
    out.clear();
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A raw tab or line break can only come from a damaged line, since EscapeListField never
        // writes one.
        const char16_t c = s[i].unicode();
        if (c == '\t' || c == '\n' || c == '\r')
            return false;
        if (c != '\\') {
            out += s[i];
            continue;
        }
        // A backslash at the very end of a field has no escape letter after it.
        if (++i == s.size())
            return false;
        switch (s[i].unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: return false;
        }
    }
    return true;
}

QByteArray ListFileBytes(const std::vector<TSyntaxMemo::TTextPair>& list)
{
    // For example, a pair named "a<tab>b" with text "x" becomes the line a\tb, a real tab, then x.
    QString text = kListHeader + QLatin1Char('\n');
    for (const TSyntaxMemo::TTextPair& pair : list)
        text += EscapeListField(pair.Name) + QLatin1Char('\t') + EscapeListField(pair.Text) + QLatin1Char('\n');
    text += kListEnd + QLatin1Char('\n');
    return text.toUtf8();
}

// The list of the file; raises Exception "Cannot load the <what>: <why>".
std::vector<TSyntaxMemo::TTextPair> LoadListFile(const QString& path, const QString& what)
{
    // fail always throws, so none of the paths that call it continue past the call.
    auto fail = [&](const QString& why) { throw Exception(QStringLiteral("Cannot load the %1: %2").arg(what, why)); };
    QByteArray bytes;
    try {
        // A read error, including a file over MaxListFileSize, is raised again with the list's
        // name in front.
        bytes = ReadBoundedFile(path, TSyntaxMemo::MaxListFileSize);
    } catch (const Exception& e) {
        fail(e.Message());
    }
    // A UTF-8 byte order mark is dropped, so files saved with one still load.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QList<QByteArray> lines = bytes.split('\n');
    // The final line break ends the last line rather than starting another.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    auto lineText = [&](qsizetype n, QString& text) {
        QByteArray& line = lines[n];
        if (line.endsWith('\r'))
            line.chop(1);
        // Each line is decoded on its own, and any invalid UTF-8 makes lineText return false,
        // which is reported as damage at that line.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(line);
        return !decoder.hasError();
    };
    auto damaged = [&](qsizetype n) { fail(QStringLiteral("%1 is damaged at line %2").arg(path).arg(n + 1)); };

    QString line;
    // An empty file yields one empty line here, which fails the header check and is reported as
    // not an editor list file.
    if (!lineText(0, line) || line != kListHeader)
        fail(IsOtherListVersion(line) ? QStringLiteral("%1 is of another version of the editor list format").arg(path)
                                      : QStringLiteral("%1 is not an editor list file").arg(path));
    std::vector<TSyntaxMemo::TTextPair> list;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        if (!lineText(n, line))
            damaged(n);
        if (line == kListEnd) {
            // Anything after the end line counts as damage, reported at the number of the line
            // that follows it.
            if (n != lines.size() - 1)
                damaged(n + 1);
            return list;
        }
        // A file cut off inside its end line.
        if (n == lines.size() - 1 && kListEnd.startsWith(line))
            break;
        // The first tab splits the name from the text, since escaped fields hold no raw tab.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        TSyntaxMemo::TTextPair pair;
        if (tab < 0 || !UnescapeListField(QStringView(line).left(tab), pair.Name) ||
            !UnescapeListField(QStringView(line).mid(tab + 1), pair.Text))
            damaged(n);
        list.push_back(std::move(pair));
    }
    // The loop ran out of lines without meeting the end line, for example with a file holding only
    // the header.
    fail(QStringLiteral("%1 is cut short: its end line is missing").arg(path));
    return list;
}

void SaveListFile(const std::vector<TSyntaxMemo::TTextPair>& list, const QString& path, const QString& what)
{
    auto fail = [&](const QString& why) { throw Exception(QStringLiteral("Cannot save the %1: %2").arg(what, why)); };
    const QByteArray bytes = ListFileBytes(list);
    if (path.isEmpty())
        fail(QStringLiteral("no file name"));
    // A file that could not be loaded again would lose the list at the next start.
    if (bytes.size() > TSyntaxMemo::MaxListFileSize)
        fail(QStringLiteral("%1 would be larger than %2 MB")
                 .arg(path)
                 .arg(TSyntaxMemo::MaxListFileSize / (1024 * 1024)));
    // Through a link, the file it leads to is the one looked at and replaced; the link stays.
    mode_t mode = 0644;
    struct stat st;
    // stat follows symbolic links, which is why the file a link leads to is the one checked.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            fail(QStringLiteral("%1 is not a regular file").arg(path));
        mode = st.st_mode & 07777;
    }
    QString error;
    if (!WriteFileAtomic(path, bytes, mode, &error))
        fail(QStringLiteral("Unable to write %1: %2").arg(path, error));
}

} // namespace

void TSyntaxMemo::LoadCodeTemplates(const QString& path)
{
    // The assignment happens only after a successful load, so a failing load throws and keeps the
    // current list.
    CodeTemplates = LoadListFile(path, QStringLiteral("code templates"));
}

void TSyntaxMemo::SaveCodeTemplates(const QString& path) const
{
    SaveListFile(CodeTemplates, path, QStringLiteral("code templates"));
}

void TSyntaxMemo::LoadAutoReplaceList(const QString& path)
{
    AutoReplaceList = LoadListFile(path, QStringLiteral("auto-replace list"));
}

void TSyntaxMemo::SaveAutoReplaceList(const QString& path) const
{
    SaveListFile(AutoReplaceList, path, QStringLiteral("auto-replace list"));
}

// ---- dropped files

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList out;
    // Only local URLs naming existing files are kept; every other URL in the drop is ignored.
    if (!data || !data->hasUrls())
        return out;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            out << url.toLocalFile();
    return out;
}

} // namespace

void TSyntaxMemo::dragEnterEvent(QDragEnterEvent* e)
{
    // A drag carrying at least one file is taken here. Anything else, such as dragged text, goes
    // to the editor's own handling.
    if (!LocalFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(e);
}

void TSyntaxMemo::dragMoveEvent(QDragMoveEvent* e)
{
    if (!LocalFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(e);
}

void TSyntaxMemo::dropEvent(QDropEvent* e)
{
    const QStringList files = LocalFiles(e->mimeData());
    if (files.isEmpty()) {
        QsciScintilla::dropEvent(e);
        return;
    }
    e->acceptProposedAction();
    DropFiles(files);
}

void TSyntaxMemo::DropFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // A handler receives all the paths. Without one, only the first file is loaded, and a load
    // error is shown in a message box instead of being raised.
    if (OnDropFiles) {
        OnDropFiles(paths);
        return;
    }
    try {
        LoadFromFile(paths.first());
    } catch (const Exception& ex) {
        Dialogs().MessageDlg(ex.Message(), mtError, mbOK);
    }
}

// ---- preferences

bool TSyntaxMemo::ShowPreferences(QWidget* parent)
{
    TEditorPreferencesDialog dialog(*this, parent);
    if (!RunPreferencesDialog || !RunPreferencesDialog(dialog))
        return false;
    // The dialog's values reach the editor only after the hook reports acceptance.
    dialog.Apply(*this);
    return true;
}
