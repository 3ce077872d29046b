// A picture of the widget showing a sample worksheet, compared with a stored
// reference within a tolerance (font rasterising may differ by a few pixels
// between machines). The picture taken is written into the build folder as
// widget_sample_actual.png for a person to look at; with the environment
// variable PALVEN_UPDATE_REFERENCE=1 it replaces the reference instead.
#include "TestHome.h"
#include "WidgetFixture.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

namespace {

const QString Reference = QStringLiteral(PALVEN_SOURCE_DIR "/tests/cell/data/widget_sample.png");
const QString Actual = QStringLiteral(PALVEN_BINARY_DIR "/widget_sample_actual.png");

struct Difference {
    int pixels = 0;       // pixels that differ by more than the per-channel tolerance
    double fraction = 0;  // of all pixels
};

Difference compare(const QImage &a, const QImage &b, int tolerance) {
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++d.pixels;
        }
    d.fraction = double(d.pixels) / (a.width() * a.height());
    return d;
}

} // namespace

TEST(WidgetScreenshot, SampleWorksheetMatchesTheReference) {
    TestHome home;
    auto t = WidgetFixture::shownCell(560, 300);
    WidgetFixture::fillSampleSheet(*t, home.path());
    t->ShowPageBreak(0);
    const QImage shot = t->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(560, 300));
    ASSERT_TRUE(shot.save(Actual)) << Actual.toStdString();
    if (qEnvironmentVariable("PALVEN_UPDATE_REFERENCE") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(Reference).path());
        ASSERT_TRUE(shot.save(Reference));
        GTEST_SKIP() << "reference written: " << Reference.toStdString();
    }
    const QImage ref = QImage(Reference).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ref.isNull()) << "missing reference " << Reference.toStdString();
    ASSERT_EQ(ref.size(), shot.size());
    const Difference d = compare(shot, ref, 48);
    EXPECT_LT(d.fraction, 0.005) << d.pixels << " pixels differ; see " << Actual.toStdString();
}
