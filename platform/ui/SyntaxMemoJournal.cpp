// The journal of edit kinds behind grouped undo and redo.
#include "platform/ui/SyntaxMemo.h"

// Keeps a stack of edit kinds beside each of the editor's undo and redo stacks, so that grouped
// undo and redo can repeat over a run of like edits. JournalModified pushes FPendingKind when a
// user change starts a new undo step, and clears the redo kinds. The last step of each undo or
// redo moves the top kind to the other stack through JournalStep. GroupStep reads the top kind,
// then undoes or redoes once, or, for typing and key-delete runs, until the top kind changes.
int TSyntaxMemo::UndoKind() const
{
    // The result is -1 when the journal is empty or the editor has no undo step, and GroupStep
    // stops on it.
    return FUndoKinds.empty() || !isUndoAvailable() ? -1 : FUndoKinds.back();
}

int TSyntaxMemo::RedoKind() const
{
    return FRedoKinds.empty() || !isRedoAvailable() ? -1 : FRedoKinds.back();
}

void TSyntaxMemo::JournalModified(int modificationType)
{
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    if (modificationType & SC_PERFORMED_USER) {
        // Scintilla marks the first change of each undo step; later ones join that step.
        if ((modificationType & SC_STARTACTION) || FUndoKinds.empty()) {
            FUndoKinds.push_back(FPendingKind);
            FRedoKinds.clear();
        }
    } else if (modificationType & SC_LASTSTEPINUNDOREDO) {
        JournalStep(modificationType & SC_PERFORMED_UNDO);
    }
}

void TSyntaxMemo::JournalStep(bool undo)
{
    std::vector<int>& from = undo ? FUndoKinds : FRedoKinds;
    std::vector<int>& to = undo ? FRedoKinds : FUndoKinds;
    to.push_back(from.empty() ? ekOther : from.back());
    if (!from.empty())
        from.pop_back();
}

void TSyntaxMemo::GroupStep(bool undo)
{
    const int kind = undo ? UndoKind() : RedoKind();
    if (kind < 0)
        return;
    const bool run = kind == ekTyping || kind == ekKeyDelete;
    // Painting stays off for the whole run, so a long group redraws only once.
    setUpdatesEnabled(false);
    do {
        if (undo)
            Undo();
        else
            Redo();
    } while (run && (undo ? UndoKind() : RedoKind()) == kind);
    setUpdatesEnabled(true);
}

void TSyntaxMemo::GroupUndo()
{
    GroupStep(true);
}

void TSyntaxMemo::GroupRedo()
{
    GroupStep(false);
}
