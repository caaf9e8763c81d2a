// The structure page of the main window: the information tree of SQL Server tables, the drawing
// of the column and index grids, and the column grid printed or written to a text file.
#include "core/catalog/SqlServerCatalog.h"
#include "core/session/ServerKind.h"
#include "core/util/AtomicFile.h"
#include "core/util/CommaText.h"
#include "core/util/TextFileStream.h"
#include "platform/Locale.h"
#include "platform/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QTreeWidget>

#include <iterator>

namespace {

// The least width, in characters, of each printed column; columns beyond the list take the last.
constexpr int PrintWidths[] = {4, 24, 14, 6, 8, 8};
constexpr int FurtherPrintWidth = 8;

// Column 1 gets 24 characters; column 6 and any beyond it get FurtherPrintWidth, 8, since the
// table has entries only for indexes 0 to 5.
int PrintWidth(int col)
{
    return col < static_cast<int>(std::size(PrintWidths)) ? PrintWidths[col] : FurtherPrintWidth;
}

// Adds a top-level item with one child per string, in list order; an empty list leaves a root with
// no children. Each item is handed to its parent on construction, so the tree owns all of them.
QTreeWidgetItem* AddRoot(QTreeWidget* tree, const QString& text, const QStringList& children)
{
    auto* root = new QTreeWidgetItem(tree, QStringList{text});
    for (const QString& child : children)
        new QTreeWidgetItem(root, QStringList{child});
    return root;
}

} // namespace

// Both actions run their handler inside Guarded. Both grids open the same popup, so the handlers
// act on StringGrid1 whichever grid was clicked.
void TOveltForm::WireStructureControls()
{
    PrintStructure1 = StructureStringGridPopUp->addAction(QStringLiteral("Print Structure"));
    PrintStructure1->setObjectName(QStringLiteral("PrintStructure1"));
    PrinttoFile1 = StructureStringGridPopUp->addAction(QStringLiteral("Print to File"));
    PrinttoFile1->setObjectName(QStringLiteral("PrinttoFile1"));
    connect(PrintStructure1, &QAction::triggered, this, [this] { Guarded([&] { PrintStructure1Click(); }); });
    connect(PrinttoFile1, &QAction::triggered, this, [this] { Guarded([&] { PrinttoFile1Click(); }); });

    TableInfoTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setItemDelegate(
        NewDrawDelegate(StringGrid1, [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
            StringGrid1DrawCell(p, o, i);
        }));
    StringGrid2->setItemDelegate(
        NewDrawDelegate(StringGrid2, [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
            StringGrid2DrawCell(p, o, i);
        }));
    for (TStringGrid* grid : {StringGrid1, StringGrid2}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area the requested position is in viewport coordinates, so it is mapped
        // from the viewport and not from the grid.
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& pos) {
            StructureStringGridPopUp->popup(grid->viewport()->mapToGlobal(pos));
        });
    }
}

// Clears the tree, then adds roots in a fixed order: General first, then the four in the table
// below, each filled by its own lister. Only General is expanded, so the other roots start
// collapsed.
void TOveltForm::BuildTableInfoTree(dmo::TSQLServer* Server, const QString& Database, QString& HintInfo,
                                    const QString& Table)
{
    TableInfoTree->clear();
    QStringList general;
    QString text;
    GetTableGeneralInfo(Server, Database, Table, text, &general);
    // The caller gets the same general lines as one comma text, for use outside the tree.
    HintInfo = CommaText(general);
    QTreeWidgetItem* first = AddRoot(TableInfoTree, QStringLiteral("General"), general);

    using TLister = void (*)(dmo::TSQLServer*, const QString&, const QString&, QStringList*);
    // The order of this table is the order of the roots under General in the tree.
    const std::pair<const char*, TLister> roots[] = {
        {"Indexes", ListTableIndexes},
        {"Triggers", ListTableTriggers},
        {"Checks", ListTableChecks},
        {"Keys", ListTableKeys},
    };
    for (const auto& [caption, list] : roots) {
        QStringList names;
        list(Server, Database, Table, &names);
        AddRoot(TableInfoTree, QString::fromLatin1(caption), names);
    }
    first->setExpanded(true);
}

// A view gets only the General root, with no roots for indexes, triggers, checks or keys.
void TOveltForm::AddTableInfoNodes(dmo::TSQLServer* Server, const QString& Database, const QString& View)
{
    TableInfoTree->clear();
    QStringList general;
    GetViewGeneralInfo(Server, Database, View, &general);
    AddRoot(TableInfoTree, QStringLiteral("General"), general);
}

