/*
 * Builds a tabbed dialog that copies a TSyntaxMemo's editor settings, highlight looks, command
 * keys, auto-replace pairs and code templates into widgets, and writes the edited values back into
 * a memo through Apply. Edits live only in the widgets and in FLooks until Apply runs; accepting
 * the dialog applies nothing by itself. FLooks keeps the background at index 0 and the eight
 * TSqlStyle values 0..7 at indexes 1..8, the same numbering as the rows of StyleList. Colour
 * choices go through Dialogs(), so a scripted service can answer them in tests.
 */
#include "platform/ui/EditorPreferencesDialog.h"

#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order here is the row order of StyleList and so of FLooks: "Background" is row 0, and the
// caption at row s+1 must name the TSqlStyle with value s.
const char* const kStyleCaptions[] = {"Background", "Default",  "Comment",    "Number",           "Keyword",
                                      "String",     "Operator", "Identifier", "Quoted identifier"};

// A grid of two columns and no rows, with row numbers hidden and the second column stretched to
// the width.
QTableWidget* NewGrid(const QString& first, const QString& second, QWidget* parent)
{
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setHorizontalHeaderLabels({first, second});
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    return grid;
}

} // namespace

TEditorPreferencesDialog::TEditorPreferencesDialog(TSyntaxMemo& memo, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditorPreferencesDialog"));
    setWindowTitle(QStringLiteral("Editor Preferences"));
    Pages = new QTabWidget(this);

    // Options.
    const TSyntaxMemo::TEditorSettings settings = memo.Settings();
    auto* options = new QWidget;
    auto* form = new QFormLayout(options);
    // Each call adds one labelled row to the form, so the rows appear in the order of the calls
    // below.
    auto spin = [&](int value, int low, int high, const QString& caption) {
        auto* s = new QSpinBox(options);
        s->setRange(low, high);
        s->setValue(value);
        form->addRow(caption, s);
        return s;
    };
    auto check = [&](bool value, const QString& caption) {
        auto* c = new QCheckBox(caption, options);
        c->setChecked(value);
        form->addRow(c);
        return c;
    };
    TabWidthEdit = spin(settings.TabWidth, 1, 32, QStringLiteral("Tab width:"));
    // The range starts at 0 because 0 is a valid value, meaning "use the tab width".
    IndentWidthEdit = spin(settings.IndentWidth, 0, 32, QStringLiteral("Indent step (0: tab width):"));
    RightMarginEdit = spin(settings.RightMargin, 1, 1000, QStringLiteral("Right margin:"));
    RightMarginCheck = check(settings.RightMarginShown, QStringLiteral("Show right margin"));
    LineNumbersCheck = check(settings.LineNumbers, QStringLiteral("Line numbers"));
    AutoIndentCheck = check(settings.AutoIndent, QStringLiteral("Auto-indent"));
    KeepTabsCheck = check(settings.KeepTabs, QStringLiteral("Keep tab characters"));
    WrapGlyphCheck = check(settings.WrapGlyph, QStringLiteral("Wrap long lines"));
    Pages->addTab(options, QStringLiteral("Options"));

    // Highlighting.
    FLooks[0] = {memo.BackgroundColor(), false};
    // Style s goes to FLooks[s + 1]; the background at index 0 never carries bold.
    for (int s = 0; s < 8; ++s) {
        const auto style = static_cast<TSqlStyle>(s);
        FLooks[s + 1] = {memo.HighlightColor(style), memo.HighlightBold(style)};
    }
    auto* highlighting = new QWidget;
    auto* hl = new QHBoxLayout(highlighting);
    StyleList = new QListWidget(highlighting);
    for (const char* caption : kStyleCaptions)
        StyleList->addItem(QString::fromLatin1(caption));
    hl->addWidget(StyleList, 1);
    auto* side = new QVBoxLayout;
    StyleColorButton = new QPushButton(QStringLiteral("Colour..."), highlighting);
    StyleBoldCheck = new QCheckBox(QStringLiteral("Bold"), highlighting);
    side->addWidget(StyleColorButton);
    side->addWidget(StyleBoldCheck);
    side->addStretch();
    hl->addLayout(side);
    Pages->addTab(highlighting, QStringLiteral("Highlighting"));
    connect(StyleList, &QListWidget::currentRowChanged, this, [this] { StyleSelected(); });
    connect(StyleColorButton, &QPushButton::clicked, this, [this] { PickStyleColor(); });
    connect(StyleBoldCheck, &QCheckBox::toggled, this, [this](bool bold) {
        const int row = StyleList->currentRow();
        // Row 0 is the background, which has no bold, and -1 means nothing is selected; both leave
        // FLooks untouched.
        if (row > 0)
            FLooks[row].Bold = bold;
    });
    // Moving the current row from -1 to 0 emits currentRowChanged, so StyleSelected runs once and
    // disables the Bold box for the background.
    StyleList->setCurrentRow(0);

    // Keys.
    KeyGrid = NewGrid(QStringLiteral("Command"), QStringLiteral("Key"), nullptr);
    for (const QString& command : memo.CommandNames()) {
        const int row = KeyGrid->rowCount();
        KeyGrid->insertRow(row);
        auto* name = new QTableWidgetItem(command);
        // The command column is read-only because Apply passes that text back to SetCommandKey as
        // the command name.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        KeyGrid->setItem(row, 0, name);
        KeyGrid->setItem(row, 1, new QTableWidgetItem(memo.CommandKey(command).toString(QKeySequence::PortableText)));
    }
    Pages->addTab(KeyGrid, QStringLiteral("Keys"));

    // PairPage sets AutoReplaceGrid through its reference before the loop below fills it, so the
    // grid must be created first.
    Pages->addTab(PairPage(AutoReplaceGrid, QStringLiteral("Word"), QStringLiteral("Replacement")),
                  QStringLiteral("Auto-correction"));
    for (const TSyntaxMemo::TTextPair& p : memo.AutoReplaceList)
        AddPair(AutoReplaceGrid, p.Name, p.Text);
    Pages->addTab(PairPage(TemplatesGrid, QStringLiteral("Name"), QStringLiteral("Text")), QStringLiteral("Templates"));
    for (const TSyntaxMemo::TTextPair& p : memo.CodeTemplates)
        AddPair(TemplatesGrid, p.Name, p.Text);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addWidget(Buttons);
}

