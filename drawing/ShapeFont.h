#pragma once
// The font of a text shape as the drawing file keeps it: character set,
// colour (0x00BBGGRR), height (negative: character height in pixels), face
// name, size in points (decides the glyphs) and style bits.

#include <QString>
#include <QtGlobal>

struct ShapeFont {
    enum Style : quint8 { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    quint8 charset = 134;
    quint32 color = 0;
    int height = -13;
    QString name = QStringLiteral("arial");
    int size = 10;
    quint8 style = 0;

    // Glyph pixel size: points at a fixed 96 dpi, rounded.
    int pixelSize() const { return pixelsOf(size); }
    static int pixelsOf(int points) { return int((qint64(points) * 96 * 2 + (points >= 0 ? 72 : -72)) / 144); }
    bool operator==(const ShapeFont &) const = default;
};
