/*
 * Implements the text shape: a string in its own font, placed by its top-left corner, with
 * current, drag-origin and base position and size kept in step. Text and face name live in GbField
 * members that hold either raw file bytes or a decoded string; setters cut new strings to the
 * field limits and drop the cached widths. Widths are measured through the owner's text metrics on
 * first use and cached separately for the current and base font.
 */
#include "OGLTexture.h"

#include "Drawing.h"
#include "Gb18030.h"
#include "ShapeColor.h"
#include "TextMetrics.h"

#include <QList>
#include <cmath>
#include <utility>

OGLTexture::OGLTexture(Drawing *owner, QString text, int x, int y, quint8 charset, quint32 fontColor, int fontHeight,
                       QString fontName, int fontSize, quint8 fontStyle)
    : OGLTexture(owner, FileText{std::move(text)}, x, y, charset, fontColor, fontHeight, FileText{std::move(fontName)},
                 fontSize, fontStyle) {}

// The current sizes pass through the bounds first and the base ones copy them, so base and current
// start equal; only the low four style bits are kept.
OGLTexture::OGLTexture(Drawing *owner, FileText &&text, int x, int y, quint8 charset, quint32 fontColor,
                       int fontHeight, FileText &&fontName, int fontSize, quint8 fontStyle)
    : OGLShape(owner), charset(charset), fontColor(fontColor), fontHeight(boundedHeight(fontHeight)),
      fontSize(boundedSize(fontSize)), fontStyle(fontStyle & 0x0F), pos(x, y), originPos(x, y), basePos(x, y),
      baseFontHeight(this->fontHeight), baseFontSize(this->fontSize),
      fontName_(std::move(fontName.text), fontName.bytes, fontName.length),
      text_(std::move(text.text), text.bytes, text.length) {
    if (text_.hasString() || fontName_.hasString())
        cutFields();
}

void OGLTexture::cutFields() {
    // No GB18030 character takes more than four bytes per UTF-16 unit, so
    // short texts and names need no cut; held bytes are cut when decoded.
    if (text_.hasString() && text_.text().size() * 4 > MaxTextBytes)
        text_.setText(cutText(text_.text()));
    if (fontName_.hasString() && fontName_.text().size() * 4 > MaxFontNameBytes)
        fontName_.setText(cutFontName(fontName_.text()));
}

QString OGLTexture::cutText(const QString &text) {
    // No GB18030 character takes more than four bytes per UTF-16 unit.
    if (text.size() * 4 <= MaxTextBytes)
        return text;
    return Gb18030::leftBytes(text, MaxTextBytes);
}

QString OGLTexture::cutFontName(const QString &name) {
    // Names of up to 12 UTF-16 units pass unchanged. Longer ones are first cut to 31 code points
    // (toUcs4 counts a surrogate pair once), then to 51 bytes.
    if (name.size() * 4 <= MaxFontNameBytes)
        return name;
    QString cut = name;
    const QList<uint> codes = name.toUcs4();
    if (codes.size() > MaxFontNameChars)
        cut = QString::fromUcs4(reinterpret_cast<const char32_t *>(codes.constData()), MaxFontNameChars);
    return Gb18030::leftBytes(cut, MaxFontNameBytes);
}

int OGLTexture::measure(int size, int height) const {
    // Without an owner there is no metrics source, and the width is 0. Then tan 20 degrees times
    // -height is added: height -20 adds about 7.28, so 100.0 becomes 107 after truncation.
    if (!owner)
        return 0;
    const ShapeFont f{charset, fontColor, height, GetFontName(), size, fontStyle};
    const double measured = owner->textMetrics().textWidth(f, GetText());
    return int(measured + std::tan(20 * M_PI / 180) * -double(height));
}

int OGLTexture::GetTextWidth() const {
    // This cache stays valid until textChanged or ZoomShape clears the flag.
    if (!widthValid_) {
        textWidth_ = measure(fontSize, fontHeight);
        widthValid_ = true;
    }
    return textWidth_;
}

int OGLTexture::GetBaseTextWidth() const {
    // Only textChanged clears this cache, since zooming leaves the base font alone.
    if (!baseWidthValid_) {
        baseTextWidth_ = measure(baseFontSize, baseFontHeight);
        baseWidthValid_ = true;
    }
    return baseTextWidth_;
}

void OGLTexture::SetCharset(quint8 value) {
    charset = value;
    textChanged();
}

void OGLTexture::SetFontColor(quint32 value) {
    // Colour does not change the width, so the caches stay.
    fontColor = value;
}

void OGLTexture::SetFontName(const QString &value) {
    fontName_.setText(cutFontName(value));
    textChanged();
}

void OGLTexture::SetFontStyle(quint8 value) {
    fontStyle = value & 0x0F;
    textChanged();
}

void OGLTexture::SetFontSize(int value) {
    const double z = zoom();
    // The base follows through the zoom: 24 at zoom 2 gives 12. The current size is only held at 1
    // or more, not bounded like the base.
    baseFontSize = boundedSize(z > 0 ? int(value / z) : value);
    fontSize = qMax(1, value);
    // The hit box is as high as the glyphs of the new size.
    fontHeight = -ShapeFont::pixelsOf(fontSize);
    baseFontHeight = boundedHeight(-ShapeFont::pixelsOf(baseFontSize));
    textChanged();
}

