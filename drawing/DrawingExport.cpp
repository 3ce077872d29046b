// The picture exports of the drawing: kept apart from the rest of Drawing so
// that the model, its file reader and writer build without the picture code.

#include "Drawing.h"

#include "MetafileCanvas.h"
#include "MetafileTarget.h"
#include "PainterCanvas.h"
#include "ReplaceFile.h"

#include <QImage>
#include <QPainter>
#include <QBuffer>

namespace {

// The picture size: the zoom-1 surface, at least 1 x 1.
QSize pictureSize(const Drawing::Bounds &b) {
    return QSize(qMax(1, int(b.width)), qMax(1, int(b.height)));
}

// The background and every non-deleted shape at zoom 1, drawn by draw; the
// drawing's zoom is put back afterwards.
void paintPicture(Drawing &drawing, ShapeCanvas &canvas, QSize size, void (OGLShape::*draw)(ShapeCanvas &)) {
    const double zoom = drawing.GetZoomFactor();
    for (int i = 0; i < drawing.shapeCount(); ++i)
        drawing.shape(i)->ZoomShape(1.0);
    canvas.pen = {drawing.backColor, 1, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.brush = {true, drawing.backColor};
    canvas.rectangle(QPoint(0, 0), QPoint(size.width(), size.height()));
    for (int i = 0; i < drawing.shapeCount(); ++i) {
        OGLShape *s = drawing.shape(i);
        if (!s->hidden)
            (s->*draw)(canvas);
    }
    if (zoom != 1.0) {
        for (int i = 0; i < drawing.shapeCount(); ++i)
            drawing.shape(i)->ZoomShape(zoom);
    }
}

} // namespace

bool Drawing::SaveToMetafile(const QString &fileName, QString *error) {
    DeselectAll();
    const QSize size = pictureSize(baseBounds);
    std::unique_ptr<MetafileTarget> target = MetafileTarget::forFileName(fileName, size);
    MetafileCanvas canvas(*target);
    paintPicture(*this, canvas, size, &OGLShape::DrawToCanvas);
    QString why;
    if (!ReplaceFile::Write(fileName, target->data(), &why)) {
        if (error)
            *error = QStringLiteral("不能保存图片“%1”：%2").arg(fileName, why);
        return false;
    }
    if (error)
        error->clear();
    if (changed)
        changed();
    return true;
}

bool Drawing::SaveToBitmap(const QString &fileName, QString *error) {
    DeselectAll();
    const QSize size = pictureSize(baseBounds);
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        PainterCanvas canvas(painter);
        paintPicture(*this, canvas, size, &OGLShape::DrawToBitmap);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    if (!image.save(&buffer, "BMP") || !ReplaceFile::Write(fileName, bytes, &why)) {
        if (error)
            *error = QStringLiteral("不能保存图片“%1”：%2").arg(fileName, why);
        return false;
    }
    if (error)
        error->clear();
    if (changed)
        changed();
    return true;
}
