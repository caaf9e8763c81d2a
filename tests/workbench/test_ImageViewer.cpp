// The picture viewer on BLOB cells of a real MariaDB result: bitmaps (also behind the 8-byte
// header of desktop-database picture fields), GIF and JPEG pictures (JFIF and EXIF) shown by
// their signature; other data clears the picture; data of a known kind that does not decode
// raises and leaves no picture.
#include "workbench/ImageViewer.h"

#include "tests/workbench/ResultsTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QtEndian>
#include <QtTest/QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

const bool registered = UseWorkbenchTestApplication();

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Sample()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    return image;
}

// A 1 x 1 GIF whose one pixel is red (palette entry 0).
const QByteArray kGif =
    QByteArray::fromHex("47494638396101000100800000ff000000000021f90400000000002c00000000010001000002024401003b");

QByteArray WithBdeHeader(const QByteArray& data)
{
    QByteArray header(8, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(256, header.data() + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(data.size()), header.data() + 4);
    return header + data;
}

// The JFIF picture with an EXIF segment in front of its JFIF one: FF D8 FF E1 ...
QByteArray AsExif(const QByteArray& jfif)
{
    return QByteArray::fromHex("ffd8ffe10008457869660000") + jfif.mid(2);
}

struct PictureCase {
    const char* Label;
    QByteArray Data;
    QString Kind; // empty: no picture
    QSize Size;
    QColor Pixel;
};

class ImageViewer : public ResultsWindowTest {};

} // namespace

TEST_F(ImageViewer, PicturesOfBlobCellsShowByTheirSignature)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    const QByteArray bmp = Encoded(Sample(), "BMP");
    const QByteArray jfif = Encoded(Sample(), "JPEG");
    ASSERT_TRUE(jfif.startsWith(QByteArray::fromHex("ffd8ffe0"))) << "a JFIF picture";
    QByteArray png = Encoded(Sample(), "PNG");
    const PictureCase cases[] = {
        {"bitmap", bmp, QStringLiteral("Bitmap"), {6, 4}, QColor(0, 0, 255)},
        {"bitmap behind the picture-field header",
         WithBdeHeader(bmp),
         QStringLiteral("Bitmap"),
         {6, 4},
         QColor(0, 0, 255)},
        {"GIF", kGif, QStringLiteral("GIF"), {1, 1}, QColor(255, 0, 0)},
        {"JPEG (JFIF)", jfif, QStringLiteral("JPEG"), {6, 4}, QColor(0, 0, 255)},
        {"JPEG (EXIF)", AsExif(jfif), QStringLiteral("JPEG"), {6, 4}, QColor(0, 0, 255)},
        {"PNG: another format", png, QString(), {}, {}},
        {"one byte", QByteArray("B"), QString(), {}, {}},
    };
    MySqlExec(QStringLiteral("drop table if exists rg_pictures"));
    MySqlExec(QStringLiteral("create table rg_pictures (id int, pic longblob)"));
    int id = 0;
    for (const PictureCase& c : cases)
        MySqlExec(QStringLiteral("insert into rg_pictures values (%1, x'%2')")
                      .arg(++id)
                      .arg(QString::fromLatin1(c.Data.toHex())));
    Run(QStringLiteral("select id, pic from rg_pictures order by id"));
    ASSERT_TRUE(DBImageFrm);
    EXPECT_EQ(DBImageFrm->windowTitle(), QStringLiteral("Image View"));
    EXPECT_FALSE(DBImageFrm->Paste1->isVisible());
    TDataSet* ds = OveltDM1->MySQLQuery1;
    ASSERT_EQ(ds->FieldByName(QStringLiteral("pic"))->DataType(), ftBlob);
    id = 0;
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.Label);
        ds->SetRecNo(++id);
        qsizetype start = 0;
        EXPECT_EQ(TDBImageFrm::PictureKind(c.Data, start), c.Kind);
        // Shown from the grid's own command, as the user asks for it.
        SelectCell(id - 1, 1);
        FForm->ResultsGridPopUpPopup();
        ASSERT_TRUE(FForm->ViewBLOB1->isEnabled());
        FForm->ViewBLOB1Click();
        EXPECT_TRUE(DBImageFrm->isVisible());
        const QImage shown = DBImageFrm->Picture();
        if (c.Kind.isEmpty()) {
            EXPECT_TRUE(shown.isNull());
            continue;
        }
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), c.Size);
        const QColor pixel = shown.pixelColor(0, 0);
        // JPEG is lossy: near enough.
        EXPECT_NEAR(pixel.red(), c.Pixel.red(), 8);
        EXPECT_NEAR(pixel.green(), c.Pixel.green(), 8);
        EXPECT_NEAR(pixel.blue(), c.Pixel.blue(), 8);
    }
    MySqlExec(QStringLiteral("drop table rg_pictures"));
}

