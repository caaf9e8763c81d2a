/*
 * Builds the frameless splash window: a white boxed panel with an icon, the name in a large bold
 * font, a clickable web link, a sunken rule and a bold blue status line, all sized through Scaled.
 * The window is centred on the primary screen's available area. SetStatus changes the status line
 * and pumps events. A mouse press on the panel or the icon closes the window.
 */
#include "workbench/SplashWindow.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UiScale.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

const QString TSplashForm::ProductUrl = QStringLiteral("https://tavlo.example.org/");

TSplashForm::TSplashForm(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setWindowTitle(QStringLiteral("Loading Tavlo..."));
    setFixedSize(Scaled(QSize(369, 107)));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    // Without auto-fill, the panel would not paint the white Window colour set in its palette.
    Panel1->setAutoFillBackground(true);
    QPalette pal = Panel1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(pal);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(Scaled(48), Scaled(48)));
    Image1->setFixedSize(Scaled(QSize(56, 56)));
    Image1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(QStringLiteral("Tavlo SQL Workbench"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont big = Label2->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    Label2->setFont(big);

    Label3 = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(ProductUrl), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Only mouse interaction with links is enabled and the label does not open links itself, so a
    // click arrives at linkActivated.
    Label3->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The desktop's default action goes through the dialog service like every other shell call.
    connect(Label3, &QLabel::linkActivated, this, [](const QString& url) { Dialogs().ShellOpen(url); });

    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::HLine);
    Panel2->setFrameShadow(QFrame::Sunken);

    Label1 = new QLabel(QStringLiteral(" "), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette blue = Label1->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    Label1->setPalette(blue);

    auto* head = new QHBoxLayout;
    head->addWidget(Image1);
    auto* names = new QVBoxLayout;
    names->addWidget(Label2);
    names->addWidget(Label3);
    // Stretch factor 1 gives the two name labels the width left beside the fixed-size icon.
    head->addLayout(names, 1);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(Scaled(8), Scaled(6), Scaled(8), Scaled(6));
    inner->setSpacing(Scaled(4));
    inner->addLayout(head);
    inner->addWidget(Panel2);
    inner->addWidget(Label1);
    auto* outer = new QVBoxLayout(this);
    // No margins, so the panel's box frame is the window's edge.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    Panel1->installEventFilter(this);
    Image1->installEventFilter(this);

    // rect() already has the fixed size, so the window's centre lands on the centre of the
    // available area. With no primary screen the window stays where it is.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashForm::SetStatus(const QString& text)
{
    Label1->setText(text);
    repaint();
    TApplication::ProcessMessages();
}

QString TSplashForm::Status() const
{
    return Label1->text();
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the press after closing, so the watched widget never sees it; every
    // other event passes on to the base class.
    if ((watched == Panel1 || watched == Image1) && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
