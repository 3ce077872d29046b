#include "CellRenderer.h"

#include "CellLabel.h"
#include "CellPicture.h"
#include "CellRenderCache.h"
#include "ProgramFont.h"
#include "SheetLayout.h"
#include "Workbook.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace CellRenderer {

namespace {

const QColor GridColor(0xD0, 0xD7, 0xE5);
const QString DefaultFont = QStringLiteral("宋体");

struct Context {
    QPainter &p;
    const Workbook &book;
    const Sheet &sheet;
    int s;
    const SheetLayout &layout;
    const RenderOptions &opt;
    double fontScale; // point sizes are given for 96 dpi
    struct StyleFont {
        QFont font;
        QString key; // QFont::key(), which is slow to make
    };
    QHash<int, StyleFont> fonts;

    const StyleFont &font(int styleId) {
        auto it = fonts.constFind(styleId);
        if (it != fonts.constEnd())
            return it.value();
        const CellStyle &st = book.styles().at(styleId);
        QFont f;
        f.setFamilies(ProgramFont::Families(st.font >= 0 ? book.fontName(st.font) : DefaultFont));
        f.setPointSizeF((st.fontSize > 0 ? st.fontSize : 10.0) * fontScale);
        f.setBold(st.fontStyle & 2);
        f.setItalic(st.fontStyle & 4);
        f.setUnderline(st.fontStyle & 8);
        return fonts.insert(styleId, StyleFont{f, f.key()}).value();
    }
};

QPen linePen(int style, QColor color) {
    QPen pen(color);
    pen.setCapStyle(Qt::FlatCap);
    switch (style) {
    case 3: pen.setWidthF(2); break;
    case 4: pen.setWidthF(3); break;
    case 5: pen.setWidthF(1); pen.setStyle(Qt::DashLine); break;
    case 6: pen.setWidthF(1); pen.setStyle(Qt::DotLine); break;
    case 7: pen.setWidthF(1); pen.setStyle(Qt::DashDotLine); break;
    case 8: pen.setWidthF(1); pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setWidthF(1); break;
    }
    return pen;
}

// Shortens a line to fit width, ending it with "...".
QString cutOff(const QString &line, const QFontMetricsF &fm, double width) {
    if (fm.horizontalAdvance(line) <= width)
        return line;
    const QString dots = QStringLiteral("...");
    QString s = line;
    while (!s.isEmpty() && fm.horizontalAdvance(s + dots) > width)
        s.chop(1);
    return s + dots;
}

// The cell's picture, or nullptr when it has none that can be drawn.
const CellPicture *cellPicture(const Context &cx, const Cell &cell) {
    const CellExtra &e = *cell.extra;
    if (e.image < 0 || e.image >= cx.book.pictures().size())
        return nullptr;
    const CellPicture &pic = cx.book.pictures()[e.image].picture();
    if (pic.isNull() || pic.naturalSize().isEmpty())
        return nullptr;
    return &pic;
}

// Where an untiled picture stands in the cell's rect: fitted, stretched or
// at its natural size, then aligned.
QRectF pictureTarget(const CellExtra &e, QSizeF size, const QRectF &rect) {
    if (e.imageStyle & 1) {
        if (e.imageStyle & 2)
            size.scale(rect.size(), Qt::KeepAspectRatio);
        else
            size = rect.size();
    }
    double x = rect.left(), y = rect.top();
    if (e.imageH == 2) x = rect.center().x() - size.width() / 2;
    else if (e.imageH == 3) x = rect.right() - size.width();
    if (e.imageV == 2) y = rect.center().y() - size.height() / 2;
    else if (e.imageV == 3) y = rect.bottom() - size.height();
    return QRectF(QPointF(x, y), size);
}

void drawPicture(Context &cx, const Cell &cell, const QRectF &rect) {
    const CellPicture *found = cellPicture(cx, cell);
    if (!found)
        return;
    const CellExtra &e = *cell.extra;
    const CellPicture &pic = *found;
    const QSizeF size = pic.naturalSize();
    cx.p.save();
    cx.p.setClipRect(rect, Qt::IntersectClip);
    if (e.imageStyle & 4) {
        // Tiled at natural size, at most a few thousand copies.
        const int nx = std::min(int(rect.width() / size.width()) + 1, 64);
        const int ny = std::min(int(rect.height() / size.height()) + 1, 64);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                pic.draw(cx.p, QRectF(rect.left() + i * size.width(), rect.top() + j * size.height(), size.width(),
                                      size.height()));
    } else {
        const QRectF target = pictureTarget(e, size, rect);
        // On screen the picture is drawn once at its device size and then copied.
        const QTransform &tf = cx.p.worldTransform();
        const double dpr = cx.p.device() ? cx.p.device()->devicePixelRatioF() : 1.0;
        const QSize device = (tf.mapRect(target).size() * dpr).toSize();
        if (cx.opt.cache && tf.type() <= QTransform::TxScale && !device.isEmpty() && device.width() <= 4096 &&
            device.height() <= 4096) {
            // Pixel for pixel: a copy scaled by a hair would drop a row or
            // column of thin lines.
            const QRectF at = tf.mapRect(target);
            const QRectF aligned(std::round(at.left() * dpr) / dpr, std::round(at.top() * dpr) / dpr,
                                 device.width() / dpr, device.height() / dpr);
            cx.p.save();
            cx.p.resetTransform();
            cx.p.drawImage(aligned, cx.opt.cache->picture(e.image, pic, device));
            cx.p.restore();
        } else
            pic.draw(cx.p, target);
    }
    cx.p.restore();
}

void drawCheckBox(Context &cx, const Cell &cell, const CellStyle &st, const QRectF &rect) {
    const double side = std::min(13.0, std::min(rect.width(), rect.height()) - 2);
    if (side <= 2)
        return;
    double x = rect.center().x() - side / 2;
    const int h = st.align & 7;
    if (h == 1) x = rect.left() + 3;
    else if (h == 2) x = rect.right() - 3 - side;
    double y = rect.center().y() - side / 2;
    const int v = st.align & 0x38;
    if (v == 8) y = rect.top() + 2;
    else if (v == 16) y = rect.bottom() - 2 - side;
    const QRectF box(x, y, side, side);
    cx.p.save();
    cx.p.setPen(QPen(Qt::black, 1));
    cx.p.setBrush(Qt::NoBrush);
    cx.p.drawRect(box);
    if (cell.text == QLatin1String("1")) {
        QPen pen(Qt::black, std::max(1.5, side / 7));
        cx.p.setPen(pen);
        const QPointF pts[] = {{box.left() + side * 0.2, box.top() + side * 0.5},
                               {box.left() + side * 0.42, box.top() + side * 0.75},
                               {box.left() + side * 0.8, box.top() + side * 0.25}};
        cx.p.drawPolyline(pts, 3);
    }
    cx.p.restore();
}

// Draws text whose lines are taller at the font's own line spacing than the
// cell (a fallback font with a large ascent and descent for a template made
// for a compact one) but whose lines fit at one em each: the lines are drawn
// closer together, each centred in its share of the cell. False, drawing
// nothing, when the text fits as it is or would not fit even so.
bool drawCloserLines(QPainter &p, const QString &text, const QFont &font, int flags, const QRectF &inner,
                     const QRectF &outer) {
    QString laid = text;
    laid.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laid, font, p.device());
    QTextOption option(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
    option.setWrapMode(flags & Qt::TextWordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    double natural = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(inner.width());
        natural += line.height();
        ++lines;
    }
    layout.endLayout();
    const double dpi = p.device() ? p.device()->logicalDpiY() : 96;
    const double em = font.pointSizeF() * dpi / 72.0;
    if (lines == 0 || natural <= inner.height() + 0.01 || lines * em > outer.height() + 0.01)
        return false;
    const double pitch = outer.height() / lines;
    const double shared = std::min(pitch, natural / lines);
    double top = outer.top();
    if (flags & Qt::AlignVCenter)
        top += (outer.height() - shared * lines) / 2;
    else if (flags & Qt::AlignBottom)
        top += outer.height() - shared * lines;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.lineAt(i);
        line.setPosition(QPointF(0, top + i * shared + (shared - line.height()) / 2));
        line.draw(&p, QPointF(inner.left(), 0));
    }
    return true;
}

