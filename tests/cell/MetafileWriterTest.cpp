// The metafile writers: a figure painted through the QPainter adapter or the
// drawing-target interface, written as WMF and EMF and played back, gives
// the pixels of painting the same figure directly.

#include "CellPicture.h"
#include "EmfWriter.h"
#include "MetafilePaintDevice.h"
#include "MetafileTarget.h"
#include "PictureTestSupport.h"
#include "ProgramFont.h"
#include "WmfWriter.h"
#include "Gb18030.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

using namespace PictureTestSupport;

namespace {

constexpr QSize kSize(240, 160);

// A figure of the kinds the drawing editor and the evaluation marks paint:
// lines of several widths, filled and outlined rectangles and ellipses, a
// polygon, a half circle, an arc, Latin and Chinese text.
void paintFigure(QPainter &p) {
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(10, 10, 120, 40);
    p.setPen(QPen(QColor(200, 0, 0), 4));
    p.drawLine(10, 60, 120, 60);
    p.setPen(QPen(Qt::blue, 2));
    p.setBrush(QColor(255, 230, 0));
    p.drawRect(QRect(140, 10, 80, 40));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 128, 0), 3));
    p.drawEllipse(QRect(140, 70, 80, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 0, 255));
    p.drawPolygon(QPolygon({QPoint(20, 80), QPoint(70, 140), QPoint(10, 150)}));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(0, 200, 200));
    p.drawChord(QRect(80, 90, 50, 50), 0, 180 * 16);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRect(150, 120, 60, 30), 30 * 16, 120 * 16);
    QFont f;
    f.setFamilies(ProgramFont::Families(QStringLiteral("宋体")));
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPoint(20, 40), QStringLiteral("AB 12 合格"));
}

