#include "workbench/ImageViewer.h"

#include "core/session/DataModule.h"
#include "platform/SysUtils.h"
#include "platform/data/DB.h"
#include "platform/ui/UiScale.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtEndian>

#include <algorithm>

TDBImageFrm* DBImageFrm = nullptr;

namespace {

struct TSignature {
    const char* Name;
    const char* Format; // Qt's image reader
    QByteArray Bytes;
};

// Tried in this order. Any JPEG starts with FF D8 FF, whatever marker follows (JFIF, EXIF).
const TSignature kSignatures[] = {
    {"Bitmap", "BMP", QByteArrayLiteral("BM")},
    {"GIF", "GIF", QByteArrayLiteral("GIF")},
    {"JPEG", "JPEG", QByteArrayLiteral("\xFF\xD8\xFF")},
};

} // namespace

// Above its owner as the memo viewer is, and below the owner's questions.
TDBImageFrm::TDBImageFrm(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("DBImageFrm"));
    setWindowTitle(QStringLiteral("Image View"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1);
    resize(Scaled(QSize(293, 295)));
    // The menu's items are hidden: only their keys reach them. A hidden action takes no key, so
    // each key is a shortcut of the window that triggers its item.
    auto item = [this](QAction*& action, const char* name, const QString& caption, const QKeySequence& key) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setVisible(false);
        addAction(action);
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, action, &QAction::trigger);
    };
    item(Paste1, "Paste1", QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    item(Copy1, "Copy1", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    item(Cut1, "Cut1", QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(Paste1, &QAction::triggered, this, [this] { Paste1Click(); });
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    connect(Cut1, &QAction::triggered, this, [this] { Cut1Click(); });
    DBImageFrm = this;
}

TDBImageFrm::~TDBImageFrm()
{
    if (DBImageFrm == this)
        DBImageFrm = nullptr;
}

QString TDBImageFrm::PictureKind(const QByteArray& data, qsizetype& start)
{
    start = 0;
    if (data.size() >= 8) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData());
        if (qFromLittleEndian<quint16>(p) == 1 && qFromLittleEndian<quint16>(p + 2) == 256 &&
            qFromLittleEndian<quint32>(p + 4) == static_cast<quint32>(data.size() - 8))
            start = 8;
    }
    for (const TSignature& s : kSignatures)
        if (data.size() >= s.Bytes.size() && QByteArrayView(data).sliced(start).startsWith(s.Bytes))
            return QString::fromLatin1(s.Name);
    return {};
}

void TDBImageFrm::LoadFromBlobField()
{
    Image1->clear();
    Image1->setToolTip(QString());
    // A field of a data set that was opened anew since it was handed in is gone.
    bool present = false;
    for (int i = 0; DataSet && Field && i < DataSet->FieldCount(); ++i)
        present = present || DataSet->Fields(i) == Field;
    if (!present)
        return;
    const QByteArray data = Field->AsBytes();
    qsizetype start = 0;
    const QString kind = PictureKind(data, start);
    if (kind.isEmpty())
        return;
    for (const TSignature& s : kSignatures) {
        if (kind != QLatin1String(s.Name))
            continue;
        QImage image;
        // Said in the window, not in a box: the grid shows the viewer again at each repaint, and
        // each closed box would repaint it.
        if (!image.loadFromData(QByteArrayView(data).sliced(start), s.Format)) {
            Image1->setText(QStringLiteral("The picture data is not a valid %1 image.").arg(kind));
            Image1->setWordWrap(true);
            return;
        }
        Image1->setPixmap(QPixmap::fromImage(image));
    }
}

QImage TDBImageFrm::Picture() const
{
    return Image1->pixmap().toImage();
}

void TDBImageFrm::Paste1Click()
{
    const QImage image = QApplication::clipboard()->image();
    if (!image.isNull())
        Image1->setPixmap(QPixmap::fromImage(image));
}

void TDBImageFrm::Copy1Click()
{
    const QImage image = Picture();
    if (!image.isNull())
        QApplication::clipboard()->setImage(image);
}

void TDBImageFrm::Cut1Click()
{
    const QImage image = Picture();
    if (image.isNull())
        return;
    QApplication::clipboard()->setImage(image);
    Image1->clear();
}

void TDBImageFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Wherever it was left or first placed, the whole window, frame and all, is on the screen.
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return;
    const QRect available = on->availableGeometry();
    const QRect frame = frameGeometry();
    if (available.contains(frame))
        return;
    const QPoint inside(
        std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)),
        std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
    move(pos() + (inside - frame.topLeft()));
}

void TDBImageFrm::closeEvent(QCloseEvent* event)
{
    if (OveltDM1)
        OveltDM1->ImageViewClosedByUser = true;
    QWidget::closeEvent(event);
}