bool isSign(QChar c) { return c == u'+' || c == u'-' || c == QChar(0x2212); }

// A line that is one number: an optional sign, digits and a decimal point.
bool isNumberLine(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^[+\\-\\x{2212}]?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

// One line of text over a picture. A leading sign stands a device pixel
// apart from what follows: at a small size its ink would run into a digit's.
struct MarkLine {
    MarkLine(const QString &line, double devicePixel) : text(line) {
        if (text.size() > 1 && isSign(text.front()))
            gap = devicePixel;
    }
    // Its ink in font on device, from the baseline's start.
    QRectF ink(const QFont &font, QPaintDevice *device) const {
        const QFontMetricsF metrics(font, device);
        const QRectF head = metrics.tightBoundingRect(this->head());
        return gap > 0 ? head.united(metrics.tightBoundingRect(tail()).translated(tailAt(metrics), 0)) : head;
    }
    // Drawn in the painter's font from the baseline's start at.
    void draw(QPainter &p, const QPointF &at) const {
        p.drawText(at, head());
        if (gap > 0)
            p.drawText(at + QPointF(tailAt(QFontMetricsF(p.font(), p.device())), 0), tail());
    }

    QString text;
    double gap = 0; // after a leading sign, in layout pixels

private:
    QString head() const { return gap > 0 ? text.left(1) : text; }
    QString tail() const { return text.mid(1); }
    double tailAt(const QFontMetricsF &metrics) const { return metrics.horizontalAdvance(head()) + gap; }
};

// A text's ink on a grid, grown by a margin: for each row of the grid the
// span from its first to its last covered point.
struct InkShape {
    int w = 0, h = 0;
    std::vector<std::pair<int, int>> rows; // first and last column; first > last: none
    QPointF origin;                        // the baseline's start, from the top-left
};

// line in font as device lays it out, on a grid of sx by sy points per
// layout pixel, grown by growX and growY points.
InkShape inkShape(const MarkLine &line, const QFont &font, QPaintDevice *device, double sx, double sy, int growX,
                  int growY) {
    InkShape shape;
    const QRectF ink = line.ink(font, device);
    if (ink.isEmpty())
        return shape;
    const int padX = growX + 2, padY = growY + 2;
    QImage img(int(std::ceil(ink.width() * sx)) + 2 * padX, int(std::ceil(ink.height() * sy)) + 2 * padY,
               QImage::Format_ARGB32_Premultiplied);
    // The device's resolution: the font takes the same size as there.
    img.setDotsPerMeterX(qRound((device ? device->logicalDpiX() : 96) / 0.0254));
    img.setDotsPerMeterY(qRound((device ? device->logicalDpiY() : 96) / 0.0254));
    img.fill(Qt::transparent);
    shape.origin = QPointF(padX - ink.left() * sx, padY - ink.top() * sy);
    {
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        p.translate(shape.origin);
        p.scale(sx, sy);
        line.draw(p, QPointF(0, 0));
    }
    shape.w = img.width();
    shape.h = img.height();
    std::vector<std::pair<int, int>> covered(size_t(shape.h), {shape.w, -1});
    for (int y = 0; y < shape.h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < shape.w; ++x)
            if (qAlpha(row[x]) > 0) {
                covered[size_t(y)].first = std::min(covered[size_t(y)].first, x);
                covered[size_t(y)].second = x;
            }
    }
    shape.rows.assign(size_t(shape.h), {shape.w, -1});
    for (int y = 0; y < shape.h; ++y)
        for (int near = std::max(0, y - growY); near <= std::min(shape.h - 1, y + growY); ++near) {
            const auto &[first, last] = covered[size_t(near)];
            if (first > last)
                continue;
            auto &[lo, hi] = shape.rows[size_t(y)];
            lo = std::min(lo, first - growX);
            hi = std::max(hi, last + growX);
        }
    return shape;
}

