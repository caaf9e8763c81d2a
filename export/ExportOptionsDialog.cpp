/*
 * Builds the export options dialog and hooks it into the export component, so that the grid's
 * begin-export handler can show it modally and get the user's choices back. The constructor lays
 * out four areas from top to bottom: a title row with three check boxes, a panel of header and
 * footer memos with Clear buttons, an Excel page header and footer panel, and the Cancel and
 * Export buttons. It then registers a callback with SetExportOptionsDialog, and the destructor
 * clears that callback again. Each call of the callback fills ExportType, Options and XLOptions
 * before exec(). When the dialog is accepted, the callback copies the options, lines and title
 * that ExportBtnClick gathered back into the caller's choice.
 */
#include "export/ExportOptionsDialog.h"

#include "export/ExportDialogHooks.h"
#include "export/ExportTexts.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiScale.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The program-wide instance pointer; it starts as null, and nothing in this file assigns it.
TExportOptionsForm* ExportOptionsForm = nullptr;

namespace {

// Sets the object name and hands the same widget back, so a widget can be created, named and
// stored in one expression.
template <typename W> W* Named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The lines as the memo counts them: a final line break starts no line of its own.
QStringList MemoLines(const QPlainTextEdit* memo)
{
    // Splitting "a\nb\n" gives "a", "b" and "" and drops the last one. An empty memo gives one
    // empty string, which is removed, so the result is an empty list. "a\n\n" keeps one empty line
    // at its end.
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Over the middle of the program's main window, where there is one.
void CentreOnMainWindow(QWidget* window)
{
    // The first visible QMainWindow among the top-level widgets is used. When there is none, the
    // dialog stays where Qt placed it.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(top);
        if (!main || !main->isVisible())
            continue;
        const QSize size = window->frameGeometry().size();
        // For example, a main window centred at (800, 450) and a 469 by 361 frame put the dialog's
        // corner at (566, 270).
        window->move(main->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
        return;
    }
}

} // namespace

TExportOptionsForm::TExportOptionsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExportOptionsForm"));
    setWindowTitle(QStringLiteral("Export Options"));
    // Qt::Tool is added to the flags the dialog already has, so it shows as a tool window of its
    // parent.
    setWindowFlags(windowFlags() | Qt::Tool);
    resize(Scaled(469), Scaled(361));
    auto* layout = new QVBoxLayout(this);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Title:"), this), 0, 0);
    TitleEdit = Named(new QLineEdit(QStringLiteral("My Title"), this), "TitleEdit");
    // The edit spans columns 1 to 3, so it lines up above the three check boxes in row 1, with its
    // label alone in column 0.
    top->addWidget(TitleEdit, 0, 1, 1, 3);
    cbxNumberRows = Named(new QCheckBox(QStringLiteral("Show row numbers"), this), "cbxNumberRows");
    cbxTimestamp = Named(new QCheckBox(QStringLiteral("Timestamp"), this), "cbxTimestamp");
    cbxSuppressColHeaders =
        Named(new QCheckBox(QStringLiteral("Suppress Column Headers"), this), "cbxSuppressColHeaders");
    top->addWidget(cbxNumberRows, 1, 1);
    top->addWidget(cbxTimestamp, 1, 2);
    top->addWidget(cbxSuppressColHeaders, 1, 3);
    layout->addLayout(top);

    StandardHeaderPanel = Named(new QWidget(this), "StandardHeaderPanel");
    auto* memos = new QGridLayout(StandardHeaderPanel);
    memos->setContentsMargins(0, 0, 0, 0);
    // Each call fills the two member pointers passed by reference. It puts a caption and a
    // right-aligned Clear button on one row and the memo on the next, so the header takes rows 0
    // and 1 and the footer takes rows 2 and 3.
    auto memo = [&](QPlainTextEdit*& edit, QPushButton*& clear, const char* name, const char* clearName,
                    const QString& caption, int row) {
        memos->addWidget(new QLabel(caption, StandardHeaderPanel), row, 0);
        clear = Named(new QPushButton(QStringLiteral("Clear"), StandardHeaderPanel), clearName);
        clear->setMaximumWidth(Scaled(50));
        memos->addWidget(clear, row, 1, Qt::AlignRight);
        edit = Named(new QPlainTextEdit(StandardHeaderPanel), name);
        // With no wrapping, each visible line is one text line, which is how MemoLines splits the
        // text on '\n'.
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        memos->addWidget(edit, row + 1, 0, 1, 2);
        connect(clear, &QPushButton::clicked, edit, &QPlainTextEdit::clear);
    };
    memo(HeaderMemo, HeaderClearBtn, "HeaderMemo", "HeaderClearBtn", QStringLiteral("Header:"), 0);
    memo(FooterMemo, FooterClearBtn, "FooterMemo", "FooterClearBtn", QStringLiteral("Footer:"), 2);
    // The stretch factor of 1 gives this panel any extra height when the dialog is resized; the
    // other rows keep their natural height.
    layout->addWidget(StandardHeaderPanel, 1);

