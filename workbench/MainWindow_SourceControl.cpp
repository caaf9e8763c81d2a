// Stored procedures under source-code control: the provider's commands on the selected
// procedure, the map file that remembers each procedure's project and folder, and the marks of
// the procedures this run has checked out.
#include "core/catalog/SqlServerCatalog.h"
#include "core/session/SessionState.h"
#include "core/sql/Quoting.h"
#include "core/sql/StatementText.h"
#include "core/util/JoinPath.h"
#include "core/util/SafeFileName.h"
#include "platform/Paths.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/SyntaxMemo.h"
#include "workbench/MainWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <functional>

namespace {

const QString CallerName = QStringLiteral("tavlo");

SccWindow WindowHandle(const QWidget* window)
{
    return reinterpret_cast<SccWindow>(window->effectiveWinId());
}

// The check-out mark: a check in a 16 by 16 picture.
QPixmap CheckoutMark()
{
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xC0, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return mark;
}

// The procedure as its map key and working file name it. A dbo procedure keeps its bare name, as
// maps and files always had it; one of another schema is "[schema].[name]", which no bare name
// can spell, since a bare name beginning with "[" is written that way too.
QString SccProcedureName(const QString& Owner, const QString& Name)
{
    const bool dbo = Owner.isEmpty() || Owner.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
    if (dbo && !Name.startsWith(QLatin1Char('[')))
        return Name;
    return QuoteIdentifier(Owner.isEmpty() ? QStringLiteral("dbo") : Owner, skMSSQL7) + QLatin1Char('.') +
           QuoteIdentifier(Name, skMSSQL7);
}

// Written behind a map line that had no end and was cut short, when a line was added after it:
// the line stays known as one without its end.
const QString CutShortMark = QStringLiteral("# The line above had no end: it was cut short.");

// Lines are written whole, each with its three fields and its CR LF end. A line that lost its end
// (the file's last line, or one the mark follows) is whole when it kept its CR, or has its three
// fields and names a folder that is there, as a line edited by hand does; any other was cut short
// while it was written, and its project or folder may be cut too.
bool WholeWithoutLineEnd(const QString& line)
{
    if (line.endsWith(QLatin1Char('\r')))
        return true;
    const QStringList fields = line.split(QLatin1Char('|'));
    return fields.size() >= 3 && QFileInfo(fields.at(2).trimmed()).isDir();
}

} // namespace

void TOveltForm::CreateSourceControlCommands()
{
    sccIcons = {CheckoutMark()};
    SourceControlSeparator = ProcsPopUp->addSeparator();
    SourceControl1 = ProcsPopUp->addMenu(QStringLiteral("Source Control"));
    SourceControl1->setObjectName(QStringLiteral("SourceControl1"));
    auto item = [this](const char* name, const QString& caption, void (TOveltForm::*handler)()) {
        QAction* a = SourceControl1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
        return a;
    };
    Add1 = item("Add1", QStringLiteral("Add"), &TOveltForm::Add1Click);
    Get1 = item("Get1", QStringLiteral("Get"), &TOveltForm::Get1Click);
    Checkout1 = item("Checkout1", QStringLiteral("Checkout"), &TOveltForm::Checkout1Click);
    Checkin1 = item("Checkin1", QStringLiteral("Checkin"), &TOveltForm::Checkin1Click);
    ShowDifferences1 = item("ShowDifferences1", QStringLiteral("Show Differences"), &TOveltForm::ShowDifferences1Click);
    Run1 = item("Run1", QStringLiteral("Run"), &TOveltForm::Run1Click);
    // Shown only with the "scc" switch, which the command line sets later.
    SourceControlSeparator->setVisible(false);
    SourceControl1->menuAction()->setVisible(false);

    // The list is drawn by the window so that checked-out procedures carry the mark.
    StoredProcsListBox->setUniformItemSizes(true);
    StoredProcsListBox->setItemDelegate(
        NewDrawDelegate(StoredProcsListBox, [this](QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) {
            StoredProcsListBoxDrawItem(p, o, i);
        }));
}

// ---------------------------------------------------------------------------------------------
// The provider