// The room inside a picture's outline, on a grid over the cell (a device
// pixel a point, coarser for a large cell): the points no line of the
// picture covers and no path from the cell's edge reaches between its
// lines. Empty when the picture encloses nothing (a filled or an open
// picture).
class EnclosedRoom {
public:
    EnclosedRoom(const CellPicture &picture, const QRectF &target, const QRectF &cellRect, double deviceScale) {
        constexpr int MaxSide = 160;
        const double longest = std::max(1.0, std::max(cellRect.width(), cellRect.height()));
        const double scale = std::min(deviceScale, MaxSide / longest);
        w_ = int(std::ceil(cellRect.width() * scale));
        h_ = int(std::ceil(cellRect.height() * scale));
        if (w_ < 3 || h_ < 3) {
            w_ = h_ = 0;
            return;
        }
        sx_ = w_ / cellRect.width();
        sy_ = h_ / cellRect.height();
        origin_ = cellRect.topLeft();
        QImage ink(w_, h_, QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        {
            QPainter p(&ink);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(sx_, sy_);
            p.translate(-origin_);
            picture.draw(p, target);
        }
        // 0 room, 1 a line of the picture (any trace of it), 2 outside.
        std::vector<quint8> state(size_t(w_) * h_, 0);
        for (int y = 0; y < h_; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(ink.constScanLine(y));
            for (int x = 0; x < w_; ++x)
                if (qAlpha(line[x]) > 8)
                    state[size_t(y) * w_ + x] = 1;
        }
        std::vector<int> open;
        const auto reach = [&](int x, int y) {
            quint8 &at = state[size_t(y) * w_ + x];
            if (at == 0) {
                at = 2;
                open.push_back(y * w_ + x);
            }
        };
        for (int x = 0; x < w_; ++x) {
            reach(x, 0);
            reach(x, h_ - 1);
        }
        for (int y = 0; y < h_; ++y) {
            reach(0, y);
            reach(w_ - 1, y);
        }
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = at % w_, y = at / w_;
            if (x > 0) reach(x - 1, y);
            if (x + 1 < w_) reach(x + 1, y);
            if (y > 0) reach(x, y - 1);
            if (y + 1 < h_) reach(x, y + 1);
        }
        // Counts of the points outside the room: along each row, and over
        // the rectangle from the top-left; the room's centre of mass.
        rowSum_.assign(size_t(w_ + 1) * h_, 0);
        boxSum_.assign(size_t(w_ + 1) * (h_ + 1), 0);
        double mx = 0, my = 0;
        int room = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const bool inside = state[size_t(y) * w_ + x] == 0;
                if (inside) {
                    mx += x + 0.5;
                    my += y + 0.5;
                    ++room;
                }
                rowSum_[size_t(y) * (w_ + 1) + x + 1] = rowSum_[size_t(y) * (w_ + 1) + x] + (inside ? 0 : 1);
                boxSum_[size_t(y + 1) * (w_ + 1) + x + 1] =
                    boxSum_[size_t(y) * (w_ + 1) + x + 1] + rowSum_[size_t(y) * (w_ + 1) + x + 1];
            }
        if (room == 0) {
            w_ = h_ = 0;
            return;
        }
        centre_ = QPointF(mx / room, my / room);
    }

    bool empty() const { return w_ == 0; }
    // Grid points per layout pixel.
    double scaleX() const { return sx_; }
    double scaleY() const { return sy_; }

    // Where shape lies wholly in the room, its middle as near the room's
    // centre as it goes: its top-left in layout pixels. False when it fits
    // nowhere; then, with nearest, at the place where the fewest of its
    // points lie off the room.
    bool place(const InkShape &shape, QPointF &at, bool nearest) const {
        if (empty() || shape.w == 0 || shape.w > w_ || shape.h > h_)
            return false;
        int fewest = -1;
        double closest = 0;
        QPoint found;
        for (int y = 0; y + shape.h <= h_; ++y)
            for (int x = 0; x + shape.w <= w_; ++x) {
                const double dx = x + shape.w / 2.0 - centre_.x(), dy = y + shape.h / 2.0 - centre_.y();
                const double distance = dx * dx + dy * dy;
                if (fewest == 0 && distance >= closest)
                    continue;
                const int off = offRoom(shape, x, y, nearest ? fewest : 1);
                if (off < 0 || (fewest >= 0 && (off > fewest || (off == fewest && distance >= closest))))
                    continue;
                fewest = off;
                closest = distance;
                found = QPoint(x, y);
            }
        at = QPointF(origin_.x() + found.x() / sx_, origin_.y() + found.y() / sy_);
        return fewest == 0 || (nearest && fewest > 0);
    }