// With "Auto-Show BLOB/Graphic Fields", data of a known kind that does not decode empties the
// viewer, which says so; no box comes up, however often the grid repaints.
TEST_F(ImageViewer, DataOfAKnownKindThatDoesNotDecodeIsSaidInTheViewerNotInBoxes)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    FForm->Options.AutoShowBlobs = true;
    // A bitmap's signature over data that is no bitmap.
    MySqlExec(QStringLiteral("drop table if exists rg_badpic"));
    MySqlExec(QStringLiteral("create table rg_badpic (n int, pic blob)"));
    MySqlExec(QStringLiteral("insert into rg_badpic values (1, x'424d0000ffff')"));
    Run(QStringLiteral("select n, pic from rg_badpic"));
    DBImageFrm->Image1->setPixmap(QPixmap::fromImage(Sample()));
    FDialogs->Messages.clear();
    SelectCell(0, 1);
    for (int i = 0; i < 5; ++i) {
        FForm->DBResultsGrid->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(WaitFor([] { return DBImageFrm->isVisible(); }, 5000));
    EXPECT_TRUE(DBImageFrm->Picture().isNull());
    EXPECT_EQ(DBImageFrm->Image1->text(), QStringLiteral("The picture data is not a valid Bitmap image."));
    EXPECT_TRUE(FDialogs->Messages.empty()) << FDialogs->Texts().join(u'|').toStdString();
    DBImageFrm->DataSet = OveltDM1->MySQLQuery1;
    DBImageFrm->Field = OveltDM1->MySQLQuery1->Fields(1);
    EXPECT_NO_THROW(DBImageFrm->LoadFromBlobField());
    // A field of rows that were replaced is not read.
    Run(QStringLiteral("select 1 as n"));
    EXPECT_NO_THROW(DBImageFrm->LoadFromBlobField());
    MySqlExec(QStringLiteral("drop table rg_badpic"));
}

// The viewer opens whole on the screen, wherever it was left.
TEST_F(ImageViewer, OpensFullyOnTheScreen)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    Run(QStringLiteral("select 1 as n, cast(x'00' as binary) as pic"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint& at : {QPoint(screen.right() - 20, screen.bottom() - 20), QPoint(-400, -400)}) {
        DBImageFrm->hide();
        DBImageFrm->move(at);
        SelectCell(0, 1);
        FForm->ViewBLOB1Click();
        ASSERT_TRUE(DBImageFrm->isVisible());
        EXPECT_TRUE(screen.contains(DBImageFrm->frameGeometry()))
            << DBImageFrm->frameGeometry().x() << "," << DBImageFrm->frameGeometry().y();
    }
}

