// The find and replace dialogs of the query editors: non-modal, on top, open until closed, so
// OK finds the next match again and again. Their texts are remembered in a TEdPersistent.
#pragma once

#include "platform/ui/SyntaxMemo.h"
#include "workbench/SearchHistory.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// What the two dialogs share: the find combo, the option boxes, the direction and the life of
// the editor's selection while the dialog is open.
class TEdSearchDialog : public QDialog {
    Q_OBJECT
public:
    // Hands the dialog what it works with and shows it (again).
    void Execute(const QString& startText, TEdSearchOptions options, TEdPersistent* store, TSyntaxMemo* editor);

    TEdPersistent* Store = nullptr;
    QString StartText;
    TEdSearchOptions Options = 0;
    TSyntaxMemo* Editor() const { return FEditor; }
    // The editor searched; the one it replaces shows its selection only while focused again.
    void SetEditor(TSyntaxMemo* editor);

    QComboBox* FindHistoryBox;
    QCheckBox* UseCaseBox;
    QCheckBox* WholeWordBox;
    QCheckBox* RegExBox;
    QRadioButton* FwdDirection;
    QRadioButton* BackDirection;
    QPushButton* OKButton;
    QPushButton* CancelButton;

    void ShowOptions();
    void ReadOptions();

protected:
    TEdSearchDialog(const QString& objectName, const QString& caption);
    // Sets the dialog up when it is shown; fill refills the combos from the store, which a dialog
    // shown again while open must not do (it would drop the texts searched since it opened). The
    // buttons follow the find text.
    virtual void FormShow(bool fill) = 0;
    virtual void UpdateButtons();
    // Stores the histories when the dialog closes.
    virtual void SaveHistories() = 0;
    void done(int result) override;

    // The position a forward search starts from: the selection start, one character on when the
    // selection already is a match (for a pattern: the match found there), so a search never
    // stops on the occurrence that is selected. Moves the selection start accordingly.
    int SearchStart(const QString& text, const TSearchOptions& options, bool exactCase);
    // Selects the start text in the find combo, added at its end when the combo lacks it.
    void SelectStartText();
    // Puts the text at the top of the combo when the combo lacks it, and selects it.
    static void Remember(QComboBox* combo, const QString& text);
    static void NotFound(const QString& text);
    // A failure to store the histories goes to the application-wide handler.
    static void Report(const std::exception& e);

    QGridLayout* FFields;     // label and combo rows
    QVBoxLayout* FButtons;    // the button column
    QVBoxLayout* FOptionsCol; // the options group's boxes
    QPointer<TSyntaxMemo> FEditor;
};

class TEdFindDlg : public TEdSearchDialog {
    Q_OBJECT
public:
    TEdFindDlg();
    // Runs the OK action on the editor (made the dialog's editor), whether the dialog shows or not.
    void FindAgain(TSyntaxMemo* editor);
    void OKButtonClick();

protected:
    void FormShow(bool fill) override;
    void SaveHistories() override;
};

class TEdReplDlg : public TEdSearchDialog {
    Q_OBJECT
public:
    TEdReplDlg();
    QComboBox* ReplHistoryBox;
    QCheckBox* PromptOnReplBox;
    QPushButton* ReplaceAllButton;
    // Replaces the next match once.
    void OKButtonClick();
    void ReplaceAllButtonClick();

protected:
    void FormShow(bool fill) override;
    void UpdateButtons() override;
    void SaveHistories() override;

private:
    // "Replace this instance of ..."; the answer mrYes, mrNo or mrCancel.
    int AskReplace(const QString& findText, const QString& replacement) const;
};

extern TEdFindDlg* EdFindDlg;
extern TEdReplDlg* EdReplDlg;
