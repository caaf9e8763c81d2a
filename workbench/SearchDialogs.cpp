/*
 * Builds non-modal Find and Replace dialogs over a TSyntaxMemo on a shared base. The base creates
 * the find box, option boxes, direction buttons and OK/Cancel. It keeps FFields, FOptionsCol and
 * FButtons so the Replace dialog can add its replacement row, prompt box and Replace All button.
 * Execute records the start text, option flags, history store and editor, then calls FormShow to
 * fill the boxes and shows the dialog. Each search turns the boxes into flags with ReadOptions,
 * picks its start with SearchStart, adds the texts to the histories and calls the editor. Closing
 * the dialog through done hides the editor's selection and saves the histories to Store.
 */
#include "workbench/SearchDialogs.h"

#include "platform/SysUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Start null; nothing shown here sets them.
TEdFindDlg* EdFindDlg = nullptr;
TEdReplDlg* EdReplDlg = nullptr;

namespace {

// Ends the undo group and the disabled prompt box of a prompted Replace All, also on failure.
struct TReplaceAllScope {
    // A QPointer, so the destructor skips the editor when it was deleted during a question.
    QPointer<TSyntaxMemo> Editor;
    QCheckBox* PromptBox;
    ~TReplaceAllScope()
    {
        // Re-enabled on every exit, whether or not the editor still exists.
        PromptBox->setEnabled(true);
        if (!Editor)
            return;
        Editor->EndUndoGroup();
        Editor->viewport()->update();
    }
};

// Used for both the find box and the replacement box.
QComboBox* NewHistoryBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    // The dialog decides where a text goes in the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Wide enough for 24 characters, whatever the items hold.
    box->setMinimumContentsLength(24);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// In list order, which is the order the store receives.
QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared parts

TEdSearchDialog::TEdSearchDialog(const QString& objectName, const QString& caption) : QDialog(nullptr)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Stays above the main window while the user goes on editing there.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    setModal(false);

    FindHistoryBox = NewHistoryBox(this, "FindHistoryBox");
    // "&" gives the label an Alt shortcut, and the buddy passes focus on to the box.
    auto* findLabel = new QLabel(QStringLiteral("&Text to find"), this);
    findLabel->setBuddy(FindHistoryBox);
    // Kept as a member so the Replace dialog can add its row 1 below the find row.
    FFields = new QGridLayout;
    FFields->addWidget(findLabel, 0, 0);
    FFields->addWidget(FindHistoryBox, 0, 1);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    UseCaseBox = new QCheckBox(QStringLiteral("&Case sensitive"), options);
    UseCaseBox->setObjectName(QStringLiteral("UseCaseBox"));
    WholeWordBox = new QCheckBox(QStringLiteral("&Whole words"), options);
    WholeWordBox->setObjectName(QStringLiteral("WholeWordBox"));
    RegExBox = new QCheckBox(QStringLiteral("&Regular expressions"), options);
    RegExBox->setObjectName(QStringLiteral("RegExBox"));
    // Kept as a member so the Replace dialog can add its prompt box below these three.
    FOptionsCol = new QVBoxLayout(options);
    FOptionsCol->addWidget(UseCaseBox);
    FOptionsCol->addWidget(WholeWordBox);
    FOptionsCol->addWidget(RegExBox);

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    FwdDirection = new QRadioButton(QStringLiteral("Forwar&d"), direction);
    FwdDirection->setObjectName(QStringLiteral("FwdDirection"));
    BackDirection = new QRadioButton(QStringLiteral("&Back"), direction);
    BackDirection->setObjectName(QStringLiteral("BackDirection"));
    // Forward is the default until ShowOptions applies the options.
    FwdDirection->setChecked(true);
    auto* directionCol = new QVBoxLayout(direction);
    directionCol->addWidget(FwdDirection);
    directionCol->addWidget(BackDirection);
    directionCol->addStretch();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Kept as a member so Replace All can be inserted between OK and Cancel.
    FButtons = new QVBoxLayout;
    FButtons->addWidget(OKButton);
    FButtons->addWidget(CancelButton);
    FButtons->addStretch();