void TOveltForm::ConnectSourceControl()
{
    LogMessage(QStringLiteral("Connecting to source code control provider..."), 2);
    FCodeControl.reset();
    FCodeControl = std::make_unique<TCodeControl>(QString(), WindowHandle(this));
    LogMessage(QStringLiteral("SccDllPath:        ") + FCodeControl->DllPath(), 2);
    const QString path = FCodeControl->DllPath();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !FCodeControl->Loaded()) {
        if (!FCodeControl->LoadError().isEmpty())
            LogMessage(FCodeControl->LoadError(), 1);
        Dialogs().ShowMessage(QStringLiteral("Unable to connect to source code control system."));
        return;
    }
    LogMessage(QStringLiteral("SccVersion:        ") + QString::number(FCodeControl->GetVersion()), 2);
    FCodeControl->Initialize(CallerName);
    LogMessage(QStringLiteral("SccName:           ") + FCodeControl->ProviderName(), 3);
    LogMessage(QStringLiteral("SccAuxPathLabel:   ") + FCodeControl->AuxPathLabel(), 3);
    LogMessage(QStringLiteral("SccCapabilities:   ") + QString::number(FCodeControl->Capabilities()), 4);
    LogMessage(QStringLiteral("CO-Comment Length: ") + QString::number(FCodeControl->CheckoutCommentLen()), 4);
    LogMessage(QStringLiteral("Comment Length:    ") + QString::number(FCodeControl->CommentLen()), 4);
}

bool TOveltForm::SourceControlReady()
{
    // A provider whose initialisation failed is asked again rather than called without a context.
    if (!FCodeControl || !FCodeControl->Initialized())
        ConnectSourceControl();
    return FCodeControl && FCodeControl->Loaded() && FCodeControl->Initialized();
}

void TOveltForm::LogSccError(SccResult Code)
{
    if (Code < 0)
        LogMessage(ECodeControlException::MessageOf(Code), 1);
}

void TOveltForm::CloseSccProject()
{
    if (FCodeControl)
        LogSccError(FCodeControl->CloseProject());
}

void TOveltForm::OpenSourceControlProject()
{
    LogMessage(QStringLiteral("Calling GetProjectPath()"), 4);
    bool isNew = false;
    if (FCodeControl->GetProjPath(FCodeControl->UserName(), QString(), true, isNew) == SCC_OK)
        LogMessage(QStringLiteral("GetProjectPath() returned ok"), 2);
    const SccResult code = FCodeControl->OpenProject(FCodeControl->ProjectName(), FCodeControl->LocalPath());
    LogMessage(QStringLiteral("OpenProject() returned ") + QString::number(code), 2);
}

// ---------------------------------------------------------------------------------------------
// The map file

QString TOveltForm::SccMapFile() const
{
    const std::optional<QString> name = SafeFileName(FServerName);
    if (!name)
        throw Exception(QStringLiteral("The server name \"%1\" cannot name a file.").arg(FServerName));
    return JoinPath({InstallDir, *name + QStringLiteral(".scc")});
}

void TOveltForm::FindSccMapEntry(const QString& Key, QString& Project, QString& LocalPath)
{
    Project.clear();
    LocalPath.clear();
    QByteArray bytes;
    QString error;
    switch (ReadRegularFile(SccMapFile(), bytes, &error)) {
    case TFileReadOutcome::Ok: break;
    case TFileReadOutcome::Missing: return;
    case TFileReadOutcome::Failed: throw Exception(error);
    }
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& raw = lines.at(i);
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.at(0).compare(Key, Qt::CaseInsensitive) != 0)
            continue;
        // A line that lacks its project or its folder was cut short; one that lacks its end may
        // have been, and one that lacked its end when a line was added behind it says so in the
        // next line (behind it the writer put the CR LF).
        QString next = i + 1 < lines.size() ? lines.at(i + 1) : QString();
        if (next.endsWith(QLatin1Char('\r')))
            next.chop(1);
        const bool cutShort = (i == lines.size() - 1 && !WholeWithoutLineEnd(raw)) ||
                              (next == CutShortMark && !WholeWithoutLineEnd(line));
        if (fields.size() < 3 || cutShort)
            throw Exception(QStringLiteral("The map file \"%1\" holds a line that was cut short: \"%2\". "
                                           "Complete or remove the line.")
                                .arg(SccMapFile(), line));
        Project = fields.at(1);
        LocalPath = fields.at(2).trimmed();
        return;
    }
}

