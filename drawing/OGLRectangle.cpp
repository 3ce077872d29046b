#include "OGLRectangle.h"

#include "BoxHandles.h"
#include "ShapeColor.h"

#include <cmath>
#include <cstdlib>

OGLRectangle::OGLRectangle(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor,
                           quint32 fillColor, float width)
    : OGLShape(owner), fillStyle(fillStyle), penColor(penColor), fillColor(fillColor),
      width(fillStyle == 2 ? 1.0f : width), baseWidth(this->width) {
    // The corners normalised.
    const QPoint a(std::min(x1, x2), std::min(y1, y2)), b(std::max(x1, x2), std::max(y1, y2));
    pt1 = base1 = origin1 = a;
    pt2 = base2 = origin2 = b;
}

void OGLRectangle::currentChanged() {
    origin1 = pt1;
    origin2 = pt2;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
}

void OGLRectangle::draw(ShapeCanvas &canvas, int penWidth) {
    if (applyFillStyle(canvas, fillStyle, penColor, fillColor, penWidth))
        canvas.rectangle(pt1, pt2);
}

void OGLRectangle::Draw(ShapeCanvas &canvas) {
    draw(canvas, int(width * zoom()));
}

void OGLRectangle::DrawToCanvas(ShapeCanvas &canvas) {
    draw(canvas, int(width));
}

