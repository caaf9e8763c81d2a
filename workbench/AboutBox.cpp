/*
 * Builds the about window's widgets in the constructor, then lets FormCreate fill the version,
 * build date and caption from a program file. A QLabel has no click signal, so the dialog filters
 * its own address label's events: a mouse release there reaches Label1Click, which opens the web
 * page and closes the window. Escape, OK and the address all end the dialog with accept.
 */
#include "workbench/AboutBox.h"

#include "core/util/FileVersion.h"
#include "core/util/ProgramVersion.h"
#include "workbench/LaunchURL.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAboutBox* AboutBox = nullptr;

const QString TAboutBox::WebAddress = QStringLiteral("https://tavlo.example.org/");

TAboutBox::TAboutBox(QWidget* parent, const QString& programFile) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    // Falls back to a standard style icon when the application has none, so the icon label is
    // never left empty.
    const QIcon icon =
        qApp->windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : qApp->windowIcon();
    ProgramIcon->setPixmap(icon.pixmap(32, 32));
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    // Creates a named child label, stores it in the given member and appends it to the text
    // column; Label1 is set up right after its call because the member is only valid from then on.
    auto label = [&](QLabel*& l, const char* name, const QString& text) {
        l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        texts->addWidget(l);
    };
    label(ProductName, "ProductName", QStringLiteral("Varnholt Research  --  Tavlo"));
    label(Version, "Version", QStringLiteral("Version"));
    label(Notice, "Notice", QStringLiteral("Free software under the GNU General Public License, version 3 or later."));
    label(Label1, "Label1", WebAddress);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QFont link = Label1->font();
    link.setUnderline(true);
    Label1->setFont(link);
    label(DateLabel, "DateLabel", QStringLiteral("Build Date:"));
    top->addLayout(texts, 1);
    layout->addLayout(top);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    layout->addWidget(OKButton, 0, Qt::AlignCenter);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // The filter is what turns a mouse release over the address label into Label1Click.
    Label1->installEventFilter(this);
    // An empty programFile stands for the running program's own file.
    FormCreate(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile);
}

void TAboutBox::FormCreate(const QString& programFile)
{
    // The label always gets the "Version " prefix, so for a missing file it reads just "Version ".
    const bool found = QFileInfo(programFile).isFile();
    Version->setText(QStringLiteral("Version ") + (found ? GetFileVersionText(programFile) : QString()));
    // Without the program file the date and the caption keep their texts.
    if (!found)
        return;
    DateLabel->setText(QStringLiteral("Build Date: ") + BuildDateText(programFile));
    // The caption copies the whole version text, prefix included.
    setWindowTitle(Version->text());
}

void TAboutBox::Label1Click()
{
    LaunchURL(WebAddress);
    accept();
}

void TAboutBox::keyPressEvent(QKeyEvent* e)
{
    // Escape accepts rather than rejects, so the dialog ends with the same result as with OK.
    if (e->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true consumes the release, so the label does no further handling of it.
    if (watched == Label1 && e->type() == QEvent::MouseButtonRelease) {
        Label1Click();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}