private:
    // The points of shape at (x, y) that lie off the room; -1 once they
    // reach limit (a limit below 1: no limit).
    int offRoom(const InkShape &shape, int x, int y, int limit) const {
        const auto box = [&](int cx, int cy) { return boxSum_[size_t(cy) * (w_ + 1) + cx]; };
        if (box(x + shape.w, y + shape.h) - box(x, y + shape.h) - box(x + shape.w, y) + box(x, y) == 0)
            return 0;
        int off = 0;
        for (int r = 0; r < shape.h; ++r) {
            const auto &[lo, hi] = shape.rows[size_t(r)];
            if (lo > hi)
                continue;
            const int from = std::max(0, x + lo), to = std::min(w_ - 1, x + hi);
            const int *row = &rowSum_[size_t(y + r) * (w_ + 1)];
            off += (from - (x + lo)) + ((x + hi) - to) + (from <= to ? row[to + 1] - row[from] : 0);
            if (limit > 0 && off >= limit)
                return -1;
        }
        return off;
    }

    int w_ = 0, h_ = 0;
    double sx_ = 1, sy_ = 1;
    QPointF origin_;
    std::vector<int> rowSum_, boxSum_;
    QPointF centre_;
};

// A lone sign on the first of two lines joined to the number below it:
// "-\n60" reads "-60". Other texts stay as they are.
QString joinLoneSign(const QString &text) {
    if (text.size() < 3 || !isSign(text[0]) || text[1] != u'\n')
        return text;
    const QString joined = text.left(1) + text.mid(2).trimmed();
    return isNumberLine(joined) ? joined : text;
}

// A one-line text laid inside the room of the cell's picture: at the cell's
// font size when it fits there, else shrunk just enough. Its ink keeps clear
// of the picture's lines by a stroke of the text and at least one and a half
// pixels of the device (deviceScale of them a layout pixel). It shrinks no
// further than it reads (MinShrink of the font, an em of LegiblePixels on
// the device); a room too small for that takes it at that size where it
// covers the fewest lines, and inside is false. Sets font and the baseline's
// start; false when the picture encloses no room.
bool fitInsidePicture(const EnclosedRoom &room, const MarkLine &line, QPaintDevice *device, double deviceScale,
                      QFont &font, QPointF &origin, bool &inside) {
    constexpr double MinShrink = 0.4, LegiblePixels = 9;
    if (room.empty())
        return false;
    const double size = font.pointSizeF(), sx = room.scaleX(), sy = room.scaleY();
    const double em = size * (device ? device->logicalDpiY() : 96) / 72.0;
    const double least = std::min(1.0, std::max(MinShrink, LegiblePixels / std::max(1e-6, em * deviceScale)));
    // A grid coarser than the device keeps a point more.
    const double coarse = sx < deviceScale * 0.99 ? 1 / std::min(sx, sy) : 0;
    const auto tryShrink = [&](double shrink, bool nearest, QFont &f, QPointF &o) {
        f = font;
        f.setPointSizeF(size * shrink);
        const double margin = std::max(1.5 / deviceScale, QFontMetricsF(f, device).lineWidth()) + coarse;
        const InkShape shape =
            inkShape(line, f, device, sx, sy, int(std::ceil(margin * sx)), int(std::ceil(margin * sy)));
        QPointF at;
        if (!room.place(shape, at, nearest))
            return false;
        o = at + QPointF(shape.origin.x() / sx, shape.origin.y() / sy);
        return true;
    };
    QFont f;
    QPointF o;
    inside = true;
    if (tryShrink(1, false, f, o)) {
        font = f;
        origin = o;
        return true;
    }
    if (!tryShrink(least, false, f, o)) {
        inside = false;
        if (!tryShrink(least, true, f, o))
            return false;
        font = f;
        origin = o;
        return true;
    }
    double lo = least, hi = 1;
    QFont best = f;
    QPointF bestOrigin = o;
    for (int i = 0; i < 6; ++i) {
        const double mid = (lo + hi) / 2;
        if (tryShrink(mid, false, f, o)) {
            lo = mid;
            best = f;
            bestOrigin = o;
        } else {
            hi = mid;
        }
    }
    font = best;
    origin = bestOrigin;
    return true;
}

} // namespace

