#include "CellRenderer.h"

#include "CellLabel.h"
#include "CellRenderCache.h"
#include "SheetLayout.h"
#include "Workbook.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <numbers>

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
        f.setFamilies({st.font >= 0 ? book.fontName(st.font) : DefaultFont, QStringLiteral("WenQuanYi Micro Hei")});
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

void drawPicture(Context &cx, const Cell &cell, const QRectF &rect) {
    const CellExtra &e = *cell.extra;
    if (e.image < 0 || e.image >= cx.book.pictures().size())
        return;
    const CellPicture &pic = cx.book.pictures()[e.image].picture();
    if (pic.isNull())
        return;
    QSizeF size = pic.naturalSize();
    if (size.isEmpty())
        return;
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
        const QRectF target(QPointF(x, y), size);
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

// Draws the cell's text; a valid halo colour outlines it (the text lies
// over a picture).
void drawText(Context &cx, const Cell &cell, int c, int r, int styleId, const QRectF &cellRect, const QColor &halo) {
    QString text = cx.book.displayText(cx.s, c, r);
    if (text.isEmpty())
        return;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const CellStyle &st = cx.book.styles().at(styleId);
    QColor color(Qt::black);
    if (st.textColor >= 0)
        color = fromBgr(cx.book.color(st.textColor));
    else if (cell.kind == Cell::Number && cx.opt.numColor >= 0)
        color = fromBgr(quint32(cx.opt.numColor));
    else if (cell.kind == Cell::Formula && cx.opt.formulaColor >= 0)
        color = fromBgr(quint32(cx.opt.formulaColor));
    const Context::StyleFont &styleFont = cx.font(styleId);
    const QFont &font = styleFont.font;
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
    if (st.textStyle == 2) {
        flags |= Qt::TextWordWrap;
    } else if (st.textStyle == 3) {
        const QFontMetricsF fm(font, cx.p.device());
        QStringList lines = text.split(u'\n');
        for (QString &l : lines)
            l = cutOff(l, fm, rect.width());
        text = lines.join(u'\n');
    }
    const bool turned = st.orientation == 2 || st.orientation == 3;
    const QRectF outer = cellRect.adjusted(2, 0, -2, 0);
    const auto paintText = [&] {
        if (cx.opt.cache) {
            // The same layout drawText makes, kept for the next paint.
            const QStaticText &laid = cx.opt.cache->text(text, font, styleFont.key, rect.width(),
                                                         flags & Qt::TextWordWrap,
                                                         Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
            const double h = laid.size().height();
            if (turned || h <= rect.height() || !drawCloserLines(cx.p, text, font, flags, rect, outer)) {
                double y = rect.top();
                if (flags & Qt::AlignBottom)
                    y = rect.bottom() - h;
                else if (flags & Qt::AlignVCenter)
                    y = rect.top() + (rect.height() - h) / 2;
                cx.p.drawStaticText(QPointF(rect.left(), y), laid);
            }
        } else if (turned || !drawCloserLines(cx.p, text, font, flags, rect, outer)) {
            cx.p.drawText(rect, flags, text);
        }
    };
    if (halo.isValid()) {
        // Over a picture (an evaluation mark) every stroke of the text keeps
        // a rim of the cell's background around it, about a stroke wide and
        // at least two pixels of the device: no line of the picture runs into
        // a sign or a digit, whatever their colours (a minus sign under a
        // triangle's apex among them).
        const QTransform &tf = cx.p.worldTransform();
        const double devicePixel = 1.0 / std::max(1e-6, std::sqrt(std::abs(tf.determinant())));
        const double rim = std::max(QFontMetricsF(font, cx.p.device()).lineWidth(), 2 * devicePixel);
        cx.p.setPen(halo);
        for (const double radius : {rim, rim / 2}) {
            for (int k = 0; k < 8; ++k) {
                const double a = k * std::numbers::pi / 4;
                cx.p.save();
                cx.p.translate(radius * std::cos(a), radius * std::sin(a));
                paintText();
                cx.p.restore();
            }
            if (rim / 2 < devicePixel)
                break;
        }
        cx.p.setPen(color);
    }
    paintText();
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
    const CellRange block(std::max(blockIn.c1, 1), std::max(blockIn.r1, 1), std::min(blockIn.c2, sheet->cols() - 1),
                          std::min(blockIn.r2, sheet->rows() - 1));
    if (blockIn.isEmpty() || block.c1 > block.c2 || block.r1 > block.r2)
        return;
    const QPaintDevice *dev = painter.device();
    const double dpi = dev ? dev->logicalDpiY() : 96.0;
    Context cx{painter, book, *sheet, s, layout, opt, 96.0 / (dpi > 0 ? dpi : 96.0), {}};
    const QRect area = layout.rangeRect(block);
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