void TOveltForm::AddSccMapEntry(const QString& Key, const QString& Project)
{
    // A "|" or a line break inside a field would make the line say something else, such as
    // another procedure's project in a folder nobody chose.
    const QString localPath = FCodeControl->LocalPath();
    for (const QString& field : {Key, Project, localPath})
        if (field.contains(QLatin1Char('|')) || field.contains(QLatin1Char('\r')) ||
            field.contains(QLatin1Char('\n'))) {
            LogMessage(QStringLiteral("\"%1\" cannot be kept in the map file.").arg(field), 1);
            return;
        }
    QFile file(SccMapFile());
    // A FIFO or a device would take the line and keep nothing.
    if (file.exists() && !QFileInfo(file.fileName()).isFile())
        throw Exception(QStringLiteral("%1 is not a regular file").arg(file.fileName()));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(file.fileName(), file.errorString()));
    QByteArray line;
    // A last line without its end would run into the new one. One cut short stays known as such
    // by the mark, once it is no longer the last line; a whole one is a line like any other.
    file.seek(0);
    const QByteArray before = file.readAll();
    if (!before.isEmpty() && !before.endsWith('\n')) {
        line = before.endsWith('\r') ? "\n" : "\r\n";
        const QString last = QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1));
        const QString text = last.trimmed();
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')) && !WholeWithoutLineEnd(last))
            line += CutShortMark.toUtf8() + "\r\n";
    }
    line += (Key + QLatin1Char('|') + Project + QLatin1Char('|') + localPath).toUtf8() + "\r\n";
    file.seek(file.size());
    if (file.write(line) != line.size() || !file.flush())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(file.fileName(), file.errorString()));
}

// ---------------------------------------------------------------------------------------------
// The commands

bool TOveltForm::SelectedSccProcedure(TSccProcedure& Proc) const
{
    const QListWidgetItem* item = StoredProcsListBox->currentRow() >= 0 ? StoredProcsListBox->currentItem() : nullptr;
    if (!item)
        return false;
    Proc.Index = StoredProcsListBox->currentRow();
    Proc.Name = item->text();
    Proc.Owner = ProcedureOwnerOf(item);
    Proc.Qualified = SccProcedureName(Proc.Owner, Proc.Name);
    Proc.Key = QStringLiteral("%1.%2.%3").arg(FServerName, CurrentDatabase, Proc.Qualified);
    // Maps and files written before schema names called every procedure by its bare name: such
    // a line or file is its own while no other procedure has that name.
    if (Proc.Qualified != Proc.Name && FDMOServer) {
        try {
            if (ProcedureOwners(FDMOServer.get(), CurrentDatabase, Proc.Name).size() == 1)
                Proc.BareKey = QStringLiteral("%1.%2.%3").arg(FServerName, CurrentDatabase, Proc.Name);
        } catch (const Exception&) {
            // A server that does not list its procedures gives no old line a meaning.
        }
    }
    return true;
}

bool TOveltForm::OpenProcedureProject(TSccProcedure& Proc)
{
    QString project;
    FindSccMapEntry(Proc.Key, project, Proc.LocalPath);
    if (project.isEmpty() && !Proc.BareKey.isEmpty()) {
        FindSccMapEntry(Proc.BareKey, project, Proc.LocalPath);
        if (!project.isEmpty())
            LogMessage(QStringLiteral("Map line \"%1\" from before schema names used for \"%2\"; Get writes it anew "
                                      "under that key.")
                           .arg(Proc.BareKey, Proc.Key),
                       2);
    }
    if (project.isEmpty()) {
        OpenSourceControlProject();
        Proc.LocalPath = FCodeControl->LocalPath();
        return true;
    }
    const SccResult code = FCodeControl->OpenProject(project, Proc.LocalPath);
    LogMessage(QStringLiteral("OpenProject() returned ") + QString::number(code), 2);
    return code >= 0;
}

QString TOveltForm::SccWorkingFile(const QString& Folder, const QString& Procedure)
{
    // Only a file inside the project's folder is ever written or read.
    const std::optional<QString> name = SafeFileName(Procedure);
    if (Folder.trimmed().isEmpty()) {
        LogMessage(QStringLiteral("No local folder for project \"%1\".").arg(FCodeControl->ProjectName()), 1);
        return QString();
    }
    if (!name) {
        LogMessage(QStringLiteral("\"%1\" cannot name a file.").arg(Procedure), 1);
        return QString();
    }
    return JoinPath({Folder, *name});
}

