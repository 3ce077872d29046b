#pragma once
// What the shapes draw on: a GDI-like canvas with a pen, a brush and a font
// held as state, and a few drawing calls. Back ends: PainterCanvas (screen
// and bitmap), MetafileCanvas (EMF and WMF pictures).

#include "ShapeFont.h"

#include <QPoint>
#include <QString>

class ShapeCanvas {
public:
    enum PenStyle { PenSolid, PenDot, PenClear };
    enum PenMode { ModeCopy, ModeNotXor };
    struct Pen {
        quint32 color = 0;
        int width = 1;  // pixels; 0 and 1 draw one pixel
        PenStyle style = PenSolid;
        PenMode mode = ModeCopy;
        bool operator==(const Pen &) const = default;
    };
    struct Brush {
        bool solid = true;
        quint32 color = 0xFFFFFF;
        bool operator==(const Brush &) const = default;
    };

    virtual ~ShapeCanvas() = default;

    Pen pen;
    Brush brush;
    ShapeFont font;

    virtual void moveTo(QPoint p) = 0;
    virtual void lineTo(QPoint p) = 0;
    virtual void polyline(const QPoint *points, int count) = 0;
    virtual void polygon(const QPoint *points, int count) = 0;
    // The box from p1 to p2 (right and bottom edges outside), outlined with
    // the pen and filled with the brush.
    virtual void rectangle(QPoint p1, QPoint p2) = 0;
    // The ellipse in the box from p1 to p2.
    virtual void ellipse(QPoint p1, QPoint p2) = 0;
    // The arc of the circle about center from startAngle to endAngle (whole
    // degrees, growing clockwise on the screen: 90 points down). closed: the
    // figure the arc and its chord bound, outlined with the pen and filled
    // with the brush.
    virtual void arc(QPoint center, double radius, int startAngle, int endAngle, bool closed) = 0;
    // Text with its top-left corner at p in the font; opaque fills the text's
    // cell in the brush colour first.
    virtual void textOut(QPoint p, const QString &text, bool opaque) = 0;
    // Width in pixels of text in the current font.
    virtual int textWidth(const QString &text) = 0;
};