QWidget* TEditorPreferencesDialog::PairPage(QTableWidget*& grid, const QString& first, const QString& second)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    grid = NewGrid(first, second, page);
    layout->addWidget(grid);
    auto* row = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add"), page);
    auto* remove = new QPushButton(QStringLiteral("Remove"), page);
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    layout->addLayout(row);
    QTableWidget* g = grid;
    // The lambda captures the grid pointer by value, so it does not depend on the member reference
    // later.
    connect(add, &QPushButton::clicked, this, [g] {
        AddPair(g, QString(), QString());
        // The new row is always the last one; the cursor goes to its name cell and editing starts
        // there.
        g->setCurrentCell(g->rowCount() - 1, 0);
        g->editItem(g->item(g->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [g] {
        // currentRow() is -1 when no row is selected, and then nothing is removed.
        if (g->currentRow() >= 0)
            g->removeRow(g->currentRow());
    });
    return page;
}

void TEditorPreferencesDialog::AddPair(QTableWidget* grid, const QString& name, const QString& text)
{
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, 0, new QTableWidgetItem(name));
    grid->setItem(row, 1, new QTableWidgetItem(text));
}

std::vector<TSyntaxMemo::TTextPair> TEditorPreferencesDialog::Pairs(const QTableWidget* grid)
{
    std::vector<TSyntaxMemo::TTextPair> out;
    for (int row = 0; row < grid->rowCount(); ++row) {
        // A missing cell counts as empty. The name is trimmed but the text is kept as typed, so "
        // sel " with "SELECT" gives {"sel", "SELECT"}, while a name of only spaces drops the row.
        const QString name = grid->item(row, 0) ? grid->item(row, 0)->text().trimmed() : QString();
        // A row without a name is no entry.
        if (!name.isEmpty())
            out.push_back({name, grid->item(row, 1) ? grid->item(row, 1)->text() : QString()});
    }
    return out;
}

void TEditorPreferencesDialog::StyleSelected()
{
    const int row = StyleList->currentRow();
    StyleBoldCheck->setEnabled(row > 0);
    // setChecked emits toggled, but the handler only writes the same value back to FLooks and
    // skips row 0.
    StyleBoldCheck->setChecked(row > 0 && FLooks[row].Bold);
}

void TEditorPreferencesDialog::PickStyleColor()
{
    const int row = StyleList->currentRow();
    // With no selection there is nothing to edit; a cancelled colour dialog leaves the stored
    // colour as it was.
    if (row < 0)
        return;
    QColor color = FLooks[row].Color;
    if (Dialogs().ColorDialog(color))
        FLooks[row].Color = color;
}

void TEditorPreferencesDialog::SetStyleColor(TSqlStyle style, const QColor& color)
{
    // The same +1 offset as the constructor, skipping the background at index 0.
    FLooks[static_cast<int>(style) + 1].Color = color;
}

void TEditorPreferencesDialog::SetStyleBold(TSqlStyle style, bool bold)
{
    FLooks[static_cast<int>(style) + 1].Bold = bold;
}

void TEditorPreferencesDialog::SetBackgroundColor(const QColor& color)
{
    FLooks[0].Color = color;
}

void TEditorPreferencesDialog::Apply(TSyntaxMemo& memo) const
{
    TSyntaxMemo::TEditorSettings settings;
    settings.TabWidth = TabWidthEdit->value();
    settings.IndentWidth = IndentWidthEdit->value();
    settings.RightMargin = RightMarginEdit->value();
    settings.RightMarginShown = RightMarginCheck->isChecked();
    settings.LineNumbers = LineNumbersCheck->isChecked();
    settings.AutoIndent = AutoIndentCheck->isChecked();
    settings.KeepTabs = KeepTabsCheck->isChecked();
    settings.WrapGlyph = WrapGlyphCheck->isChecked();
    memo.SetSettings(settings);

    // Index 0 is the background; indexes 1..8 are written to styles 0..7.
    memo.SetBackgroundColor(FLooks[0].Color);
    for (int s = 0; s < 8; ++s) {
        const auto style = static_cast<TSqlStyle>(s);
        memo.SetHighlightColor(style, FLooks[s + 1].Color);
        memo.SetHighlightBold(style, FLooks[s + 1].Bold);
    }

    // Key texts are read back in the same PortableText format used to write them; an empty cell
    // gives an empty key sequence.
    for (int row = 0; row < KeyGrid->rowCount(); ++row)
        memo.SetCommandKey(KeyGrid->item(row, 0)->text(),
                           QKeySequence::fromString(KeyGrid->item(row, 1)->text(), QKeySequence::PortableText));

    // Both lists are replaced as a whole, in grid order, without the rows that have no name.
    memo.AutoReplaceList = Pairs(AutoReplaceGrid);
    memo.CodeTemplates = Pairs(TemplatesGrid);
}
