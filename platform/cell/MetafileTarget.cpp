/*
 * A base for metafile writers. It remembers the pen, brush, font, text colour, alignment,
 * background and fill rule last written, and calls the matching write hook only when a setter gets
 * a new value, so repeated selections add no records. It also hands out reusable object-table
 * slots and converts Qt colours and styles into GDI numbers. forFileName picks the WMF writer for
 * a .wmf name and the EMF writer for any other name.
 */
#include "MetafileTarget.h"

#include "EmfWriter.h"
#include "ReplaceFile.h"
#include "WmfWriter.h"


MetafileTarget::MetafileTarget(QSize framePixels, int unitsPerPixel)
    : framePixels_(framePixels.expandedTo(QSize(1, 1))), unitsPerPixel_(qMax(1, unitsPerPixel)) {}

MetafileTarget::~MetafileTarget() = default;

bool MetafileTarget::save(const QString &path, QString *error) const {
    return ReplaceFile::Write(path, data(), error);
}

std::unique_ptr<MetafileTarget> MetafileTarget::forFileName(const QString &path, QSize framePixels, int unitsPerPixel) {
    if (path.endsWith(QLatin1String(".wmf"), Qt::CaseInsensitive))
        return std::make_unique<WmfWriter>(framePixels, unitsPerPixel);
    return std::make_unique<EmfWriter>(framePixels, unitsPerPixel);
}

void MetafileTarget::setPen(const Pen &pen) {
    // The first call always writes, even if it equals the default pen, because penSelected_ stays
    // false until then.
    if (penSelected_ && pen == pen_)
        return;
    pen_ = pen;
    penSelected_ = true;
    writePen(pen);
}

void MetafileTarget::setBrush(const Brush &brush) {
    if (brushSelected_ && brush == brush_)
        return;
    brush_ = brush;
    brushSelected_ = true;
    writeBrush(brush);
}

void MetafileTarget::setFont(const Font &font) {
    if (fontSelected_ && font == font_)
        return;
    font_ = font;
    fontSelected_ = true;
    writeFont(font);
}

void MetafileTarget::setTextColor(const QColor &color) {
    // Text colour, alignment, background and fill rule have no selected flag, unlike pen, brush
    // and font, so a first value equal to the stored default writes nothing.
    if (color == textColor_)
        return;
    textColor_ = color;
    writeTextColor(color);
}

void MetafileTarget::setTextAlign(int align) {
    if (align == textAlign_)
        return;
    textAlign_ = align;
    writeTextAlign(align);
}

void MetafileTarget::setBackground(bool opaque, const QColor &color) {
    if (opaque != opaque_) {
        opaque_ = opaque;
        writeBackgroundMode(opaque);
    }
    if (color != bkColor_) {
        bkColor_ = color;
        writeBackgroundColor(color);
    }
}

void MetafileTarget::setFillRule(Qt::FillRule rule) {
    if (rule == fillRule_)
        return;
    fillRule_ = rule;
    writeFillRule(rule);
}

int MetafileTarget::takeObjectIndex() {
    // Returns the lowest free slot and grows the table by one only when all slots are taken: with
    // slots 0 and 2 in use, the next index is 1.
    size_t index = 0;
    while (index < objects_.size() && objects_[index])
        ++index;
    if (index == objects_.size())
        objects_.push_back(false);
    objects_[index] = true;
    return int(index);
}

void MetafileTarget::releaseObjectIndex(int index) {
    // Negative or out-of-range indices are ignored.
    if (index >= 0 && size_t(index) < objects_.size())
        objects_[size_t(index)] = false;
}

quint32 MetafileTarget::colorRef(const QColor &c) {
    const QColor rgb = c.toRgb();
    // Red goes in the low byte, then green, then blue, and alpha is dropped, so pure blue gives
    // 0xFF0000.
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

quint32 MetafileTarget::gdiPenStyle(const Pen &pen) {
    quint32 style = 0;
    switch (pen.style) {
    case Qt::NoPen: return 5;
    case Qt::DashLine: style = 1; break;
    case Qt::DotLine: style = 2; break;
    case Qt::DashDotLine: style = 3; break;
    case Qt::DashDotDotLine: style = 4; break;
    default: style = 0; break;
    }
    // Cap and join flags are ORed onto the dash style; round caps and round joins add nothing.
    if (pen.cap == Qt::SquareCap)
        style |= 0x100;
    else if (pen.cap == Qt::FlatCap)
        style |= 0x200;
    if (pen.join == Qt::BevelJoin)
        style |= 0x1000;
    else if (pen.join == Qt::MiterJoin || pen.join == Qt::SvgMiterJoin)
        style |= 0x2000;
    return style;
}

quint32 MetafileTarget::gdiBrushStyle(const Brush &brush, quint32 *hatch) {
    *hatch = 0;
    switch (brush.style) {
    case Qt::NoBrush: return 1;
    case Qt::HorPattern: *hatch = 0; return 2;
    case Qt::VerPattern: *hatch = 1; return 2;
    case Qt::FDiagPattern: *hatch = 2; return 2;
    case Qt::BDiagPattern: *hatch = 3; return 2;
    case Qt::CrossPattern: *hatch = 4; return 2;
    case Qt::DiagCrossPattern: *hatch = 5; return 2;
    default: return 0;
    }
}