QString TOveltForm::SccProcedureFile(const TSccProcedure& Proc, const QString& Folder)
{
    const QString file = SccWorkingFile(Folder, Proc.Qualified);
    if (file.isEmpty() || Proc.BareKey.isEmpty() || QFileInfo::exists(file))
        return file;
    // The provider knows a file written before schema names under that name: it stays the one.
    const std::optional<QString> bare = SafeFileName(Proc.Name);
    if (bare && QFileInfo(JoinPath({Folder, *bare})).isFile()) {
        LogMessage(QStringLiteral("Working file \"%1\" from before schema names used for \"%2\".")
                       .arg(JoinPath({Folder, *bare}), Proc.Qualified),
                   2);
        return JoinPath({Folder, *bare});
    }
    return file;
}

namespace {

// Closes the project the command opened, however the command ends.
class TSccProjectScope {
public:
    explicit TSccProjectScope(std::function<void()> close) : FClose(std::move(close)) {}
    ~TSccProjectScope()
    {
        try {
            FClose();
        } catch (...) {
            // Closing never hides what ended the command.
        }
    }
    TSccProjectScope(const TSccProjectScope&) = delete;
    TSccProjectScope& operator=(const TSccProjectScope&) = delete;

private:
    std::function<void()> FClose;
};

} // namespace

void TOveltForm::RunSccProcedureCommand(const std::function<void(const TSccProcedure&)>& Work)
{
    TSccProcedure proc;
    if (!SelectedSccProcedure(proc))
        return;
    try {
        if (!SourceControlReady() || !OpenProcedureProject(proc))
            return;
        TSccProjectScope scope([this] { CloseSccProject(); });
        Work(proc);
    } catch (const ECodeControlException& e) {
        LogMessage(e.Message(), 1);
    } catch (const Exception& e) {
        // A map file that cannot be read or written: the user is told which and why.
        ReportException(e);
    }
}

void TOveltForm::SetProcCheckedOut(int Index, bool CheckedOut)
{
    // The list may have been refilled since the marks were made.
    if (Index >= static_cast<int>(FCheckedOutProcs.size()))
        FCheckedOutProcs.resize(static_cast<std::size_t>(std::max(Index + 1, StoredProcsListBox->count())), false);
    FCheckedOutProcs[static_cast<std::size_t>(Index)] = CheckedOut;
    StoredProcsListBox->viewport()->update();
}

