// The editor's settings, key assignments, auto-correction and templates, dropped files and its
// preferences dialog.
#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditorPreferencesDialog.h"
#include "platform/ui/SyntaxMemo.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMimeData>
#include <QUrl>

#include <cstdint>

std::function<bool(TEditorPreferencesDialog& dialog)> TSyntaxMemo::RunPreferencesDialog =
    [](TEditorPreferencesDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

namespace {

constexpr int kLineNumberMargin = 0;

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

QsciCommand* FindCommand(QsciCommandSet* set, const QString& description)
{
    for (QsciCommand* command : set->commands())
        if (command->description() == description)
            return command;
    return nullptr;
}

void PutInt32(QByteArray& out, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
}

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
    setWrapMode(FWrapGlyph ? WrapWord : WrapNone);
    setWrapVisualFlags(FWrapGlyph ? WrapFlagByText : WrapFlagNone);
}

void TSyntaxMemo::UseQueryEditorSettings()
{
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
    return c && c->key() ? QKeySequence(c->key()) : QKeySequence();
}

bool TSyntaxMemo::SetCommandKey(const QString& command, const QKeySequence& key)
{
    QsciCommand* c = FindCommand(standardCommands(), command);
    if (!c || key.count() > 1)
        return false;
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
    for (QsciCommand* command : const_cast<TSyntaxMemo*>(this)->standardCommands()->commands()) {
        PutInt32(out, static_cast<std::int32_t>(command->command()));
        PutInt32(out, command->key());
        PutInt32(out, command->alternateKey());
    }
    return out;
}

bool TSyntaxMemo::SetKeyAssignments(const QByteArray& bytes)
{
    if (bytes.size() % 12 != 0)
        return false;
    bool ok = true;
    const QList<QsciCommand*> commands = standardCommands()->commands();
    for (qsizetype at = 0; at < bytes.size(); at += 12) {
        const std::int32_t id = GetInt32(bytes, at);
        const std::int32_t key = GetInt32(bytes, at + 4);
        const std::int32_t alternate = GetInt32(bytes, at + 8);
        QsciCommand* found = nullptr;
        for (QsciCommand* c : commands)
            if (static_cast<std::int32_t>(c->command()) == id)
                found = c;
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
    int start = pos;
    while (start > 0 && IsWordCharacter(text[start - 1]))
        --start;
    return start;
}

const TSyntaxMemo::TTextPair* FindPair(const std::vector<TSyntaxMemo::TTextPair>& list, const QString& name)
{
    for (const TSyntaxMemo::TTextPair& p : list)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

bool TSyntaxMemo::AutoCorrect()
{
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
    const qsizetype caret = expansion.indexOf(QLatin1Char('|'));
    if (caret >= 0)
        expansion.remove(caret, 1);
    BeginUndoGroup();
    Select(start, pos - start);
    replaceSelectedText(expansion);
    EndUndoGroup();
    SetSelStart(start + static_cast<int>(caret >= 0 ? caret : expansion.size()));
    return true;
}

// ---- dropped files

namespace {

QStringList LocalFiles(const QMimeData* data)
{
    QStringList out;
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
    dialog.Apply(*this);
    return true;
}