// The grid draws its current cell many times over; a viewer the user closed must not come back
// at the next one, only when he moves to another cell.
TEST_F(ImageViewer, ClosedViewerStaysClosedUntilAnotherCellIsCurrent)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    FForm->Options.AutoShowBlobs = true;
    MySqlExec(QStringLiteral("drop table if exists rg_autopic"));
    MySqlExec(QStringLiteral("create table rg_autopic (n int, pic blob)"));
    const QString bmp = QString::fromLatin1(Encoded(Sample(), "BMP").toHex());
    MySqlExec(QStringLiteral("insert into rg_autopic values (1, x'%1'), (2, x'%1')").arg(bmp));
    Run(QStringLiteral("select n, pic from rg_autopic order by n"));
    SelectCell(0, 1);
    FForm->DBResultsGrid->viewport()->repaint();
    ASSERT_TRUE(WaitFor([] { return DBImageFrm->isVisible(); }, 5000));
    EXPECT_FALSE(DBImageFrm->Picture().isNull());
    DBImageFrm->close();
    EXPECT_TRUE(OveltDM1->ImageViewClosedByUser);
    for (int i = 0; i < 3; ++i) {
        FForm->DBResultsGrid->viewport()->repaint();
        QCoreApplication::processEvents();
        EXPECT_FALSE(DBImageFrm->isVisible()) << i;
    }
    SelectCell(1, 1);
    FForm->DBResultsGrid->viewport()->repaint();
    EXPECT_TRUE(WaitFor([] { return DBImageFrm->isVisible(); }, 5000));
    EXPECT_FALSE(OveltDM1->ImageViewClosedByUser);
    MySqlExec(QStringLiteral("drop table rg_autopic"));
}

// Regression: the viewer's Cut, Copy and Paste were hidden actions, and a hidden action takes no
// key: Ctrl+C, Ctrl+X and Ctrl+V did nothing.
TEST_F(ImageViewer, CutCopyAndPasteKeysWorkInTheViewer)
{
    if (!ConnectMySQL())
        GTEST_SKIP() << "MariaDB test server not reachable";
    const QString bmp = QString::fromLatin1(Encoded(Sample(), "BMP").toHex());
    Run(QStringLiteral("select 1 as n, x'%1' as pic").arg(bmp));
    SelectCell(0, 1);
    FForm->ViewBLOB1Click();
    ASSERT_TRUE(DBImageFrm->isVisible());
    DBImageFrm->activateWindow();
    ASSERT_TRUE(WaitFor([] { return QApplication::activeWindow() == DBImageFrm; }, 5000)) << "keys need the window";
    QClipboard* clipboard = QApplication::clipboard();
    const QImage red = [] {
        QImage image(3, 5, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    }();
    const struct {
        const char* Label;
        Qt::Key Key;
        std::function<void()> Before;
        std::function<void()> Check;
    } cases[] = {
        {"Ctrl+C copies the picture", Qt::Key_C, [&] { clipboard->setText(QStringLiteral("text")); },
         [&] {
             EXPECT_EQ(clipboard->image().size(), QSize(6, 4));
             EXPECT_EQ(DBImageFrm->Picture().size(), QSize(6, 4));
         }},
        {"Ctrl+V shows the clipboard's picture", Qt::Key_V, [&] { clipboard->setImage(red); },
         [&] {
             ASSERT_EQ(DBImageFrm->Picture().size(), QSize(3, 5));
             EXPECT_EQ(DBImageFrm->Picture().pixelColor(0, 0), QColor(Qt::red));
         }},
        {"Ctrl+X takes the picture to the clipboard", Qt::Key_X, [&] { clipboard->setText(QStringLiteral("text")); },
         [&] {
             EXPECT_EQ(clipboard->image().size(), QSize(3, 5));
             EXPECT_TRUE(DBImageFrm->Picture().isNull());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        c.Before();
        QTest::keyClick(DBImageFrm, c.Key, Qt::ControlModifier);
        c.Check();
    }
    // The field is not changed by any of them.
    EXPECT_EQ(OveltDM1->MySQLQuery1->FieldByName(QStringLiteral("pic"))->AsBytes(), Encoded(Sample(), "BMP"));
}