void TOveltForm::WriteSccWorkingFile(const TSccProcedure& Proc, const QString& File, bool Overwrite)
{
    // A file checked out in this run is the user's work: the server's text goes over it only
    // when he says so, else the command goes on with the file as he saved it.
    if (IsProcCheckedOut(Proc.Index) && QFileInfo::exists(File)) {
        QString server;
        GetProcedureText(FDMOServer.get(), CurrentDatabase, Proc.Name, server, Proc.Owner);
        QByteArray own;
        QString error;
        if (ReadRegularFile(File, own, &error) == TFileReadOutcome::Failed)
            throw Exception(error);
        // No is the default: Enter or Esc keeps the file.
        if (own != StripTrailingGo(server).toUtf8() &&
            Dialogs().MessageBox(QStringLiteral("\"%1\" is checked out and differs from the procedure on the server. "
                                                "Replace it with the server's text?")
                                     .arg(File),
                                 QStringLiteral("Confirm"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
            LogMessage(QStringLiteral("Kept the working file \"%1\" as saved.").arg(File), 2);
            return;
        }
    }
    SaveProcedureText(FDMOServer.get(), CurrentDatabase, Proc.Name, Overwrite, File, Proc.Owner);
    ReloadEditorsOfFile(File);
}

void TOveltForm::ReloadEditorsOfFile(const QString& File)
{
    // An editor showing the file shows what it now holds; one with unsaved edits keeps them and
    // stays marked modified, so that saving it is the user's choice.
    const QString path = QFileInfo(File).absoluteFilePath();
    QList<TSyntaxMemo*> memos{SyntaxMemo1};
    for (int i = 0; i < PageControl1->count(); ++i)
        if (TSyntaxMemo* memo = FindTabMemo(PageControl1->widget(i)); memo && !memos.contains(memo))
            memos << memo;
    for (TSyntaxMemo* memo : memos) {
        if (memo->toolTip().isEmpty() || QFileInfo(memo->toolTip()).absoluteFilePath() != path)
            continue;
        if (memo->Modified())
            continue;
        memo->LoadFromFile(File);
        memo->SetModified(false);
    }
}

void TOveltForm::Get1Click()
{
    RunSccProcedureCommand([this](const TSccProcedure& proc) {
        AddSccMapEntry(proc.Key, FCodeControl->ProjectName());
        const QString file = SccProcedureFile(proc, proc.LocalPath);
        if (file.isEmpty())
            return;
        const SccResult code = FCodeControl->Get({file}, 0);
        if (code != SCC_OK) {
            LogMessage(QStringLiteral("get() returned ") + QString::number(code), 2);
            return;
        }
        LogMessage(QStringLiteral("get() returned scc_ok"), 2);
        LoadFileIntoMemo(SyntaxMemo1, file);
    });
}

void TOveltForm::Checkout1Click()
{
    RunSccProcedureCommand([this](const TSccProcedure& proc) {
        const QString file = SccProcedureFile(proc, proc.LocalPath);
        if (file.isEmpty() || FCodeControl->Checkout({file}, QStringLiteral("Tavlo Checkout")) != SCC_OK)
            return;
        LogMessage(QStringLiteral("checkout() returned scc_ok"), 2);
        // The mark says the text is in the editor: a file that did not load leaves none.
        if (LoadFileIntoMemo(SyntaxMemo1, file))
            SetProcCheckedOut(proc.Index, true);
    });
}

void TOveltForm::Checkin1Click()
{
    RunSccProcedureCommand([this](const TSccProcedure& proc) {
        const QString file = SccProcedureFile(proc, proc.LocalPath);
        if (file.isEmpty())
            return;
        WriteSccWorkingFile(proc, file, false);
        const SccResult code = FCodeControl->Checkin({file}, QStringLiteral("Tavlo Checkin"));
        LogSccError(code);
        if (code == SCC_OK)
            SetProcCheckedOut(proc.Index, false);
    });
}

void TOveltForm::ShowDifferences1Click()
{
    TSccProcedure proc;
    if (!SelectedSccProcedure(proc))
        return;
    if (!SourceControlReady() || !OpenProcedureProject(proc))
        return;
    TSccProjectScope scope([this] { CloseSccProject(); });
    const QString file = SccProcedureFile(proc, FCodeControl->LocalPath());
    if (file.isEmpty())
        return;
    WriteSccWorkingFile(proc, file, true);
    LogSccError(FCodeControl->Diff(file));
}

void TOveltForm::Add1Click()
{
    TSccProcedure proc;
    if (!SelectedSccProcedure(proc))
        return;
    try {
        if (!SourceControlReady())
            return;
        OpenSourceControlProject();
        TSccProjectScope scope([this] { CloseSccProject(); });
        const QString file = SccProcedureFile(proc, FCodeControl->LocalPath());
        if (file.isEmpty())
            return;
        WriteSccWorkingFile(proc, file, false);
        FCodeControl->OpenProject(FCodeControl->ProjectName(), FCodeControl->LocalPath());
        FCodeControl->Add({file}, QStringLiteral("Testing SccAdd() from Tavlo"));
    } catch (const ECodeControlException& e) {
        LogMessage(e.Message(), 1);
    }
}

void TOveltForm::Run1Click()
{
    if (!FCodeControl || !FCodeControl->Initialized()) {
        if (!FCodeControl)
            FCodeControl = std::make_unique<TCodeControl>(QString(), WindowHandle(this));
        if (!FCodeControl->Loaded()) {
            FCodeControl.reset();
            Dialogs().ShowMessage(QStringLiteral("Unable to connect to source code control system."));
            return;
        }
        FCodeControl->Initialize(CallerName);
    }
    LogSccError(FCodeControl->RunScc());
}

// ---------------------------------------------------------------------------------------------
// The marks

bool TOveltForm::IsProcCheckedOut(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(FCheckedOutProcs.size()) &&
           FCheckedOutProcs[static_cast<std::size_t>(Index)];
}

void TOveltForm::StoredProcsListBoxDrawItem(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    const bool marked = IsProcCheckedOut(index.row());
    painter->save();
    painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
    painter->setClipRect(option.rect);
    if (marked && !sccIcons.isEmpty())
        painter->drawPixmap(option.rect.topLeft(), sccIcons.at(0));
    painter->setFont(option.font);
    painter->setPen(selected ? pal.highlightedText().color() : pal.text().color());
    painter->drawText(option.rect.adjusted(marked ? 18 : 2, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      ProcedureLabelOf(StoredProcsListBox->item(index.row())));
    painter->restore();
}