    ExcelPanel = Named(new QWidget(this), "ExcelPanel");
    auto* excel = new QGridLayout(ExcelPanel);
    excel->setContentsMargins(0, 0, 0, 0);
    excel->addWidget(new QLabel(QStringLiteral("Excel Page Header:"), ExcelPanel), 0, 0);
    ExcelHeaderEdit = Named(new QLineEdit(ExcelPanel), "ExcelHeaderEdit");
    excel->addWidget(ExcelHeaderEdit, 0, 1);
    excel->addWidget(new QLabel(QStringLiteral("Excel Page Footer:"), ExcelPanel), 1, 0);
    // The edit starts out holding the default page footer text, rsPageFooter.
    ExcelFooterEdit = Named(new QLineEdit(EC_Strings::rsPageFooter, ExcelPanel), "ExcelFooterEdit");
    excel->addWidget(ExcelFooterEdit, 1, 1);
    layout->addWidget(ExcelPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    ExportBtn = Named(new QPushButton(QStringLiteral("Export"), this), "ExportBtn");
    // As the default button, Export is triggered by Enter from the line edits.
    ExportBtn->setDefault(true);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(ExportBtn);
    layout->addLayout(buttons);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // ExportBtnClick gathers the controls into the fields and then accepts, so exec() returns
    // Accepted only through it.
    connect(ExportBtn, &QPushButton::clicked, this, [this] { ExportBtnClick(); });

    // The grid's begin-export handler reaches the dialog through its hook.
    SetExportOptionsDialog([this](TExportOptionsChoice& choice) {
        // Copied in before exec(), so FormShow, run from showEvent, already sees the type of this
        // export when it enables or greys the Excel panel.
        ExportType = choice.ExportType;
        Options = choice.Options;
        XLOptions = &choice.XL_Options;
        const int result = exec() == QDialog::Accepted ? mrOk : mrCancel;
        XLOptions = nullptr;
        // A cancelled dialog leaves the caller's choice untouched. Only an accepted one writes
        // back the options, the lines and the title.
        if (result == mrOk) {
            choice.Options = Options;
            choice.HeaderLines = HeaderLines;
            choice.FooterLines = FooterLines;
            choice.Title = Title;
        }
        return result;
    });
}

TExportOptionsForm::~TExportOptionsForm()
{
    // An empty callable replaces the hook, so the export code no longer refers to this dialog once
    // it is destroyed.
    SetExportOptionsDialog({});
}

void TExportOptionsForm::showEvent(QShowEvent* e)
{
    // Positioned and set up before the base class shows it, so the dialog appears already centred,
    // with its Excel panel in the right state.
    CentreOnMainWindow(this);
    FormShow();
    QDialog::showEvent(e);
}

void TExportOptionsForm::FormShow()
{
    const bool excel = ExportType == xMicrosoft_Excel;
    ExcelPanel->setEnabled(excel);
    for (QLineEdit* edit : {ExcelHeaderEdit, ExcelFooterEdit}) {
        QPalette p = edit->palette();
        // The Base colour is the window colour when the panel is usable and the inactive caption
        // colour when it is not. ColorToQColor converts the colour against the dialog's own
        // palette.
        p.setColor(QPalette::Base, ColorToQColor(excel ? clWindow : clInactiveCaption, palette()));
        edit->setPalette(p);
    }
}

void TExportOptionsForm::ExportBtnClick()
{
    Title = TitleEdit->text();
    // Boxes only add or remove flags. If the caller's Options already hold NumberRows, an
    // unchecked box leaves NumberRows in.
    if (cbxNumberRows->isChecked())
        Options.Include(NumberRows);
    if (cbxTimestamp->isChecked())
        Options.Include(TimeStamp);
    // A checked box removes ShowColHeaders; an unchecked box never puts it back.
    if (cbxSuppressColHeaders->isChecked())
        Options.Exclude(ShowColHeaders);
    // Stored as lists with a final line break dropped, so "a\nb\n" gives two lines.
    HeaderLines = MemoLines(HeaderMemo);
    FooterLines = MemoLines(FooterMemo);
    // XLOptions is set only during a hook call, so a click outside one writes the Excel texts
    // nowhere.
    if (ExportType == xMicrosoft_Excel && XLOptions) {
        XLOptions->PageHeader = ExcelHeaderEdit->text();
        XLOptions->PageFooter = ExcelFooterEdit->text();
    }
    accept();
}