// Fixed cells, the heading rows and columns, are never drawn selected and always take the button
// text colour. They still use a background the model supplies. A selected ordinary cell ignores
// the model's colours; any other cell takes them when the model gives a brush.
void TOveltForm::DrawStructureCell(const TStringGrid* grid, QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const bool fixed = index.row() < grid->FixedRows() || index.column() < grid->FixedCols();
    const bool selected = !fixed && (option.state & QStyle::State_Selected);
    const QPalette& pal = option.palette;
    // The brush the grid prepared: the heading colour, the selection, or the cell's own.
    QBrush brush = selected ? pal.highlight() : pal.base();
    if (const QVariant bg = index.data(Qt::BackgroundRole); !selected && bg.canConvert<QBrush>())
        brush = bg.value<QBrush>();
    painter->save();
    painter->fillRect(option.rect, brush);
    QColor pen = selected ? pal.highlightedText().color() : pal.text().color();
    if (fixed)
        pen = pal.buttonText().color();
    else if (const QVariant fg = index.data(Qt::ForegroundRole); !selected && fg.canConvert<QBrush>())
        pen = fg.value<QBrush>().color();
    painter->setPen(pen);
    painter->setFont(option.font);
    // The clip keeps a long text inside its own cell instead of running into the next. The
    // one-pixel offset keeps it off the grid lines.
    painter->setClipRect(option.rect);
    painter->drawText(option.rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void TOveltForm::StringGrid1DrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    DrawStructureCell(StringGrid1, painter, option, index);
}

void TOveltForm::StringGrid2DrawCell(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    DrawStructureCell(StringGrid2, painter, option, index);
}

void TOveltForm::PrintStructure1Click()
{
    PrintTableStructure(FServerKind);
}

void TOveltForm::PrinttoFile1Click()
{
    SaveTableStructureToFile(FServerKind);
}

// The lines are a timestamp, the selected table's name (blank when no table is selected), an empty
// line, then one line per grid row. After row 0 comes a rule of 77 dashes for skMSSQL and
// skStandard, or 83 for skMySQL; other kinds get no rule.
QStringList TOveltForm::TableStructureText(TServerKind ServerKind) const
{
    QStringList lines;
    lines.append(FormatDateTime(QStringLiteral("c"), Now(), RegionalSettings()));
    const QListWidgetItem* table = TablesListBox->currentRow() >= 0 ? TablesListBox->currentItem() : nullptr;
    lines.append(QStringLiteral("Table Structure: ") + (table ? table->text() : QString()));
    lines.append(QString());
    for (int row = 0; row < StringGrid1->RowCount(); ++row) {
        QString line;
        for (int col = 0; col < StringGrid1->ColCount(); ++col) {
            const QString cell = StringGrid1->Cells(col, row);
            // leftJustified pads but does not truncate. For example, "id" in column 0 becomes "id
            // ", while a 30-character name in column 1 stays whole and widens its line past 24
            // characters.
            line += cell.leftJustified(PrintWidth(col));
            // A cell that fills its column still keeps one blank before the next.
            if (cell.size() >= PrintWidth(col) && col + 1 < StringGrid1->ColCount())
                line += QLatin1Char(' ');
        }
        lines.append(line);
        if (row == 0) {
            if (ServerKind == skMSSQL || ServerKind == skStandard)
                lines.append(QString(77, QLatin1Char('-')));
            else if (ServerKind == skMySQL)
                lines.append(QString(83, QLatin1Char('-')));
        }
    }
    return lines;
}

void TOveltForm::PrintTableStructure(TServerKind ServerKind)
{
    QPrinter printer;
    if (!Dialogs().PrintDialog(printer)) {
        Dialogs().ShowMessage(QString::number(StringGrid1->RowCount()));
        return;
    }
    const QStringList lines = TableStructureText(ServerKind);
    QPainter painter;
    if (!painter.begin(&printer))
        throw EFCreateError(QStringLiteral("The printer could not be opened"));
    // The cells are padded with blanks: they line up only in letters of one width, so an editor
    // font of proportional letters gives way to the system's fixed font of its size.
    QFont font = SyntaxMemo1->Font();
    if (!QFontInfo(font).fixedPitch()) {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        fixed.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : fixed.pointSizeF());
        font = fixed;
    }
    // Building the font for the printer makes its metrics follow the printer's resolution rather
    // than the screen's.
    painter.setFont(QFont(font, &printer));
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect page = painter.viewport();
    // y is the baseline of the next line and starts at the ascent, so the first line's top meets
    // the page top. A new page starts when a line's descent would pass the bottom of the viewport.
    int y = metrics.ascent();
    for (const QString& line : lines) {
        if (y + metrics.descent() > page.height()) {
            if (!printer.newPage())
                throw EFCreateError(QStringLiteral("The printer could not start a new page"));
            y = metrics.ascent();
        }
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
    if (!painter.end())
        throw EFCreateError(QStringLiteral("The printer could not finish the document"));
}

// Nothing is written when the dialog is cancelled. Each line, the last one included, ends with CR
// LF, and the text is written as UTF-8.
void TOveltForm::SaveTableStructureToFile(TServerKind ServerKind)
{
    TFileDialogOptions options;
    options.DefaultExt = QStringLiteral("sql");
    if (!FLastSaveDir.isEmpty() && QDir(FLastSaveDir).exists())
        options.InitialDir = FLastSaveDir;
    const QString fileName = Dialogs().SaveFileDialog(options);
    if (fileName.isEmpty())
        return;
    // The folder is remembered before the write, so it is kept even when the write fails.
    FLastSaveDir = QFileInfo(fileName).absolutePath();

    QString text;
    for (const QString& line : TableStructureText(ServerKind))
        text += line + QStringLiteral("\r\n");
    // Written to a new file that replaces the old one only when complete.
    try {
        WriteFileAtomically(fileName, text.toUtf8());
    } catch (const Exception& e) {
        // Every write failure reaches the caller as EFCreateError carrying the original message.
        throw EFCreateError(e.Message());
    }
}
