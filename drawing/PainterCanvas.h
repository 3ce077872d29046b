#pragma once
// The shape canvas on a QPainter: the drawing surface and bitmap exports.

#include "ShapeCanvas.h"

#include <QImage>
#include <QPointF>
#include <memory>
#include <vector>

class QPainter;

class PainterCanvas : public ShapeCanvas {
public:
    explicit PainterCanvas(QPainter &painter);
    // A canvas whose painter paints on image: texts go through painters of
    // their own on the same pixels, one per font, so that a change of font
    // costs no font lookup; they take the painter's transform and clip when
    // their font is first used. The same pixels as the canvas above.
    PainterCanvas(QPainter &painter, QImage &image);
    ~PainterCanvas() override;

    void moveTo(QPoint p) override;
    void lineTo(QPoint p) override;
    void polyline(const QPoint *points, int count) override;
    void polygon(const QPoint *points, int count) override;
    void rectangle(QPoint p1, QPoint p2) override;
    void ellipse(QPoint p1, QPoint p2) override;
    void textOut(QPoint p, const QString &text, bool opaque) override;
    int textWidth(const QString &text) override;

private:
    // Put the canvas pen (or none), a brush and the pen's mode on the
    // painter, each only when the painter holds another.
    void usePen();
    void useNoPen();
    void useBrush(bool solid, quint32 color);
    void useMode();
    // The canvas pen and brush.
    void apply();
    // Puts the canvas font on the painter (only when it changed).
    void useFont();
    void wideSolidPolyline(int count);
    // Fills the next figure in color, without outline.
    void fillWith(quint32 color);

    // A painter of image_ holding one font.
    struct TextPainter {
        ShapeFont font;
        QImage image;
        std::unique_ptr<QPainter> painter;
        int ascent = 0, lineHeight = 0;
        quint32 color = 0;
        bool colored = false;
    };
    TextPainter &textPainter();

    QPainter &painter_;
    QImage *image_ = nullptr;
    std::vector<std::unique_ptr<TextPainter>> textPainters_;
    size_t lastTextPainter_ = 0;
    QPoint position_;
    // What the painter holds.
    struct HeldPen {
        bool none;
        quint32 color;
        int width;
        PenStyle style;
        bool operator==(const HeldPen &) const = default;
    };
    HeldPen heldPen_{};
    Brush heldBrush_;
    PenMode heldMode_ = ModeCopy;
    bool penHeld_ = false, brushHeld_ = false, modeHeld_ = false;
    ShapeFont appliedFont_;
    bool fontApplied_ = false;
    int ascent_ = 0, lineHeight_ = 0;
    std::vector<QPoint> scratch_;
    std::vector<QPointF> band_, normals_;
};
