// The main window's session log and statistics on the Stats/Log page: the raw log, the session
// tree with its pop-up menu, the statistics grid with its one-second clock, and the totals of all
// sessions kept in the settings store's "stats" section.
#include "core/util/AtomicFile.h"
#include "core/util/Clock.h"
#include "core/util/ElapsedTime.h"
#include "core/util/SettingsKey.h"
#include "platform/Registry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"
#include "platform/ui/UiScale.h"
#include "workbench/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kTimeFormat = QStringLiteral("%s:%s:%s.%s");
const QString kSecondsFormat = QStringLiteral("%.2d:%.2d:%.2d:%.2d");
// The image index a node was given, kept for the callers that ask.
constexpr int kImageRole = Qt::UserRole + 1;

QString Stamp()
{
    return ClockNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString NodeNumber(int n)
{
    return QString::asprintf("%4d: ", n);
}

// The images of the session tree, by the index its callers pass.
QIcon StyleIcon(const QStyle* style, int image)
{
    switch (image) {
    case 5: return style->standardIcon(QStyle::SP_FileIcon);
    case 6: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case 7: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case 8: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 10: return style->standardIcon(QStyle::SP_CommandLink);
    default: return {};
    }
}

// The style loads a new icon with all its pixmaps at every call, tens of kilobytes a node: one
// per image serves every node, so a long session's tree does not grow by an icon per statement.
QIcon NodeIcon(const QStyle* style, int image, QHash<int, QIcon>& made)
{
    auto it = made.find(image);
    if (it == made.end())
        it = made.insert(image, StyleIcon(style, image));
    return *it;
}

// Lines as the tree shows them; a statement of one very long line must not cost the tree its
// speed, so a child shows the start of its line and keeps the whole line for copy and save.
constexpr int kShownLineLength = 1024;
constexpr int kFullTextRole = Qt::UserRole + 2;

QTreeWidgetItem* NewChild(QTreeWidgetItem* parent, const QString& line)
{
    auto* child = new QTreeWidgetItem(parent);
    if (line.size() > kShownLineLength) {
        child->setText(0, line.left(kShownLineLength) + QStringLiteral("..."));
        child->setData(0, kFullTextRole, line);
    } else {
        child->setText(0, line);
    }
    return child;
}

QString FullText(const QTreeWidgetItem* item)
{
    const QVariant full = item->data(0, kFullTextRole);
    return full.isValid() ? full.toString() : item->text(0);
}

// The tree as text: one line per node, indented by one tab per level.
void TreeText(const QTreeWidgetItem* item, int level, QString& out)
{
    out += QString(level, QLatin1Char('\t')) + FullText(item) + QStringLiteral("\r\n");
    for (int i = 0; i < item->childCount(); ++i)
        TreeText(item->child(i), level + 1, out);
}

// A value of "stats" that is missing, of the wrong kind or not a time leaves the field alone.
void ReadTime(TRegistry& reg, const QString& name, double& field)
{
    try {
        if (!reg.ValueExists(name))
            return;
        const double v = reg.ReadFloat(name);
        if (std::isfinite(v) && v >= 0)
            field = v;
    } catch (const ERegistryException&) {
    }
}

qint64 ReadCount(TRegistry& reg, const QString& name)
{
    try {
        if (!reg.ValueExists(name))
            return 0;
        const QString text = reg.GetDataType(name) == rdInteger ? QString::number(reg.ReadInteger(name))
                                                                : reg.ReadString(name).trimmed();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        return ok && n > 0 ? n : 0;
    } catch (const ERegistryException&) {
        return 0;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The page

void TOveltForm::CreateStatsControls()
{
    auto* split = new QSplitter(Qt::Vertical, StatsTab);
    SessionPageControl = new QTabWidget(split);
    SessionPageControl->setObjectName(QStringLiteral("SessionPageControl"));
    SessionPageControl->setDocumentMode(true);
    SessionRichEdit = new QTextEdit;
    SessionRichEdit->setObjectName(QStringLiteral("SessionRichEdit"));
    SessionRichEdit->setReadOnly(true);
    SessionRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    SessionRichEdit->setAcceptRichText(false);
    // A log is never undone: an undo stack would keep a second copy of every line written.
    SessionRichEdit->setUndoRedoEnabled(false);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    SessionRichEdit->setFont(courier);
    SessionPageControl->addTab(SessionRichEdit, QStringLiteral("Session Log (Raw)"));
    SessionTree = new QTreeWidget;
    SessionTree->setObjectName(QStringLiteral("SessionTree"));
    SessionTree->setHeaderHidden(true);
    SessionTree->setUniformRowHeights(true);
    SessionTree->setContextMenuPolicy(Qt::CustomContextMenu);
    SessionPageControl->addTab(SessionTree, QStringLiteral("Session Log Tree"));
    SessionPageControl->setCurrentWidget(SessionTree);

    SessionTreePopUp = new QMenu(SessionTree);
    SessionTreePopUp->setObjectName(QStringLiteral("SessionTreePopUp"));
    CopyToClipboard1 = SessionTreePopUp->addAction(QStringLiteral("Copy To Clipboard"));
    CopyToClipboard1->setObjectName(QStringLiteral("CopyToClipboard1"));
    SessionTreePopUp->addSeparator();
    SaveSessiontoFile1 = SessionTreePopUp->addAction(QStringLiteral("Save Session to File"));
    SaveSessiontoFile1->setObjectName(QStringLiteral("SaveSessiontoFile1"));
    connect(CopyToClipboard1, &QAction::triggered, this, [this] { Guarded([this] { CopyToClipboard1Click(); }); });
    connect(SaveSessiontoFile1, &QAction::triggered, this, [this] { Guarded([this] { SaveSessiontoFile1Click(); }); });
    connect(SessionTreePopUp, &QMenu::aboutToShow, this, [this] { SessionTreePopUpPopup(); });
    connect(SessionTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { SessionTreePopUp->popup(SessionTree->viewport()->mapToGlobal(at)); });

    // The statistics with the program's picture beside them; a click on it shows the about box.
    auto* statsRow = new QWidget(split);
    auto* statsLayout = new QHBoxLayout(statsRow);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    StatGrid = new TStringGrid(statsRow);
    statsLayout->addWidget(StatGrid, 1);
    Image1 = new QLabel(statsRow);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QIcon picture =
        qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : qApp->windowIcon();
    Image1->setPixmap(picture.pixmap(Scaled(48), Scaled(48)));
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("About"));
    Image1->installEventFilter(this);
    statsLayout->addWidget(Image1, 0, Qt::AlignTop);
    StatGrid->setObjectName(QStringLiteral("StatGrid"));
    StatGrid->SetColCount(3);
    StatGrid->SetRowCount(7);
    StatGrid->SetFixedRows(1);
    StatGrid->SetFixedCols(1);
    StatGrid->horizontalHeader()->hide();
    StatGrid->verticalHeader()->hide();
    StatGrid->verticalHeader()->setDefaultSectionSize(Scaled(16) + 2);
    const int widths[3] = {130, 110, 110};
    for (int c = 0; c < 3; ++c)
        StatGrid->SetColWidths(c, Scaled(widths[c]));
    StatGrid->setStyleSheet(QStringLiteral("QTableWidget { background-color: silver; }"));
    StatGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const char* labels[7] = {"",
                             "Tavlo Elapsed Run Time:",
                             "Shortest Query Time:",
                             "Longest Query Time:",
                             "Total Query Time:",
                             "Total Queries:",
                             "Average Query Time:"};
    for (int r = 0; r < 7; ++r)
        StatGrid->SetCells(0, r, QString::fromLatin1(labels[r]));
    StatGrid->SetCells(1, 0, QStringLiteral("Session"));
    StatGrid->SetCells(2, 0, QStringLiteral("Cummulative"));
    StatGrid->setMinimumHeight((Scaled(16) + 2) * 7 + 4);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);

    auto* layout = new QVBoxLayout(StatsTab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

// ---------------------------------------------------------------------------------------------
// The raw log and the tree

void TOveltForm::LogMessage(const QString& text, int level)
{
    const int chosen = LogLevelCombo ? LogLevelCombo->currentIndex() : Options.LogLevel;
    FLogLevel = chosen >= 0 ? chosen : 2;
    if (level > FLogLevel)
        return;
    QTextCharFormat format;
    switch (level) {
    case 0: format.setForeground(SessionRichEdit->palette().color(QPalette::Text)); break;
    case 1:
        format.setForeground(Qt::red);
        format.setFontWeight(QFont::Bold);
        break;
    case 2:
    case 3: format.setForeground(Qt::blue); break;
    default: format.setForeground(QColor(0x80, 0, 0)); break;
    }
    // A cursor of its own: the pane's own caret, colour and style stay as they were.
    QTextCursor cursor(SessionRichEdit->document());
    cursor.movePosition(QTextCursor::End);
    // A line of a very long statement would cost the pane seconds of layout: it shows the start;
    // the tree and the history keep the whole statement.
    const QString shown =
        text.size() > kShownLineLength * 4 ? text.left(kShownLineLength * 4) + QStringLiteral("...") : text;
    cursor.insertText(Stamp() + QStringLiteral(": ") + shown + QLatin1Char('\n'), format);
    // The line's block keeps its level, for reading the log back.
    cursor.block().previous().setUserState(level);
}

std::vector<TOveltForm::TSessionLogLine> TOveltForm::SessionLog() const
{
    std::vector<TSessionLogLine> lines;
    for (QTextBlock b = SessionRichEdit->document()->begin(); b.isValid(); b = b.next()) {
        if (b.userState() < 0)
            continue;
        const QString text = b.text();
        // The time stamp ends at the first ": ".
        const qsizetype stamp = text.indexOf(QStringLiteral(": "));
        lines.push_back({b.userState(), stamp >= 0 ? text.mid(stamp + 2) : text});
    }
    return lines;
}

void TOveltForm::LogSessionEvent(const QString& text, int image)
{
    if (!Options.KeepSessionLog)
        return;
    LogMessage(text, 2);
    auto* node = new QTreeWidgetItem(SessionTree);
    node->setText(0, NodeNumber(FSessionNodeCount) + Stamp() + QLatin1Char(' ') + text);
    node->setIcon(0, NodeIcon(style(), image, FNodeIcons));
    node->setData(0, kImageRole, image);
    ++FSessionNodeCount;
    SessionTree->setCurrentItem(node);
}

void TOveltForm::LogSessionQuery(const QString& statement, bool altered, bool commandImage)
{
    if (!Options.KeepSessionLog) {
        // The time of a statement logged nowhere must not land on an older statement's node.
        FLastQueryNode = nullptr;
        return;
    }
    LogMessage(statement, 2);
    auto* node = new QTreeWidgetItem(SessionTree);
    node->setText(0, NodeNumber(FSessionNodeCount) + Stamp() + QStringLiteral(": ") +
                         (altered ? QStringLiteral("Altered Structure") : QStringLiteral("Executed Query")) +
                         QLatin1Char(' '));
    const int image = commandImage ? 10 : altered ? 8 : 5;
    node->setIcon(0, NodeIcon(style(), image, FNodeIcons));
    node->setData(0, kImageRole, image);
    ++FSessionNodeCount;
    SessionTree->setCurrentItem(node);
    const QStringList lines = statement.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines)
        NewChild(node, line);
    FSessionNodeCount += static_cast<int>(lines.size());
    FLastQueryNode = node;
}

void TOveltForm::LogSessionError(const QString& text)
{
    if (!Options.KeepSessionLog)
        return;
    LogMessage(text, 1);
    auto* node = new QTreeWidgetItem(SessionTree);
    node->setText(0, NodeNumber(FSessionNodeCount) + Stamp() + QStringLiteral(": Error Condition"));
    node->setIcon(0, NodeIcon(style(), 7, FNodeIcons));
    node->setData(0, kImageRole, 7);
    ++FSessionNodeCount;
    SessionTree->setCurrentItem(node);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines)
        NewChild(node, line);
    FSessionNodeCount += static_cast<int>(lines.size());
}

void TOveltForm::AppendLastQueryTime()
{
    if (!FLastQueryNode || !Options.KeepSessionLog)
        return;
    FLastQueryNode->setText(0, FLastQueryNode->text(0) + QStringLiteral(" [") +
                                   FormatMSecs(kTimeFormat, FLastQueryTime) + QLatin1Char(']'));
}

// ---------------------------------------------------------------------------------------------
// Statistics

void TOveltForm::UpdateQueryStatistics()
{
    if (!Options.KeepSessionLog)
        return;
    ++FTotalQueryCount;
    ++FSessionLoggedCount;
    const double t = std::max<qint64>(0, FQueryStart.msecsTo(FQueryEnd));
    FLastQueryTime = t;
    // A 0 ms statement is a real shortest time: each shortest has its own "has a value" mark.
    if (!FSessionShortestSet || FSessionShortest > t) {
        FSessionShortest = t;
        FSessionShortestSet = true;
    }
    if (t > FSessionLongest)
        FSessionLongest = t;
    if (FTotalQueryCount == 1 || FTotalShortest > FSessionShortest)
        FTotalShortest = FSessionShortest;
    if (FSessionLongest > FTotalLongest)
        FTotalLongest = FSessionLongest;
    FSessionQueryTime += t;
    FTotalQueryTime += t;
    DBResultsStatusPanels[0]->setText(QStringLiteral("Query Time: ") + FormatMSecs(kTimeFormat, t));
    WriteStatGridTimes();
}

void TOveltForm::WriteStatGridTimes()
{
    auto time = [](double ms) { return FormatMSecs(kTimeFormat, ms); };
    StatGrid->SetCells(1, 2, time(FSessionShortest));
    StatGrid->SetCells(1, 3, time(FSessionLongest));
    StatGrid->SetCells(1, 4, time(FSessionQueryTime));
    StatGrid->SetCells(1, 5, QString::number(FSessionQueryCount));
    StatGrid->SetCells(1, 6, time(FSessionLoggedCount > 0 ? FSessionQueryTime / double(FSessionLoggedCount) : 0));
    StatGrid->SetCells(2, 2, time(FTotalShortest));
    StatGrid->SetCells(2, 3, time(FTotalLongest));
    StatGrid->SetCells(2, 4, time(FTotalQueryTime));
    StatGrid->SetCells(2, 5, QString::number(FTotalQueryCount));
    StatGrid->SetCells(2, 6, time(FTotalQueryCount > 0 ? FTotalQueryTime / double(FTotalQueryCount) : 0));
}

void TOveltForm::Timer1Timer()
{
    ++FSessionSeconds;
    ++FElapsedSeconds;
    if (!Options.KeepSessionLog)
        return;
    StatGrid->SetCells(1, 1, FormatSecondsDHMS(kSecondsFormat, FSessionSeconds));
    StatGrid->SetCells(2, 1, FormatSecondsDHMS(kSecondsFormat, FElapsedSeconds));
}

TOveltForm::TQueryStatistics TOveltForm::QueryStatistics() const
{
    TQueryStatistics s;
    s.SessionQueryCount = FSessionQueryCount;
    s.LoggedQueryCount = FSessionLoggedCount;
    s.TotalQueryCount = FTotalQueryCount;
    s.SessionShortest = FSessionShortest;
    s.SessionLongest = FSessionLongest;
    s.SessionQueryTime = FSessionQueryTime;
    s.TotalShortest = FTotalShortest;
    s.TotalLongest = FTotalLongest;
    s.TotalQueryTime = FTotalQueryTime;
    s.LastQueryTime = FLastQueryTime;
    s.SessionShortestSet = FSessionShortestSet;
    s.SessionSeconds = FSessionSeconds;
    s.ElapsedSeconds = FElapsedSeconds;
    return s;
}

void TOveltForm::LoadStatistics()
{
    FTotalQueryCount = 0;
    FElapsedSeconds = 0;
    try {
        TRegistry reg;
        if (reg.OpenKeyReadOnly(StatsKey())) {
            FElapsedSeconds = ReadCount(reg, QStringLiteral("ElapsedTime"));
            FTotalQueryCount = ReadCount(reg, QStringLiteral("TotalQueryCount"));
            ReadTime(reg, QStringLiteral("MinQueryTime"), FTotalShortest);
            ReadTime(reg, QStringLiteral("MaxQueryTime"), FTotalLongest);
            ReadTime(reg, QStringLiteral("TotalQueryTime"), FTotalQueryTime);
        }
    } catch (const Exception&) {
        // An unreadable store starts the totals afresh; the next save writes them whole.
    }
    FSessionQueryCount = 0;
    FSessionLoggedCount = 0;
    FSessionSeconds = 0;
    FSessionShortest = FSessionLongest = FSessionQueryTime = 0;
    FSavedSessionSeconds = FSavedLoggedCount = 0;
    FSavedQueryTime = 0;
    FSessionShortestSet = false;
    for (int r : {2, 3, 4, 6})
        StatGrid->SetCells(1, r, QStringLiteral("00:00:00.0"));
    StatGrid->SetCells(1, 5, QStringLiteral("0"));
    StatGrid->SetCells(1, 1, FormatSecondsDHMS(kSecondsFormat, 0));
    StatGrid->SetCells(2, 1, FormatSecondsDHMS(kSecondsFormat, FElapsedSeconds));
    auto time = [](double ms) { return FormatMSecs(kTimeFormat, ms); };
    StatGrid->SetCells(2, 2, time(FTotalShortest));
    StatGrid->SetCells(2, 3, time(FTotalLongest));
    StatGrid->SetCells(2, 4, time(FTotalQueryTime));
    StatGrid->SetCells(2, 5, QString::number(FTotalQueryCount));
    StatGrid->SetCells(2, 6, time(FTotalQueryCount > 0 ? FTotalQueryTime / double(FTotalQueryCount) : 0));
}

void TOveltForm::SaveStatistics()
{
    // Another window on the same store may have saved its totals since this one read them:
    // this session's counts are added to what the store holds now, in one locked update.
    TRegistry reg;
    reg.LockedUpdate([&] {
        reg.OpenKey(StatsKey(), true);
        const qint64 storedCount = ReadCount(reg, QStringLiteral("TotalQueryCount"));
        double shortest = 0, longest = 0, total = 0;
        ReadTime(reg, QStringLiteral("MinQueryTime"), shortest);
        ReadTime(reg, QStringLiteral("MaxQueryTime"), longest);
        ReadTime(reg, QStringLiteral("TotalQueryTime"), total);
        const qint64 seconds = ReadCount(reg, QStringLiteral("ElapsedTime")) + FSessionSeconds - FSavedSessionSeconds;
        const qint64 count = storedCount + FSessionLoggedCount - FSavedLoggedCount;
        if (FSessionShortestSet && (storedCount == 0 || FSessionShortest < shortest))
            shortest = FSessionShortest;
        longest = std::max(longest, FSessionLongest);
        total += FSessionQueryTime - FSavedQueryTime;
        // Decimal texts as every integer of the store; the count keeps all its digits.
        reg.WriteString(QStringLiteral("ElapsedTime"), QString::number(seconds));
        reg.WriteString(QStringLiteral("TotalQueryCount"), QString::number(count));
        reg.WriteFloat(QStringLiteral("MinQueryTime"), shortest);
        reg.WriteFloat(QStringLiteral("MaxQueryTime"), longest);
        reg.WriteFloat(QStringLiteral("TotalQueryTime"), total);
        reg.CloseKey();
    });
    FSavedSessionSeconds = FSessionSeconds;
    FSavedLoggedCount = FSessionLoggedCount;
    FSavedQueryTime = FSessionQueryTime;
}

// ---------------------------------------------------------------------------------------------
// The tree's pop-up menu

void TOveltForm::SessionTreePopUpPopup()
{
    CopyToClipboard1->setEnabled(SessionTree->currentItem() != nullptr);
}

void TOveltForm::CopyToClipboard1Click()
{
    const QTreeWidgetItem* node = SessionTree->currentItem();
    if (!node)
        return;
    QString text;
    if (node->childCount() == 0) {
        text = FullText(node);
    } else {
        for (int i = 0; i < node->childCount(); ++i)
            text += FullText(node->child(i)) + QStringLiteral("\r\n");
    }
    QApplication::clipboard()->setText(text);
}

QString TOveltForm::AskSaveTextFile()
{
    TFileDialogOptions options;
    options.InitialDir = FLastSaveDir;
    options.Filter = QStringLiteral("Text (*.txt)|*.txt|All Files (*.*)|*.*|");
    options.DefaultExt = QStringLiteral(".txt");
    const QString path = Dialogs().SaveFileDialog(options);
    if (path.isEmpty())
        return QString();
    FLastSaveDir = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(path) &&
        Dialogs().MessageDlg(QStringLiteral("File exists.  Overwrite?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return QString();
    return path;
}

void TOveltForm::SaveSessiontoFile1Click()
{
    const QString path = AskSaveTextFile();
    if (path.isEmpty())
        return;
    QString text;
    for (int i = 0; i < SessionTree->topLevelItemCount(); ++i)
        TreeText(SessionTree->topLevelItem(i), 0, text);
    // Written whole or not at all: a full disk must not leave half a file in the old one's place.
    WriteFileAtomically(path, text.toUtf8());
}
