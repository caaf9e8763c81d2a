/*
 * Builds a row of nine tool buttons, one per TNavigateBtn value in enum order, and drives the data
 * set behind a data source from their clicks. Each click goes through BtnClick, which first asks
 * the source to end any open input, then runs the matching data set command and shows any
 * Exception in an error box. UpdateButtons recomputes every button's enabled state from the data
 * set's activity, edit state, record number and record count. It runs at construction, on each
 * SetDataSource, on every DataEvent and DataSetChanged of the source, and at the end of a click
 * that reached an active data set.
 */
#include "platform/ui/DBNavigator.h"

#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QToolButton>

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Text glyphs: the buttons read the same in every style.
    const std::array<std::pair<const char*, const char*>, ButtonCount> faces{{
        {"|<", "First record"},
        {"<", "Prior record"},
        {">", "Next record"},
        {">|", "Last record"},
        {"+", "Insert record"},
        {"-", "Delete record"},
        {"^", "Edit record"},
        {"\u2713", "Post edit"},
        {"x", "Cancel edit"},
    }};
    // The faces array is read by the same index, so its order must follow the enum: button i runs
    // the TNavigateBtn whose value is i.
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(faces[static_cast<std::size_t>(i)].first));
        b->setToolTip(QString::fromLatin1(faces[static_cast<std::size_t>(i)].second));
        b->setAutoRaise(true);
        // i is captured by value, so each lambda keeps its own button's index after the loop ends.
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(static_cast<TNavigateBtn>(i)); });
        layout->addWidget(b);
        FButtons[static_cast<std::size_t>(i)] = b;
    }
    layout->addStretch(1);
    UpdateButtons();
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    // The connections to the old source are dropped first, so a replaced source no longer
    // refreshes these buttons.
    disconnect(FEvents);
    disconnect(FChanged);
    FSource = source;
    if (source) {
        FEvents = connect(source, &TDataSource::DataEvent, this, [this] { UpdateButtons(); });
        FChanged = connect(source, &TDataSource::DataSetChanged, this, [this] { UpdateButtons(); });
    }
    UpdateButtons();
}

void TDBNavigator::UpdateButtons()
{
    TDataSet* ds = FSource ? FSource->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    const bool editing = active && (ds->State() == dsEdit || ds->State() == dsInsert);
    const bool canModify = active && ds->CanModify();
    const bool rows = active && !ds->IsEmpty();
    const int recNo = active ? ds->RecNo() : 0;
    // With no rows both flags are true, so all four moving buttons go off; with RecordCount 5 and
    // RecNo 5, atLast holds and Next and Last are disabled.
    const bool atFirst = !rows || recNo <= 1;
    const bool atLast = !rows || recNo >= ds->RecordCount();
    // FButtons is indexed by the enum value, matching the order the constructor filled it in.
    auto set = [&](TNavigateBtn b, bool on) { FButtons[b]->setEnabled(on); };
    set(nbFirst, active && !atFirst);
    set(nbPrior, active && !atFirst);
    set(nbNext, active && !atLast);
    set(nbLast, active && !atLast);
    set(nbInsert, canModify);
    set(nbDelete, canModify && rows);
    set(nbEdit, canModify && !editing && rows);
    set(nbPost, canModify && editing);
    set(nbCancel, canModify && editing);
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet* ds = FSource ? FSource->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    // A value still in a cell editor belongs to the record the button acts on; Cancel drops it.
    if (!FSource->EndInput(button != nbCancel)) {
        UpdateButtons();
        return;
    }
    try {
        switch (button) {
        case nbFirst: ds->First(); break;
        case nbPrior: ds->Prior(); break;
        case nbNext: ds->Next(); break;
        case nbLast: ds->Last(); break;
        case nbInsert: ds->Insert(); break;
        case nbDelete:
            // With ConfirmDelete off the record is deleted at once; otherwise only an OK answer
            // deletes it, and Cancel or closing the box keeps it.
            if (!ConfirmDelete ||
                Dialogs().MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOK | mbCancel) == mrOk)
                ds->Delete();
            break;
        case nbEdit: ds->Edit(); break;
        case nbPost: ds->Post(); break;
        case nbCancel: ds->Cancel(); break;
        }
    } catch (const Exception& e) {
        // A failing command is reported, not rethrown, so the buttons are still refreshed below.
        Dialogs().MessageDlg(e.Message(), mtError, mbOK);
    }
    UpdateButtons();
}