QImage direct() {
    QImage img(kSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    paintFigure(p);
    return img;
}

QByteArray throughAdapter(MetafileTarget &target) {
    MetafilePaintDevice device(target);
    QPainter p(&device);
    paintFigure(p);
    p.end();
    return target.data();
}

struct WriterCase {
    const char *name;
    CellPicture::Format format;
    std::unique_ptr<MetafileTarget> (*make)();
};

const WriterCase kWriters[] = {
    {"WMF", CellPicture::Wmf, [] { return std::unique_ptr<MetafileTarget>(new WmfWriter(kSize)); }},
    {"EMF", CellPicture::Emf, [] { return std::unique_ptr<MetafileTarget>(new EmfWriter(kSize)); }},
};

class MetafileWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(MetafileWriters, PlaybackMatchesDirectPainting) {
    const auto writer = GetParam().make();
    const QByteArray bytes = throughAdapter(*writer);
    const CellPicture pic = CellPicture::fromData(bytes);
    ASSERT_FALSE(pic.isNull());
    EXPECT_EQ(pic.format(), GetParam().format);
    EXPECT_NEAR(pic.naturalSize().width(), kSize.width(), 0.05);
    EXPECT_NEAR(pic.naturalSize().height(), kSize.height(), 0.05);
    const QImage played = render(pic, kSize);
    const QImage expected = direct();
    // Text and curve points land on whole logical units, so glyph and curve
    // edges may fall on the next pixel (and each character's advance is a
    // whole unit, so a line of text drifts by a pixel); nothing else may differ.
    EXPECT_LT(differingFraction(played, expected), 0.015) << GetParam().name;
    // The comparison notices a missing piece: the figure without its text differs.
    QImage noText(kSize, QImage::Format_RGB32);
    noText.fill(Qt::white);
    {
        QPainter p(&noText);
        paintFigure(p);
        p.fillRect(QRect(15, 20, 120, 25), Qt::white);
    }
    EXPECT_GT(differingFraction(played, noText), 0.015) << differingFraction(played, noText);
}

TEST_P(MetafileWriters, FinerUnitsKeepTheFigure) {
    // Four logical units per pixel: the same picture, frame and size.
    std::unique_ptr<MetafileTarget> writer;
    if (GetParam().format == CellPicture::Wmf)
        writer = std::make_unique<WmfWriter>(kSize, 4);
    else
        writer = std::make_unique<EmfWriter>(kSize, 4);
    const CellPicture pic = CellPicture::fromData(throughAdapter(*writer));
    ASSERT_FALSE(pic.isNull());
    EXPECT_NEAR(pic.naturalSize().width(), kSize.width(), 0.05);
    EXPECT_LT(differingFraction(render(pic, kSize), direct()), 0.01) << GetParam().name;
}

TEST_P(MetafileWriters, TargetInterfaceDrawsShapesAndChineseText) {
    const auto w = GetParam().make();
    // A drawing editor's export: background, a filled rectangle with an
    // outline, a half circle as a polygon, a line, and a text shape.
    MetafileTarget::Brush back{Qt::white, Qt::SolidPattern};
    w->setBrush(back);
    w->setPen({Qt::white, 0});
    w->rectangle(QRect(0, 0, kSize.width(), kSize.height()));
    w->setPen({QColor(0, 0, 255), 3});
    w->setBrush({QColor(255, 0, 0), Qt::SolidPattern});
    w->rectangle(QRect(20, 20, 60, 40));
    w->setBrush({Qt::white, Qt::NoBrush});
    w->setPen({Qt::black, 1});
    w->moveTo(QPoint(10, 150));
    w->lineTo(QPoint(230, 150));
    MetafileTarget::Font font;
    font.height = -24;
    w->setFont(font);
    w->setTextColor(Qt::black);
    w->setTextAlign(MetafileTarget::AlignLeft | MetafileTarget::AlignTop);
    w->textOut(QPoint(100, 20), QStringLiteral("合格"));
    const QByteArray bytes = w->data();
    if (GetParam().format == CellPicture::Wmf) {  // the text is stored as GBK bytes
        EXPECT_TRUE(bytes.contains(Gb18030::encode(QStringLiteral("合格"))));
    }

    QImage expected(kSize, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        p.setPen(QPen(Qt::blue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::red);
        p.drawRect(QRect(20, 20, 60, 40));
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(10, 150, 230, 150);
        QFont f;
        f.setFamilies(ProgramFont::Families(QStringLiteral("宋体")));
        f.setPixelSize(24);
        p.setFont(f);
        p.drawText(QPointF(100, 20 + QFontMetricsF(f, &expected).ascent()), QStringLiteral("合格"));
    }
    const CellPicture pic = CellPicture::fromData(bytes);
    ASSERT_FALSE(pic.isNull());
    EXPECT_LT(differingFraction(render(pic, kSize), expected), 0.004) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Metafile, MetafileWriters, ::testing::ValuesIn(kWriters),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MetafileWriterFiles, ExtensionChoosesTheFormatAndSaveIsAtomic) {
    QTemporaryDir dir;
    struct {
        const char *name;
        CellPicture::Format format;
    } cases[] = {{"sketch.wmf", CellPicture::Wmf}, {"SKETCH.WMF", CellPicture::Wmf},
                 {"sketch.emf", CellPicture::Emf}, {"sketch.tmp", CellPicture::Emf}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        auto w = MetafileTarget::forFileName(path, QSize(50, 30));
        w->setBrush({Qt::red, Qt::SolidPattern});
        w->ellipse(QRect(5, 5, 40, 20));
        QString error;
        ASSERT_TRUE(w->save(path, &error)) << error.toStdString();
        const CellPicture pic = CellPicture::fromFile(path);
        ASSERT_FALSE(pic.isNull()) << c.name;
        EXPECT_EQ(pic.format(), c.format) << c.name;
        EXPECT_EQ(render(pic, QSize(50, 30)).pixelColor(25, 15), QColor(Qt::red)) << c.name;
    }
    // A WMF export is placeable: the key first, the frame in its header.
    const QByteArray wmf = MetafileTarget::forFileName("x.wmf", QSize(50, 30))->data();
    EXPECT_TRUE(wmf.startsWith(QByteArray("\xD7\xCD\xC6\x9A", 4)));
    // A folder that does not exist: an error, no file.
    auto w = MetafileTarget::forFileName(dir.filePath("none/x.emf"), QSize(5, 5));
    QString error;
    EXPECT_FALSE(w->save(dir.filePath("none/x.emf"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("none/x.emf")));
}

TEST(MetafileWriterFiles, ObjectsAreReusedNotPiledUp) {
    WmfWriter w(QSize(20, 20));
    for (int i = 0; i < 500; ++i) {
        w.setPen({QColor(i % 256, 0, 0), i % 3});
        w.setBrush({QColor(0, i % 256, 0), Qt::SolidPattern});
        w.rectangle(QRect(0, 0, 10, 10));
    }
    const QByteArray bytes = w.data();
    const int objects = quint8(bytes[22 + 10]) | (quint8(bytes[22 + 11]) << 8);
    EXPECT_LE(objects, 4);
    EXPECT_FALSE(CellPicture::fromData(bytes).isNull());
}

} // namespace
