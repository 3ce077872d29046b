// Raster pictures: every format is recognised, decoded to its pixels and
// size, and a damaged copy of each gives a null picture.

#include "CellPicture.h"
#include "JpegDecoder.h"
#include "PictureTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

using namespace PictureTestSupport;

namespace {

struct RasterCase {
    const char *name;
    CellPicture::Format format;
    QByteArray (*encode)(const QImage &);
    int tolerance;  // JPEG is lossy
};

QByteArray asBmp(const QImage &i) { return encodeWithQt(i, "bmp"); }
QByteArray asPng(const QImage &i) { return encodeWithQt(i, "png"); }
QByteArray asJpeg(const QImage &i) { return encodeWithQt(i, "jpeg", 95); }
QByteArray asGif(const QImage &i) { return encodeGif(i); }

const RasterCase kRasterCases[] = {
    {"BMP", CellPicture::Bmp, asBmp, 0},
    {"GIF", CellPicture::Gif, asGif, 0},
    {"JPEG", CellPicture::Jpeg, asJpeg, 40},
    {"PNG", CellPicture::Png, asPng, 0},
};

class RasterFormats : public ::testing::TestWithParam<RasterCase> {};

TEST_P(RasterFormats, DecodesPixelsSizeAndKeepsBytes) {
    const RasterCase &c = GetParam();
    const QByteArray bytes = c.encode(quadrants(QSize(40, 24)));
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_EQ(CellPicture::detect(bytes), c.format);
    const CellPicture pic = CellPicture::fromData(bytes);
    ASSERT_FALSE(pic.isNull());
    EXPECT_EQ(pic.format(), c.format);
    EXPECT_EQ(pic.data(), bytes);
    EXPECT_EQ(pic.naturalSize(), QSizeF(40, 24));
    const QImage img = pic.toImage();
    ASSERT_EQ(img.size(), QSize(40, 24));
    const QPoint samples[4] = {{5, 5}, {34, 5}, {5, 18}, {34, 18}};
    for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(near(img.pixelColor(samples[q]), quadrantColor(q), c.tolerance + 1)) << c.name << " quadrant " << q;
    // Drawn scaled into a target of twice the size, the quadrants follow.
    const QImage drawn = render(pic, QSize(80, 48));
    EXPECT_TRUE(near(drawn.pixelColor(70, 40), quadrantColor(3), c.tolerance + 10));
}

TEST_P(RasterFormats, DamagedCopyIsNull) {
    const RasterCase &c = GetParam();
    const QByteArray bytes = c.encode(quadrants(QSize(64, 64)));
    for (const QByteArray &damaged : {bytes.left(bytes.size() / 2), bytes.left(20), bytes.left(4)}) {
        const CellPicture pic = CellPicture::fromData(damaged);
        EXPECT_TRUE(pic.isNull()) << c.name << " cut to " << damaged.size() << " bytes";
        EXPECT_TRUE(pic.toImage().isNull());
        EXPECT_EQ(pic.naturalSize(), QSizeF());
    }
}

INSTANTIATE_TEST_SUITE_P(Picture, RasterFormats, ::testing::ValuesIn(kRasterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PictureDetect, RecognisesSignaturesOnly) {
    EXPECT_EQ(CellPicture::detect(QByteArray()), CellPicture::Unknown);
    EXPECT_EQ(CellPicture::detect("plain text, no picture"), CellPicture::Unknown);
    EXPECT_EQ(CellPicture::detect("GIF8"), CellPicture::Unknown);
    EXPECT_EQ(CellPicture::detect(QByteArray("\xD7\xCD\xC6\x9A", 4)), CellPicture::Wmf);
    const CellPicture none = CellPicture::fromData("plain text, no picture");
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.format(), CellPicture::Unknown);
    // The bytes are kept even when they are no picture: the workbook stores them as added.
    EXPECT_EQ(none.data(), QByteArray("plain text, no picture"));
}

TEST(PictureFile, ReadsFileAndRefusesMissingOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("pic.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encodeWithQt(quadrants(QSize(10, 6)), "png"));
    f.close();
    const CellPicture pic = CellPicture::fromFile(path);
    EXPECT_FALSE(pic.isNull());
    EXPECT_EQ(pic.naturalSize(), QSizeF(10, 6));
    EXPECT_TRUE(CellPicture::fromFile(dir.filePath("missing.png")).isNull());
}

TEST(PictureDraw, NullPictureDrawsNothing) {
    const CellPicture none;
    EXPECT_TRUE(none.isNull());
    const QImage img = render(none, QSize(10, 10));
    EXPECT_TRUE(inkBounds(img).isNull());
}

// --- JPEG through libjpeg ---

TEST(PictureJpeg, GrayscaleDecodes) {
    QImage gray(16, 16, QImage::Format_Grayscale8);
    gray.fill(100);
    const QImage out = JpegDecoder::decode(encodeWithQt(gray, "jpeg", 90));
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out.format(), QImage::Format_Grayscale8);
    EXPECT_NEAR(qGray(out.pixel(8, 8)), 100, 3);
}

TEST(PictureJpeg, BrokenStreamsAreErrorsNotExits) {
    const QByteArray good = encodeWithQt(quadrants(QSize(64, 64)), "jpeg", 90);
    const QByteArray noImage = good.left(2) + QByteArray("\xFF\xD9", 2);
    struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() * 2 / 3)},
        {"header only", good.left(good.indexOf(QByteArray("\xFF\xDA", 2)) + 2)},
        {"no frame", noImage},
        {"garbage after SOI", QByteArray("\xFF\xD8\xFF") + QByteArray(300, '\x55')},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_TRUE(JpegDecoder::decode(c.bytes, &error).isNull()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // Corrupt entropy data: libjpeg may recover or refuse; either way the
    // program goes on and a decoded picture has the declared size.
    QByteArray corrupt = good;
    for (qsizetype i = 200; i < corrupt.size() - 2; i += 7)
        corrupt[i] = char(0xFF);
    const QImage recovered = JpegDecoder::decode(corrupt);
    EXPECT_TRUE(recovered.isNull() || recovered.size() == QSize(64, 64));
}

TEST(PictureJpeg, HugeDeclaredSizeIsRefusedWithoutAllocating) {
    QByteArray bytes = encodeWithQt(quadrants(QSize(8, 8)), "jpeg", 90);
    // Patch the frame header (SOF0: FF C0, length, precision, height, width).
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    bytes[sof + 5] = char(0xFF);
    bytes[sof + 6] = char(0xF0);
    bytes[sof + 7] = char(0xFF);
    bytes[sof + 8] = char(0xF0);
    QString error;
    EXPECT_TRUE(JpegDecoder::decode(bytes, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(PictureBmp, RowSizesBeyondSixtyFourBitsAreIncomplete) {
    // 2^30 pixels of 4 bytes in 2^31 rows: the byte count wraps a 64-bit
    // product to a negative number, which must not pass as "complete".
    QByteArray bmp("BM");
    for (quint32 v : {70u, 0u, 54u, 40u, 0x40000000u, 0x80000000u})
        put32(bmp, v);
    put16(bmp, 1);
    put16(bmp, 32);
    for (int i = 0; i < 6; ++i)
        put32(bmp, 0);
    bmp.append(QByteArray(16, '\x7F'));
    EXPECT_TRUE(CellPicture::fromData(bmp).isNull());
}

} // namespace