void OGLRectangle::DrawSelected(ShapeCanvas &canvas) {
    const double z = zoom();
    const quint32 sel = selectionColor(penColor);
    const int penWidth = int(width * z);
    const double s = double(width) * 2 * std::max(z, 1.0);
    auto dashes = [&] {
        canvas.pen = {sel, penWidth, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
        dashAlongX(canvas, pt1.y(), pt1.x(), pt2.x(), s);
        dashAlongX(canvas, pt2.y(), pt1.x(), pt2.x(), s);
        dashAlongY(canvas, pt1.x(), pt1.y(), pt2.y(), s);
        dashAlongY(canvas, pt2.x(), pt1.y(), pt2.y(), s);
    };
    if (fillStyle == 0) {
        canvas.brush.solid = false;
        dashes();
    } else if (fillStyle == 1 || fillStyle == 2) {
        canvas.brush = {true, fillColor};
        canvas.pen = {sel, penWidth, ShapeCanvas::PenClear, ShapeCanvas::ModeCopy};
        canvas.rectangle(pt1, pt2);
        if (fillStyle == 1)
            dashes();
    }
    canvas.pen.color = fillStyle == 0 ? sel : ShapeColor::inverse(fillColor);
    const int hs = drawnHandleSize(width);
    BoxHandles::draw(canvas, GetHandles(), hs);
}

void OGLRectangle::MoveBy(int x1, int y1, int x2, int y2) {
    const QPoint d(x2 - x1, y2 - y1);
    pt1 += d;
    pt2 += d;
    currentChanged();
}

void OGLRectangle::MoveConstrained(int x1, int y1, int x2, int y2) {
    const QPoint d = constrainedOffset(x1, y1, x2, y2);
    pt1 = origin1 + d;
    pt2 = origin2 + d;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
}

int OGLRectangle::BodyCursor(int x, int y) {
    return bodyCursor(x, y);
}

int OGLRectangle::HandleHitTest(int x, int y) {
    const int h = hitHandleSize(width);
    return BoxHandles::hitTest(GetHandles(), x, y, h, activeHandle);
}

bool OGLRectangle::outlineHit(int x, int y, double t) const {
    if ((std::abs(double(y) - pt1.y()) <= t || std::abs(double(y) - pt2.y()) <= t) && pt1.x() <= x && x <= pt2.x())
        return true;
    return (std::abs(double(x) - pt1.x()) <= t || std::abs(double(x) - pt2.x()) <= t) && pt1.y() <= y && y <= pt2.y();
}

bool OGLRectangle::HitTest(int x, int y) {
    if (fillStyle == 0)
        return outlineHit(x, y, width + 1.0);
    const double w = width / 2.0;
    return inRect(x, y, std::min(pt1.x() - w, pt2.x() - w), std::min(pt1.y() - w, pt2.y() - w),
                  std::max(pt1.x() + w, pt2.x() + w), std::max(pt1.y() + w, pt2.y() + w));
}

bool OGLRectangle::IntersectsRect(int left, int top, int right, int bottom) {
    const double w = width / 2.0;
    const double bl = std::min(pt1.x() - w, pt2.x() - w), br = std::max(pt1.x() + w, pt2.x() + w);
    const double bt = std::min(pt1.y() - w, pt2.y() - w), bb = std::max(pt1.y() + w, pt2.y() + w);
    auto inSel = [&](double x, double y) { return inRect(x, y, left, top, right, bottom); };
    auto inBox = [&](double x, double y) { return inRect(x, y, bl, bt, br, bb); };
    if (inSel(pt1.x() - w, pt1.y() - w) || inSel(pt2.x() + w, pt2.y() + w) || inSel(pt2.x() + w, pt1.y() - w) ||
        inSel(pt1.x() - w, pt2.y() + w))
        return true;
    if (inBox(left, top) || inBox(left, bottom) || inBox(right, top) || inBox(right, bottom))
        return true;
    if (bl <= left && left <= br && bl <= right && right <= br && top <= bt && bottom >= bb)
        return true;
    return bt <= top && top <= bb && bt <= bottom && bottom <= bb && left <= bl && right >= br;
}

bool OGLRectangle::NearHitTest(int x, int y) {
    return outlineHit(x, y, snapTolerance() / 2 + double(width));
}

QPoint OGLRectangle::SnapPoint(int x, int y) {
    if (!NearHitTest(x, y))
        return QPoint(x, y);
    const double t = snapTolerance() / 2 + double(width);
    const bool inX = pt1.x() <= x && x <= pt2.x(), inY = pt1.y() <= y && y <= pt2.y();
    if (std::abs(double(y) - pt1.y()) <= t && inX)
        return QPoint(x, pt1.y());
    if (std::abs(double(y) - pt2.y()) <= t && inX)
        return QPoint(x, pt2.y());
    if (std::abs(double(x) - pt1.x()) <= t && inY)
        return QPoint(pt1.x(), y);
    if (std::abs(double(x) - pt2.x()) <= t && inY)
        return QPoint(pt2.x(), y);
    return QPoint(x, y);
}

void OGLRectangle::DragHandle(int x1, int y1, int x2, int y2) {
    BoxHandles::drag(GetHandles(), activeHandle, x2 - x1, y2 - y1, pt1, pt2);
    currentChanged();
}

void OGLRectangle::ZoomShape(double factor) {
    if (factor == 1.0) {
        pt1 = base1;
        pt2 = base2;
        width = baseWidth;
    } else if (factor > 0) {
        pt1 = scaled(base1, factor);
        pt2 = scaled(base2, factor);
    }
    origin1 = pt1;
    origin2 = pt2;
}

void OGLRectangle::TranslateBy(int x1, int y1, int x2, int y2) {
    const QPoint d(x1 - x2, y1 - y2);
    pt1 += d;
    pt2 += d;
    base1 = translatedBase(base1, x1, y1, x2, y2);
    base2 = translatedBase(base2, x1, y1, x2, y2);
}

void PreviewRectangleOutline(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                             quint32 penColor, quint32 fillColor, float width) {
    BoxHandles::preview(canvas, false, 0, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}

void PreviewRectangleFilled(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                            quint32 penColor, quint32 fillColor, float width) {
    BoxHandles::preview(canvas, false, 1, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}

void PreviewRectangleFillOnly(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                              quint32 penColor, quint32 fillColor, float width) {
    BoxHandles::preview(canvas, false, 2, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}