    auto* groups = new QHBoxLayout;
    groups->addWidget(options);
    groups->addWidget(direction);
    auto* left = new QVBoxLayout;
    left->addLayout(FFields);
    left->addLayout(groups);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(FButtons);

    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // OK follows whether the find text is empty while the user types.
    connect(FindHistoryBox, &QComboBox::editTextChanged, this, [this](const QString&) { UpdateButtons(); });
}

void TEdSearchDialog::SetEditor(TSyntaxMemo* editor)
{
    // When the editor changes while the dialog is open, the old editor hides its selection again.
    if (FEditor && FEditor != editor && isVisible())
        FEditor->SetHideSelection(true);
    FEditor = editor;
}

void TEdSearchDialog::Execute(const QString& startText, TEdSearchOptions options, TEdPersistent* store,
                              TSyntaxMemo* editor)
{
    // The dialog is already showing for the same store. In that case FormShow does not refill the
    // lists, so entries typed since stay.
    const bool open = isVisible() && Store == store;
    StartText = startText;
    Options = options;
    Store = store;
    SetEditor(editor);
    // The editor keeps showing its selection while the dialog has the focus.
    if (FEditor)
        FEditor->SetHideSelection(false);
    FormShow(!open);
    show();
    raise();
    activateWindow();
    FindHistoryBox->setFocus();
    // Everything is selected, so typing replaces the shown text.
    FindHistoryBox->lineEdit()->selectAll();
}

void TEdSearchDialog::ShowOptions()
{
    UseCaseBox->setChecked(Options & soMatchCase);
    WholeWordBox->setChecked(Options & soWholeWord);
    RegExBox->setChecked(Options & soRegEx);
    (Options & soBackwards ? BackDirection : FwdDirection)->setChecked(true);
}

void TEdSearchDialog::ReadOptions()
{
    // Options is rebuilt from the four boxes alone, so any other bit in it, such as
    // soNoFindDialog, is dropped here.
    Options = (UseCaseBox->isChecked() ? soMatchCase : 0u) | (WholeWordBox->isChecked() ? soWholeWord : 0u) |
              (RegExBox->isChecked() ? soRegEx : 0u) | (BackDirection->isChecked() ? soBackwards : 0u);
}

void TEdSearchDialog::UpdateButtons()
{
    OKButton->setEnabled(!FindHistoryBox->currentText().isEmpty());
}

// Accept, reject and closing the window all end here. A failure saving the histories is reported,
// and the dialog still closes.
void TEdSearchDialog::done(int result)
{
    if (FEditor)
        FEditor->SetHideSelection(true);
    try {
        if (Store)
            SaveHistories();
    } catch (const std::exception& e) {
        Report(e);
    }
    QDialog::done(result);
}