QString wrappingText(const QString &text) {
    // Year, month and day, each a number and its unit; the space the forms
    // put before a one-digit month or day stays where it is.
    static const QRegularExpression date(QStringLiteral("^(\\d+年)( ?\\d{1,2}月)( ?\\d{1,2}日)$"));
    const QRegularExpressionMatch match = date.match(text);
    if (!match.hasMatch())
        return text;
    constexpr QChar Joiner(0x2060), BreakHere(0x200B); // word joiner, zero-width space
    QString laid;
    for (int group = 1; group <= 3; ++group) {
        const QString field = match.captured(group);
        if (group > 1 && !field.startsWith(u' '))
            laid += BreakHere;
        for (qsizetype i = 0; i < field.size(); ++i) {
            if (i > 0 && field[i - 1] != u' ')
                laid += Joiner;
            laid += field[i];
        }
    }
    return laid;
}

namespace {

// On a raster device, paints background over every device pixel within rim
// layout pixels of a pixel that paint's text covers, wholly: no line of a
// picture under the text keeps a pixel beside it, which copies of the text
// in the background's colour, smoothed at their edges, do not promise.
// False, painting nothing, on other devices (paper, PDF) and for a cell too
// large to take the pixels of.
bool clearAround(QPainter &p, const QRectF &cellRect, double deviceScale, const QColor &background, double rim,
                 const std::function<void(QPainter &)> &paint) {
    constexpr qint64 MaxPixels = 1 << 20;
    QPaintDevice *device = p.device();
    const QTransform tf = p.worldTransform();
    if (!device || tf.type() > QTransform::TxScale ||
        (device->devType() != QInternal::Image && device->devType() != QInternal::Pixmap &&
         device->devType() != QInternal::Widget))
        return false;
    const double dpr = device->devicePixelRatioF();
    const QRect area = tf.mapRect(cellRect).toAlignedRect();
    const int w = int(std::ceil(area.width() * dpr)), h = int(std::ceil(area.height() * dpr));
    if (w <= 0 || h <= 0 || qint64(w) * h > MaxPixels)
        return false;
    QImage ink(w, h, QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(dpr);
    ink.fill(Qt::transparent);
    {
        QPainter ip(&ink);
        ip.setRenderHints(p.renderHints());
        ip.setTransform(tf * QTransform::fromTranslate(-area.left(), -area.top()));
        ip.setClipRect(cellRect);
        ip.setFont(p.font());
        ip.setPen(Qt::black);
        paint(ip);
    }
    const int reach = std::max(1, int(std::ceil(rim * deviceScale)));
    QImage clear(w, h, QImage::Format_ARGB32_Premultiplied);
    clear.setDevicePixelRatio(dpr);
    clear.fill(Qt::transparent);
    const QRgb fill = QColor(background.red(), background.green(), background.blue()).rgba();
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(ink.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            for (int dy = -reach; dy <= reach; ++dy) {
                if (y + dy < 0 || y + dy >= h)
                    continue;
                QRgb *out = reinterpret_cast<QRgb *>(clear.scanLine(y + dy));
                const int dx = int(std::sqrt(double(reach * reach - dy * dy)));
                for (int nx = std::max(0, x - dx); nx <= std::min(w - 1, x + dx); ++nx)
                    out[nx] = fill;
            }
        }
    }
    p.save();
    p.resetTransform();
    p.drawImage(QPointF(area.topLeft()), clear);
    p.restore();
    return true;
}

// Draws the cell's text; a valid halo colour outlines it (the text lies
// over a picture).
void drawText(Context &cx, const Cell &cell, int c, int r, int styleId, const QRectF &cellRect, const QColor &halo) {
    QString text = cx.book.displayText(cx.s, c, r);
    if (text.isEmpty())
        return;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // A signed number stored with its sign on a line of its own reads as one
    // number: "-" above "30" would read 30.
    text = joinLoneSign(text);
    const CellStyle &st = cx.book.styles().at(styleId);
    QColor color(Qt::black);
    if (st.textColor >= 0)
        color = fromBgr(cx.book.color(st.textColor));
    else if (cell.kind == Cell::Number && cx.opt.numColor >= 0)
        color = fromBgr(quint32(cx.opt.numColor));
    else if (cell.kind == Cell::Formula && cx.opt.formulaColor >= 0)
        color = fromBgr(quint32(cx.opt.formulaColor));
    const Context::StyleFont &styleFont = cx.font(styleId);
    QFont font = styleFont.font;
    QString fontKey = styleFont.key;
    cx.p.save();
    cx.p.setClipRect(cellRect, Qt::IntersectClip);
    cx.p.setFont(font);
    cx.p.setPen(color);
    QRectF rect = cellRect;
    if (st.orientation == 2 || st.orientation == 3) {
        // Vertical text: rotate about the centre and lay out in the turned box.
        cx.p.translate(rect.center());
        cx.p.rotate(st.orientation == 2 ? -90 : 90);
        rect = QRectF(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width());
    }
    rect.adjust(2, 1, -2, -1);
    int flags = 0;
    switch (st.align & 7) {
    case 4: flags |= Qt::AlignHCenter; break;
    case 2: flags |= Qt::AlignRight; break;
    default: flags |= Qt::AlignLeft; break;
    }
    switch (st.align & 0x38) {
    case 8: flags |= Qt::AlignTop; break;
    case 32: flags |= Qt::AlignVCenter; break;
    default: flags |= Qt::AlignBottom; break;
    }
    const bool turned = st.orientation == 2 || st.orientation == 3;
    const QTransform &tf = cx.p.worldTransform();
    const double deviceScale = std::max(1e-6, std::sqrt(std::abs(tf.determinant()))) *
                               (cx.p.device() ? cx.p.device()->devicePixelRatioF() : 1.0);
    // Over a picture (an evaluation mark) a line of text stands inside the
    // picture's outline, shrunk when it must: a signed number reads as one,
    // and no line of the picture crosses it. Where the outline holds no
    // legible line, the line takes the place where it crosses the fewest.
    const MarkLine placedLine(text, 1 / deviceScale);
    QFont placedFont = font;
    QPointF placedAt;
    bool placed = false;
    if (halo.isValid() && !turned && !text.contains(u'\n') && tf.type() <= QTransform::TxScale) {
        const CellPicture *picture = cellPicture(cx, cell);
        if (picture && !(cell.extra->imageStyle & 4)) {
            const EnclosedRoom room(*picture, pictureTarget(*cell.extra, picture->naturalSize(), cellRect), cellRect,
                                    deviceScale);
            bool inside = false;
            placed = fitInsidePicture(room, placedLine, cx.p.device(), deviceScale, placedFont, placedAt, inside);
            if (placed) {
                cx.p.setFont(placedFont);
                if (inside) {
                    placedLine.draw(cx.p, placedAt);
                    cx.p.restore();
                    return;
                }
            }
        }
    }
    // A number stands on one line, never broken or cut off: one wider than
    // the cell is drawn smaller, as far as it stays legible.
    const bool number = isNumberLine(text);
    if (number && !placed) {
        constexpr double MinShrink = 0.5;
        const double wide = QFontMetricsF(font, cx.p.device()).horizontalAdvance(text);
        if (wide > rect.width()) {
            font.setPointSizeF(font.pointSizeF() * std::max(MinShrink, 0.98 * rect.width() / wide));
            fontKey = font.key();
            cx.p.setFont(font);
        }
    }
    if (st.textStyle == 2 && !number) {
        flags |= Qt::TextWordWrap;
        text = wrappingText(text);
    } else if (st.textStyle == 3 && !placed && !number) {
        const QFontMetricsF fm(font, cx.p.device());
        QStringList lines = text.split(u'\n');
        for (QString &l : lines)
            l = cutOff(l, fm, rect.width());
        text = lines.join(u'\n');
    }
    const QRectF outer = cellRect.adjusted(2, 0, -2, 0);
    const auto paintText = [&](QPainter &p) {
        if (placed) {
            placedLine.draw(p, placedAt);
        } else if (cx.opt.cache) {
            // The same layout drawText makes, kept for the next paint.
            const QStaticText &laid = cx.opt.cache->text(text, font, fontKey, rect.width(),
                                                         flags & Qt::TextWordWrap,
                                                         Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
            const double h = laid.size().height();
            if (turned || h <= rect.height() || !drawCloserLines(p, text, font, flags, rect, outer)) {
                double y = rect.top();
                if (flags & Qt::AlignBottom)
                    y = rect.bottom() - h;
                else if (flags & Qt::AlignVCenter)
                    y = rect.top() + (rect.height() - h) / 2;
                p.drawStaticText(QPointF(rect.left(), y), laid);
            }
        } else if (turned || !drawCloserLines(p, text, font, flags, rect, outer)) {
            p.drawText(rect, flags, text);
        }
    };
    if (halo.isValid()) {
        // Text a line of the picture crosses: every stroke of it keeps a rim
        // of the cell's background, about a stroke wide and at least two
        // pixels of the device, so no line of the picture runs into a sign or
        // a digit, whatever their colours.
        const double devicePixel = 1 / deviceScale;
        const double rim = std::max(QFontMetricsF(placedFont, cx.p.device()).lineWidth(), 2 * devicePixel);
        if (!clearAround(cx.p, cellRect, deviceScale, halo, rim, paintText)) {
            cx.p.setPen(halo);
            for (const double radius : {rim, rim / 2}) {
                for (int k = 0; k < 8; ++k) {
                    const double a = k * std::numbers::pi / 4;
                    cx.p.save();
                    cx.p.translate(radius * std::cos(a), radius * std::sin(a));
                    paintText(cx.p);
                    cx.p.restore();
                }
                if (rim / 2 < devicePixel)
                    break;
            }
            cx.p.setPen(color);
        }
    }
    paintText(cx.p);
    cx.p.restore();
}

void drawDropMarker(Context &cx, const QRectF &rect) {
    const double w = std::min(12.0, rect.width() / 3), h = std::min(rect.height() - 2, 16.0);
    if (w < 4 || h < 4)
        return;
    const QRectF b(rect.right() - w, rect.bottom() - h, w, h);
    cx.p.save();
    cx.p.fillRect(b, QColor(0xE8, 0xE8, 0xE8));
    cx.p.setPen(Qt::NoPen);
    cx.p.setBrush(Qt::black);
    const QPointF c = b.center();
    const QPointF tri[] = {{c.x() - 3, c.y() - 1.5}, {c.x() + 3, c.y() - 1.5}, {c.x(), c.y() + 2}};
    cx.p.drawPolygon(tri, 3);
    cx.p.restore();
}

// Everything inside one cell or merged block, given by its top-left cell.
void drawContent(Context &cx, int c, int r, const QRectF &rect) {
    const Cell *cell = cx.sheet.cell(c, r);
    if (!cell || (cx.opt.printing && cell->printHide))
        return;
    const CellStyle &st = cx.book.styles().at(cell->style);
    QColor back;
    if (st.backColor >= 0)
        back = fromBgr(cx.book.color(st.backColor));
    else if (cell->input == Cell::InputReadOnly && cx.opt.rdonlyColor >= 0)
        back = fromBgr(quint32(cx.opt.rdonlyColor));
    if (back.isValid())
        cx.p.fillRect(rect, back);
    if (cell->image() >= 0)
        drawPicture(cx, *cell, rect);
    if (cell->type == Cell::TypeCheckBox) {
        drawCheckBox(cx, *cell, st, rect);
    } else {
        drawText(cx, *cell, c, r, cell->style, rect,
                 cell->image() >= 0 ? (back.isValid() ? back : QColor(Qt::white)) : QColor());
        if (cell->type == Cell::TypeDropList && !cx.opt.printing)
            drawDropMarker(cx, rect);
    }
    for (int d = 0; d < 2; ++d) {
        if (st.diag[d] < 2)
            continue;
        cx.p.save();
        cx.p.setClipRect(rect, Qt::IntersectClip);
        cx.p.setPen(linePen(st.diag[d], st.diagColor[d] >= 0 ? fromBgr(cx.book.color(st.diagColor[d])) : Qt::black));
        if (d == 0)
            cx.p.drawLine(rect.bottomLeft(), rect.topRight());
        else
            cx.p.drawLine(rect.topLeft(), rect.bottomRight());
        cx.p.restore();
    }
}

} // namespace

void paint(QPainter &painter, const Workbook &book, int s, const SheetLayout &layout, const CellRange &blockIn,
           const RenderOptions &opt) {
    const Sheet *sheet = book.sheet(s);
    if (!sheet)
        return;
    // The block within the sheet's cells (row and column 0 are headings);
    // nothing when none is left (a range made of crossed bounds would turn).
    const int c1 = std::max(blockIn.c1, 1), r1 = std::max(blockIn.r1, 1);
    const int c2 = std::min(blockIn.c2, sheet->cols() - 1), r2 = std::min(blockIn.r2, sheet->rows() - 1);
    if (blockIn.isEmpty() || c1 > c2 || r1 > r2)
        return;
    const CellRange block(c1, r1, c2, r2);
    const QPaintDevice *dev = painter.device();
    const double dpi = dev ? dev->logicalDpiY() : 96.0;
    Context cx{painter, book, *sheet, s, layout, opt, 96.0 / (dpi > 0 ? dpi : 96.0), {}};
    // The block's outer borders lie on its edge, half of their width outside
    // it: the clip leaves room for the widest, or a raster device at a scale
    // would round them away where paper keeps them.
    constexpr int BorderReach = 2;
    const QRect area = layout.rangeRect(block).adjusted(-BorderReach, -BorderReach, BorderReach, BorderReach);
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Which cells lie inside a merge: index into the sheet's merges, per block cell.
    const int bw = block.cols();
    std::vector<int> mergeOf(size_t(bw) * block.rows(), -1);
    QVector<int> merges;
    for (int i = 0; i < sheet->merges().size(); ++i) {
        const CellRange &m = sheet->merges()[i];
        if (!m.intersects(block))
            continue;
        merges.push_back(i);
        for (int r = std::max(m.r1, block.r1); r <= std::min(m.r2, block.r2); ++r)
            for (int c = std::max(m.c1, block.c1); c <= std::min(m.c2, block.c2); ++c)
                mergeOf[size_t(r - block.r1) * bw + (c - block.c1)] = i;
    }

    if (opt.gridLines) {
        QVector<QLine> grid;
        grid.reserve(2 * bw * block.rows() + bw + block.rows());
        for (int r = block.r1; r <= block.r2; ++r)
            for (int c = block.c1; c <= block.c2; ++c) {
                const int m = mergeOf[size_t(r - block.r1) * bw + (c - block.c1)];
                const QRect cr = layout.cellRect(c, r);
                const CellRange mr = m >= 0 ? sheet->merges()[m] : CellRange(c, r, c, r);
                if (c == mr.c2)
                    grid.push_back(QLine(cr.right() + 1, cr.top(), cr.right() + 1, cr.bottom() + 1));
                if (r == mr.r2)
                    grid.push_back(QLine(cr.left(), cr.bottom() + 1, cr.right() + 1, cr.bottom() + 1));
                if (c == block.c1 && c == mr.c1)
                    grid.push_back(QLine(cr.left(), cr.top(), cr.left(), cr.bottom() + 1));
                if (r == block.r1 && r == mr.r1)
                    grid.push_back(QLine(cr.left(), cr.top(), cr.right() + 1, cr.top()));
            }
        painter.save();
        painter.setPen(QPen(GridColor, 0));
        painter.drawLines(grid);
        painter.restore();
    }

    for (int r = block.r1; r <= block.r2; ++r)
        for (int c = block.c1; c <= block.c2; ++c)
            if (mergeOf[size_t(r - block.r1) * bw + (c - block.c1)] < 0)
                drawContent(cx, c, r, layout.cellRect(c, r));
    for (int i : merges) {
        const CellRange &m = sheet->merges()[i];
        drawContent(cx, m.c1, m.r1, layout.rangeRect(m));
    }

    // Borders: each cell's own sides, except sides inside a merged block.
    // Lines that follow one another with one pen are drawn in one call.
    QVector<QLineF> borders;
    int batchStyle = 0;
    QRgb batchColor = 0;
    auto flushBorders = [&] {
        if (borders.isEmpty())
            return;
        painter.setPen(linePen(batchStyle, QColor::fromRgb(batchColor)));
        painter.drawLines(borders);
        borders.clear();
    };
    for (int r = block.r1; r <= block.r2; ++r)
        for (int c = block.c1; c <= block.c2; ++c) {
            const Cell *cell = sheet->cell(c, r);
            if (opt.printing && cell->printHide)
                continue;
            const CellStyle &st = book.styles().at(cell->style);
            if (st.border[0] < 2 && st.border[1] < 2 && st.border[2] < 2 && st.border[3] < 2)
                continue;
            const int m = mergeOf[size_t(r - block.r1) * bw + (c - block.c1)];
            const CellRange mr = m >= 0 ? sheet->merges()[m] : CellRange(c, r, c, r);
            const QRectF cr = layout.cellRect(c, r);
            const QLineF sides[4] = {QLineF(cr.left(), cr.top(), cr.left(), cr.bottom()),
                                     QLineF(cr.left(), cr.top(), cr.right(), cr.top()),
                                     QLineF(cr.right(), cr.top(), cr.right(), cr.bottom()),
                                     QLineF(cr.left(), cr.bottom(), cr.right(), cr.bottom())};
            const bool outer[4] = {c == mr.c1, r == mr.r1, c == mr.c2, r == mr.r2};
            for (int side = 0; side < 4; ++side) {
                if (st.border[side] < 2 || !outer[side])
                    continue;
                const QRgb color = st.borderColor[side] >= 0 ? fromBgr(book.color(st.borderColor[side])).rgb()
                                                             : qRgb(0, 0, 0);
                if (st.border[side] != batchStyle || color != batchColor) {
                    flushBorders();
                    batchStyle = st.border[side];
                    batchColor = color;
                }
                borders.push_back(sides[side]);
                if (batchStyle >= 5)
                    flushBorders(); // a dashed line starts its own pattern
            }
        }
    flushBorders();
    painter.restore();
}

void paintColumnHeadings(QPainter &painter, const SheetLayout &layout, int c1, int c2, int top, int height) {
    painter.save();
    QFont f;
    f.setPointSizeF(9 * 96.0 / std::max(1, painter.device() ? painter.device()->logicalDpiY() : 96));
    painter.setFont(f);
    for (int c = std::max(c1, 1); c <= std::min(c2, layout.cols() - 1); ++c) {
        const QRect r(layout.x(c), top, layout.width(c), height);
        painter.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0));
        painter.drawRect(r);
        painter.setPen(Qt::black);
        painter.drawText(r, Qt::AlignCenter, CellLabel::columnName(c));
    }
    painter.restore();
}

void paintRowHeadings(QPainter &painter, const SheetLayout &layout, int r1, int r2, int left, int width) {
    painter.save();
    QFont f;
    f.setPointSizeF(9 * 96.0 / std::max(1, painter.device() ? painter.device()->logicalDpiY() : 96));
    painter.setFont(f);
    for (int r = std::max(r1, 1); r <= std::min(r2, layout.rows() - 1); ++r) {
        const QRect rc(left, layout.y(r), width, layout.height(r));
        painter.fillRect(rc, QColor(0xF0, 0xF0, 0xF0));
        painter.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 0));
        painter.drawRect(rc);
        painter.setPen(Qt::black);
        painter.drawText(rc, Qt::AlignCenter, QString::number(r));
    }
    painter.restore();
}

} // namespace CellRenderer