bool OGLTexture::EditKeyDown(int key, const QString &editText) {
    // Any key but Enter is left to the edit box.
    if (key != 13)
        return false;
    if (!editText.isEmpty()) {
        text_.setText(cutText(editText));
        textChanged();
    }
    return true;
}

void OGLTexture::drawText(ShapeCanvas &canvas, quint32 color, bool opaque) {
    canvas.font = font();
    canvas.font.color = color;
    canvas.textOut(pos, GetText(), opaque);
}

void OGLTexture::Draw(ShapeCanvas &canvas) {
    canvas.brush.solid = false;
    drawText(canvas, fontColor, false);
}

void OGLTexture::DrawSelected(ShapeCanvas &canvas) {
    // The text is drawn in the inverse of its colour on a box filled with that colour, with no
    // outline.
    canvas.brush = {true, fontColor};
    canvas.pen.style = ShapeCanvas::PenClear;
    drawText(canvas, ShapeColor::inverse(fontColor), true);
}

void OGLTexture::DrawToCanvas(ShapeCanvas &canvas) {
    // The box behind the text is filled only when the caller left the brush solid.
    drawText(canvas, fontColor, canvas.brush.solid);
}

void OGLTexture::MoveBy(int x1, int y1, int x2, int y2) {
    pos += QPoint(x2 - x1, y2 - y1);
    // Every move resets the drag origin, so a later constrained move starts from here.
    originPos = pos;
    basePos = toBase(pos);
}

void OGLTexture::MoveConstrained(int x1, int y1, int x2, int y2) {
    // The origin stays put, so each call during one drag measures from the same place instead of
    // adding up.
    pos = originPos + constrainedOffset(x1, y1, x2, y2);
    basePos = toBase(pos);
}

int OGLTexture::BodyCursor(int x, int y) {
    return HitTest(x, y) ? crSizeAll : crNo;
}

int OGLTexture::HandleHitTest(int x, int y) {
    // There are no handles, so the whole box answers as the move handle.
    return HitTest(x, y) ? crSizeAll : crNo;
}

bool OGLTexture::HitTest(int x, int y) {
    // fontHeight is negative for glyph heights, so pos.y - fontHeight lies below pos.y: pos (10,
    // 20), width 50 and height -16 give x 10..60 and y 20..36.
    return inRect(x, y, pos.x(), pos.y(), double(pos.x()) + GetTextWidth(), double(pos.y()) - fontHeight);
}

bool OGLTexture::IntersectsRect(int left, int top, int right, int bottom) {
    const double xs = pos.x(), xe = double(pos.x()) + GetTextWidth(), ys = pos.y(), ye = double(pos.y()) - fontHeight;
    auto inSel = [&](double x, double y) { return inRect(x, y, left, top, right, bottom); };
    auto inBox = [&](double x, double y) { return inRect(x, y, xs, ys, xe, ye); };
    // Touching is found in four cases. A box corner lies in the selection, or a selection corner
    // lies in the box. Or the selection crosses the box with both sides inside its x span, or with
    // top and bottom inside its y span.
    if (inSel(xs, ys) || inSel(xe, ys) || inSel(xe, ye) || inSel(xs, ye))
        return true;
    if (inBox(left, top) || inBox(left, bottom) || inBox(right, top) || inBox(right, bottom))
        return true;
    if (xs <= left && left <= xe && xs <= right && right <= xe && top <= ys && bottom >= ye)
        return true;
    return ys <= top && top <= ye && ys <= bottom && bottom <= ye && left <= xs && right >= xe;
}

ShapeFont OGLTexture::zoomedFont(ShapeFont font, double factor) {
    if (factor == 1.0)
        return font;
    const int height = toInt(font.height * factor);
    // The height keeps its sign and never becomes 0: -13 at factor 0.05 truncates to 0 and turns
    // into -1.
    font.height = height != 0 ? height : font.height < 0 ? -1 : 1;
    font.size = qMax(1, toInt(font.size * factor));
    return font;
}

void OGLTexture::ZoomShape(double factor) {
    // A factor of 0 or less keeps position and size but still resets the drag origin and the
    // current width cache.
    if (factor > 0) {
        const ShapeFont zoomed =
            zoomedFont({charset, fontColor, baseFontHeight, QString(), baseFontSize, fontStyle}, factor);
        // Factor 1 copies the base position exactly instead of multiplying.
        pos = factor == 1.0 ? basePos : scaled(basePos, factor);
        fontHeight = zoomed.height;
        fontSize = zoomed.size;
    }
    originPos = pos;
    widthValid_ = false;
}

void OGLTexture::TranslateBy(int x1, int y1, int x2, int y2) {
    // The position moves against the offset and the base moves by the offset over the zoom. The
    // width caches stay, since the font is unchanged.
    pos += QPoint(x1 - x2, y1 - y2);
    basePos = translatedBase(basePos, x1, y1, x2, y2);
}