int TEdSearchDialog::SearchStart(const QString& text, const TSearchOptions& options, bool exactCase)
{
    // Worked example: in "abcabc" with "abc" selected at 0, a forward search starts at 1, so the
    // next match is the one at 3.
    int start = FEditor->SelStart();
    // A backward search from the selection start passes the selection by itself.
    if (options.Backwards)
        return start;
    bool selected;
    if (options.RegEx) {
        int length = 0;
        // A regex counts as selected only when its match starts at the selection and has the
        // selection's length.
        selected = FEditor->FindText(text, start, options, &length) == start && length == FEditor->SelLength();
    } else {
        // The Replace dialog passes exactCase true, so there only a selection with the same case
        // counts as the current match.
        selected = FEditor->SelText().compare(text, exactCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
    }
    // The start is never moved past the end of the text.
    if (selected && start < FEditor->TextLength()) {
        ++start;
        FEditor->SetSelStart(start);
    }
    return start;
}

void TEdSearchDialog::SelectStartText()
{
    // Compared without regard to case, so a text differing only in case is not added twice.
    int at = FindHistoryBox->findText(StartText, Qt::MatchFixedString);
    if (at < 0) {
        // A start text not yet listed is appended at the end of the list.
        FindHistoryBox->addItem(StartText);
        at = FindHistoryBox->count() - 1;
    }
    FindHistoryBox->setCurrentIndex(at);
    // The box shows the listed spelling, so a start text "Select" with "SELECT" listed shows
    // "SELECT".
    FindHistoryBox->setEditText(FindHistoryBox->itemText(at));
}

void TEdSearchDialog::Remember(QComboBox* combo, const QString& text)
{
    // Only an exact, case-sensitive duplicate is skipped. A text differing in case goes to the
    // top, and a listed text is not moved.
    if (combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    combo->insertItem(0, text);
    combo->setCurrentIndex(0);
}

void TEdSearchDialog::NotFound(const QString& text)
{
    Dialogs().ShowMessage(QStringLiteral("\"%1\" not found").arg(text));
}

void TEdSearchDialog::Report(const std::exception& e)
{
    // Anything other than the program's Exception is wrapped in one carrying its what() text.
    const auto* ours = dynamic_cast<const Exception*>(&e);
    const Exception error = ours ? *ours : Exception(QString::fromUtf8(e.what()));
    // When no application object exists, a plain error box is shown instead.
    if (TApplication* app = Application())
        app->HandleException(error);
    else
        Dialogs().MessageDlg(error.Message(), mtError, mbOK);
}

// ---------------------------------------------------------------------------------------------
// Find

TEdFindDlg::TEdFindDlg() : TEdSearchDialog(QStringLiteral("EdFindDlg"), QStringLiteral("Find text..."))
{
    // Each derived dialog connects OK to its own handler; the base connects none.
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

void TEdFindDlg::FormShow(bool fill)
{
    // Without fill, entries typed in the open dialog stay.
    if (fill) {
        FindHistoryBox->clear();
        if (Store)
            FindHistoryBox->addItems(Store->FindHistory());
    }
    SelectStartText();
    ShowOptions();
    UpdateButtons();
}

void TEdFindDlg::FindAgain(TSyntaxMemo* editor)
{
    // Without an editor nothing happens, not even SetEditor.
    if (!editor)
        return;
    SetEditor(editor);
    // After a Replace All from a find dialog never shown, its own text is still empty.
    if (FindHistoryBox->currentText().isEmpty() && Store && !Store->SearchText.isEmpty()) {
        FindHistoryBox->setEditText(Store->SearchText);
        // The stored options carry soNoFindDialog as well; ShowOptions reads only the four option
        // bits.
        Options = Store->SearchOptions;
        ShowOptions();
    }
    // Searches at once without showing the dialog.
    OKButtonClick();
}

void TEdFindDlg::OKButtonClick()
{
    if (!FEditor)
        return;
    ReadOptions();
    const QString text = FindHistoryBox->currentText();
    if (text.isEmpty())
        return;
    const TSearchOptions options = TSearchOptions::FromFlags(Options);
    const int start = SearchStart(text, options, options.MatchCase);
    Remember(FindHistoryBox, text);
    if (Store) {
        // Stored before the search, so find-again has the text even when nothing is found.
        Store->SetSearchText(text);
        Store->SetSearchOptions(Options | soNoFindDialog);
    }
    int length = 0;
    int pos = FEditor->FindText(text, start, options, &length);
    // An empty match at the caret would be found there again by every backward search.
    if (options.Backwards && pos >= 0 && pos == start && length == 0 && start > 0)
        pos = FEditor->FindText(text, start - 1, options, &length);
    if (pos < 0) {
        NotFound(text);
        return;
    }
    // A plain text selects its own length; a regex selects the length of its match.
    FEditor->Select(pos, options.RegEx ? length : static_cast<int>(text.size()));
}

void TEdFindDlg::SaveHistories()
{
    // Remember puts new texts at the top, so the newest comes first.
    Store->SaveFindHistory(Items(FindHistoryBox));
}

// ---------------------------------------------------------------------------------------------
// Replace

TEdReplDlg::TEdReplDlg() : TEdSearchDialog(QStringLiteral("EdReplDlg"), QStringLiteral("Find and replace text..."))
{
    ReplHistoryBox = NewHistoryBox(this, "ReplHistoryBox");
    auto* replLabel = new QLabel(QStringLiteral("Replace with"), this);
    replLabel->setBuddy(ReplHistoryBox);
    FFields->addWidget(replLabel, 1, 0);
    FFields->addWidget(ReplHistoryBox, 1, 1);
    PromptOnReplBox = new QCheckBox(QStringLiteral("&Prompt on Replace"), this);
    PromptOnReplBox->setObjectName(QStringLiteral("PromptOnReplBox"));
    FOptionsCol->addWidget(PromptOnReplBox);
    ReplaceAllButton = new QPushButton(QStringLiteral("Replace All"), this);
    ReplaceAllButton->setObjectName(QStringLiteral("ReplaceAllButton"));
    // At index 1 the buttons run OK, Replace All, Cancel and then the stretch.
    FButtons->insertWidget(1, ReplaceAllButton);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { ReplaceAllButtonClick(); });
    // The replacement is made after the option boxes, so Tab would reach it only after them.
    QWidget* order[] = {FindHistoryBox, ReplHistoryBox, UseCaseBox, WholeWordBox,     RegExBox,    PromptOnReplBox,
                        FwdDirection,   BackDirection,  OKButton,   ReplaceAllButton, CancelButton};
    // Each widget is linked to the next, chaining the whole array.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TEdReplDlg::FormShow(bool fill)
{
    if (fill) {
        // The lists hold the stored texts, but the boxes show only what this run put there: the
        // start text, or what was typed last; never the first stored entry by itself.
        const QString typedFind = FindHistoryBox->currentText();
        const QString typedReplace = ReplHistoryBox->currentText();
        FindHistoryBox->clear();
        ReplHistoryBox->clear();
        if (Store) {
            FindHistoryBox->addItems(Store->FindHistory());
            ReplHistoryBox->addItems(Store->ReplaceHistory());
        }
        // Clearing the current index first keeps a stored entry from filling the box before the
        // typed text is put back.
        ReplHistoryBox->setCurrentIndex(-1);
        ReplHistoryBox->setEditText(typedReplace);
        if (StartText.isEmpty()) {
            FindHistoryBox->setCurrentIndex(-1);
            FindHistoryBox->setEditText(typedFind);
        }
    }
    // Also runs when the lists are not refilled, so a new start text replaces the text of an open
    // dialog.
    if (!StartText.isEmpty())
        SelectStartText();
    ShowOptions();
    UpdateButtons();
}

void TEdReplDlg::UpdateButtons()
{
    TEdSearchDialog::UpdateButtons();
    // Replace All can be pressed exactly when OK can.
    ReplaceAllButton->setEnabled(OKButton->isEnabled());
}

int TEdReplDlg::AskReplace(const QString& findText, const QString& replacement) const
{
    // The caller compares the answer with mrYes and mrCancel.
    return Dialogs().MessageDlg(
        QStringLiteral("Replace this instance of \"%1\" with \"%2\" ?").arg(findText, replacement), mtConfirmation,
        mbYes | mbNo | mbCancel);
}

void TEdReplDlg::OKButtonClick()
{
    if (!FEditor)
        return;
    ReadOptions();
    const QString findText = FindHistoryBox->currentText();
    const QString replacement = ReplHistoryBox->currentText();
    if (findText.isEmpty())
        return;
    const TSearchOptions options = TSearchOptions::FromFlags(Options);
    const int start = SearchStart(findText, options, true);
    Remember(FindHistoryBox, findText);
    Remember(ReplHistoryBox, replacement);
    QString expanded;
    // A negative result means no match. On a match, expanded receives the replacement text and the
    // match is left selected, which SetSelText below replaces.
    if (FEditor->FindReplace(findText, replacement, start, options, &expanded) < 0) {
        NotFound(findText);
        return;
    }
    // Answering No or Cancel leaves the match selected and unchanged.
    if (PromptOnReplBox->isChecked() && AskReplace(findText, replacement) != mrYes)
        return;
    // A read-only editor is searched, never changed.
    if (!FEditor->ReadOnly())
        FEditor->SetSelText(expanded);
}

void TEdReplDlg::ReplaceAllButtonClick()
{
    if (!FEditor)
        return;
    // The loop keeps working on this editor even if another editor is set while a question is
    // open.
    TSyntaxMemo* editor = FEditor;
    ReadOptions();
    const QString findText = FindHistoryBox->currentText();
    const QString replacement = ReplHistoryBox->currentText();
    if (findText.isEmpty())
        return;
    Remember(FindHistoryBox, findText);
    Remember(ReplHistoryBox, replacement);
    // Every match from the start of the text: a backward run from there would find none.
    TSearchOptions options = TSearchOptions::FromFlags(Options);
    options.Backwards = false;
    const bool prompt = PromptOnReplBox->isChecked();
    if (Store) {
        Store->SetSearchText(findText);
        Store->SetSearchOptions(Options | soNoFindDialog);
    }
    if (!prompt) {
        // One pass over the text as it stands, replaced as one step: a search of the whole text
        // per match would take minutes on a large script.
        editor->ReplaceAll(findText, replacement, options);
        editor->viewport()->update();
        return;
    }

    // The undo group is ended by the scope's destructor on every way out of the loop.
    editor->BeginUndoGroup();
    // The prompt setting cannot be changed in the middle of the run.
    PromptOnReplBox->setEnabled(false);
    TReplaceAllScope scope{editor, PromptOnReplBox};
    // The run starts at the beginning of the text, whatever the caret was.
    editor->SetSelStart(0);
    int position = 0;
    for (;;) {
        QString expanded;
        const int pos = editor->FindReplace(findText, replacement, position, options, &expanded);
        if (pos < 0)
            break;
        // The match is still selected after FindReplace, so its length is read from the selection.
        const int matchLength = editor->SelLength();
        const int answer = AskReplace(findText, replacement);
        // The editor may have gone while the question was open.
        if (answer == mrCancel || !scope.Editor)
            break;
        const bool replace = answer == mrYes;
        // A match that is skipped, or one in a read-only editor, is stepped over unchanged.
        int end = pos + matchLength;
        if (replace && !editor->ReadOnly()) {
            editor->SetSelText(expanded);
            // The search goes on after the inserted text. Replacing "a" with "aa" in "aaa" resumes
            // at 2 and finds the original second "a", never the text just inserted.
            end = pos + static_cast<int>(expanded.size());
        }
        editor->SetSelStart(end);
        position = end;
        // An empty match ("x*", "^") would be found at the same place for ever: step over the
        // character after it.
        if (matchLength == 0) {
            const QString text = editor->Text();
            // An empty match at the end of the text ends the run.
            if (position >= text.size())
                break;
            // Two units are stepped over a surrogate pair, so the position never falls between the
            // halves of one character.
            position += position + 1 < text.size() && text[position].isHighSurrogate() ? 2 : 1;
        }
    }
}

void TEdReplDlg::SaveHistories()
{
    // Both lists are saved, find first, each in box order.
    Store->SaveFindHistory(Items(FindHistoryBox));
    Store->SaveReplaceHistory(Items(ReplHistoryBox));
}
