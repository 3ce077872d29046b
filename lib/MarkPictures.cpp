#include "MarkPictures.h"

#include "WmfWriter.h"

#include <QDir>

#include <stdexcept>

namespace {

// Marks are drawn on a 40 x 40 pixel frame at 10 units per pixel, so the
// outline stays smooth when a cell stretches the picture.
constexpr int FramePixels = 40;
constexpr int Units = 10;
constexpr int Size = FramePixels * Units;
constexpr int Margin = 3 * Units;

// A writer with the mark's outline pen and no fill, so the cell's number
// stays readable under the mark.
void setOutline(WmfWriter &w, int depth) {
    MetafileTarget::Pen pen;
    pen.color = MarkPictures::depthColor(depth);
    pen.width = 3 * Units;
    w.setPen(pen);
    MetafileTarget::Brush brush;
    brush.style = Qt::NoBrush;
    w.setBrush(brush);
}

} // namespace

namespace MarkPictures {

QColor depthColor(int depth) {
    // From a light to a dark red: the depth the evaluation settings choose.
    static const QColor colors[5] = {QColor(255, 153, 153), QColor(255, 90, 90), QColor(255, 0, 0),
                                     QColor(200, 0, 0), QColor(128, 0, 0)};
    return colors[qBound(1, depth, 5) - 1];
}

QByteArray circle(int depth) {
    WmfWriter w(QSize(FramePixels, FramePixels), Units);
    setOutline(w, depth);
    w.ellipse(QRect(Margin, Margin, Size - 2 * Margin, Size - 2 * Margin));
    return w.data();
}

QByteArray triangle(int depth) {
    WmfWriter w(QSize(FramePixels, FramePixels), Units);
    setOutline(w, depth);
    w.polygon(QPolygon({QPoint(Size / 2, Margin), QPoint(Size - Margin, Size - Margin), QPoint(Margin, Size - Margin)}));
    return w.data();
}

void writeAll(const QString &imgDir) {
    for (int depth = 1; depth <= 5; ++depth) {
        const std::pair<QString, QByteArray> marks[] = {{QStringLiteral("circle"), circle(depth)},
                                                         {QStringLiteral("sanjiao"), triangle(depth)}};
        for (const auto &[name, bytes] : marks) {
            const QString path = QDir(imgDir).filePath(name + QString::number(depth) + QStringLiteral(".wmf"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
                throw std::runtime_error(QStringLiteral("%1: cannot be written").arg(path).toStdString());
        }
    }
}

} // namespace MarkPictures
