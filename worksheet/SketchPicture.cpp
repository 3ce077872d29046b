/*
 * Crops a sketch's exported picture to what was drawn. The picture is rendered at its natural
 * size, and the most common edge colour is taken as the paper. The box of pixels that differ from
 * the paper is found. The drawing is then shifted and given bounds of that box plus a margin, and
 * saved over the picture. CellStyle separately picks how a cell shows the result.
 */
#include "SketchPicture.h"

#include "CellPicture.h"
#include "Drawing.h"

#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace SketchPicture {

namespace {

// Paper left around the drawn shapes, in pixels.
constexpr int Margin = 4;
// The largest paper measured; a larger one keeps its picture.
constexpr double MaxMeasuredPixels = 16.0 * 1024 * 1024;

// The paper's colour: the one most pixels of the picture's edge have (the
// drawing file does not keep it).
QRgb PaperColour(const QImage &image) {
    QHash<QRgb, int> count;
    const int w = image.width(), h = image.height();
    for (int x = 0; x < w; ++x) {
        // Corner pixels are counted twice, once in each loop.
        ++count[image.pixel(x, 0)];
        ++count[image.pixel(x, h - 1)];
    }
    for (int y = 0; y < h; ++y) {
        ++count[image.pixel(0, y)];
        ++count[image.pixel(w - 1, y)];
    }
    QRgb paper = qRgb(255, 255, 255);
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            paper = it.key();
        }
    return paper;
}

// The pixels of image that differ from the paper colour.
QRect DrawnArea(const QImage &image, QRgb paper) {
    // A channel within 24 of the paper's counts as paper: against 255, a value of 232 is paper and
    // 230 is drawn. Pixels under half opacity are skipped as well.
    const auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) < 128 ||
                (near(qRed(p), qRed(paper)) && near(qGreen(p), qGreen(paper)) && near(qBlue(p), qBlue(paper))))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // With no drawn pixel the rectangle is empty, which Trim treats as failure; the corners are
    // inclusive, so a single drawn pixel gives 1 by 1.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

bool Trim(const QString &drawingFile, const QString &picture) {
    Drawing drawing;
    if (!drawing.LoadFromFile(drawingFile) || drawing.cropped)
        return false;
    drawing.SetZoomFactor(1.0);
    const CellPicture exported = CellPicture::fromFile(picture);
    const QSizeF paper = exported.naturalSize();
    // A paper of 4096 by 4096 is exactly the limit and is still measured; one pixel wider is not.
    if (exported.isNull() || paper.isEmpty() || paper.width() * paper.height() > MaxMeasuredPixels)
        return false;
    const QImage image = exported.toImage(paper.toSize()).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    const QRgb paperColour = PaperColour(image);
    const QRect drawn = DrawnArea(image, paperColour);
    if (drawn.isEmpty())
        return false;
    // Red goes in the low byte: a paper of (255, 250, 240) becomes 0xF0FAFF.
    drawing.backColor = quint32(qRed(paperColour)) | quint32(qGreen(paperColour)) << 8 |
                        quint32(qBlue(paperColour)) << 16;
    // Back from the measured image to the paper's pixels.
    const double sx = paper.width() / image.width(), sy = paper.height() / image.height();
    const int left = int(drawn.left() * sx), top = int(drawn.top() * sy);
    // Right and bottom become exclusive edges, rounded up. Drawn columns 100 to 199 at scale 1
    // give 100 and 200, so the bounds are 100 plus twice the margin, 108 wide.
    const int right = int(std::ceil((drawn.right() + 1) * sx)), bottom = int(std::ceil((drawn.bottom() + 1) * sy));
    drawing.TranslateBy(Margin, Margin, left, top);
    Drawing::Bounds bounds;
    bounds.width = right - left + 2 * Margin;
    bounds.height = bottom - top + 2 * Margin;
    drawing.SetBaseBounds(bounds);
    return drawing.SaveToMetafile(picture);
}

int CellStyle(QSizeF picture, QSizeF cell) {
    // Returns 0 when the picture fits in both directions, else 3: a 120 by 80 picture in a 100 by
    // 100 cell gives 3.
    return picture.width() <= cell.width() && picture.height() <= cell.height() ? 0 : 3;
}

} // namespace SketchPicture
