// TCell: what a person sees: the sheet through the shared renderer, the
// headings, the selection, page-break lines, the sheet tabs and the scroll
// bars. Only the part that needs painting is painted, so large sheets scroll
// smoothly.
#include "TCell.h"

#include "CellEditor.h"
#include "CellLabel.h"
#include "CellPrinter.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <cmath>
#include <set>

namespace {

const QColor HeadingFill(0xF0, 0xF0, 0xF0);
const QColor HeadingSelected(0xD5, 0xE1, 0xF2);
const QColor HeadingLine(0xB0, 0xB0, 0xB0);
const QColor OutsideFill(0xE8, 0xE8, 0xE8);
const QColor SelectionTint(0x33, 0x88, 0xEE, 48);
const QColor SelectionFrame(0x1F, 0x5F, 0xBF);
const QColor PageBreakLine(0x30, 0x50, 0xD0);
const QColor TabStripFill(0xE4, 0xE4, 0xE4);

constexpr int TabArrowWidth = 16;

} // namespace

// --- Geometry -------------------------------------------------------------------

QSize TCell::sizeHint() const { return QSize(640, 480); }

// The part of the widget that shows headings and cells: all but the
// vertical scroll bar and the strip of sheet tabs and horizontal scroll bar.
QRect TCell::viewportRect() const {
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QRect(0, 0, std::max(0, width() - sb), std::max(0, height() - tabStripRect().height()));
}

QRect TCell::tabStripRect() const {
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int h = std::max(sb, fontMetrics().height() + 6);
    return QRect(0, height() - h, width(), h);
}

CellViewGeometry TCell::viewGeometry() const {
    static const Sheet empty;
    const Sheet *sh = book_.sheet(curSheet_);
    return CellViewGeometry(sh ? *sh : empty, viewportRect(), scroll_);
}

// What the tab of sheet s shows: its label, or its number when it has none.
QString TCell::tabLabel(int s) const {
    const Sheet *sh = book_.sheet(s);
    return !sh ? QString() : sh->label.isEmpty() ? QString::number(s + 1) : sh->label;
}

int TCell::tabWidth(int s) const { return fontMetrics().horizontalAdvance(tabLabel(s)) + 24; }

// Room the sheet tabs take at the left of the bottom strip; none when the
// current sheet hides them.
int TCell::tabStripWidth() const {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || !sh->showSheetLabel)
        return 0;
    int need = 2 * TabArrowWidth + 4;
    for (int i = 0; i < book_.sheetCount(); ++i)
        need += tabWidth(i);
    const int room = viewportRect().width();
    return std::min(need, std::max(120, room * 3 / 5));
}

// The rectangles of the tabs from firstTab_ on; QRect() for tabs scrolled away.
QVector<QRect> TCell::tabRects() const {
    QVector<QRect> rects(book_.sheetCount());
    const QRect strip = tabStripRect();
    const int right = tabStripWidth();
    int x = 2 * TabArrowWidth + 4;
    for (int i = firstTab_; i < book_.sheetCount(); ++i) {
        const int w = tabWidth(i);
        if (x >= right)
            break;
        rects[i] = QRect(x, strip.top(), std::min(w, right - x), strip.height() - 2);
        x += w;
    }
    return rects;
}

// The sheet whose tab lies under p, or -1; arrow gets -1 / 1 for the
// scroll arrows, else 0.
int TCell::tabAt(QPoint p, int *arrow) const {
    if (arrow)
        *arrow = 0;
    const QRect strip = tabStripRect();
    const int w = tabStripWidth();
    if (w == 0 || !strip.contains(p) || p.x() >= w)
        return -1;
    if (p.x() < 2 * TabArrowWidth) {
        if (arrow)
            *arrow = p.x() < TabArrowWidth ? -1 : 1;
        return -1;
    }
    const QVector<QRect> rects = tabRects();
    for (int i = 0; i < rects.size(); ++i)
        if (!rects[i].isNull() && rects[i].contains(p))
            return i;
    return -1;
}

// Places the scroll bars (and the editor) for the widget's size.
void TCell::layoutChildren() {
    const int sb = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QRect strip = tabStripRect();
    const int tabs = tabStripWidth();
    vbar_->setGeometry(width() - sb, 0, sb, std::max(0, strip.top()));
    hbar_->setGeometry(tabs, height() - sb, std::max(0, width() - sb - tabs), sb);
    syncScrollBars();
    placeEditor();
}

// Ranges and positions of the scroll bars from the sheet's size and zoom.
void TCell::syncScrollBars() {
    const CellViewGeometry g = viewGeometry();
    const QPoint max = g.maxScroll();
    const QRect data = g.dataRect();
    const int step = std::max(4, int(Sheet::DefaultRowHeight * g.scale()));
    const QSignalBlocker bh(hbar_), bv(vbar_);
    hbar_->setRange(0, max.x());
    hbar_->setPageStep(std::max(1, data.width()));
    hbar_->setSingleStep(step);
    vbar_->setRange(0, max.y());
    vbar_->setPageStep(std::max(1, data.height()));
    vbar_->setSingleStep(step);
    const QPoint clamped(std::clamp(scroll_.x(), 0, max.x()), std::clamp(scroll_.y(), 0, max.y()));
    const bool moved = clamped != scroll_;
    if (moved) {
        scroll_ = clamped;
        update();
    }
    hbar_->setValue(scroll_.x());
    vbar_->setValue(scroll_.y());
    if (moved)
        viewMoved();
}

void TCell::setScroll(QPoint to) {
    const QPoint max = viewGeometry().maxScroll();
    to = QPoint(std::clamp(to.x(), 0, max.x()), std::clamp(to.y(), 0, max.y()));
    if (to == scroll_)
        return;
    const QPoint by = scroll_ - to;
    scroll_ = to;
    {
        const QSignalBlocker bh(hbar_), bv(vbar_);
        hbar_->setValue(scroll_.x());
        vbar_->setValue(scroll_.y());
    }
    placeEditor();
    viewMoved();
    // What still shows moves by a pixel copy; only what comes into view is painted.
    const CellViewGeometry g = viewGeometry();
    const QRect vp = g.viewport();
    const int edge = border_ ? 1 : 0; // the frame stays where it is
    QRect cells = g.dataRect(), top(vp.left() + g.headingWidth(), vp.top(), vp.width() - g.headingWidth(), g.headingHeight()),
          side(vp.left(), vp.top() + g.headingHeight(), g.headingWidth(), vp.height() - g.headingHeight());
    cells.setLeft(std::max(cells.left(), edge));
    cells.setTop(std::max(cells.top(), edge));
    top.setTop(std::max(top.top(), edge));
    side.setLeft(std::max(side.left(), edge));
    // The editor, a child over the cells, makes a copy unsafe: paint it all then.
    if (!isVisible() || editing_ || std::abs(by.x()) >= cells.width() || std::abs(by.y()) >= cells.height()) {
        update();
        return;
    }
    if (by.x()) {
        scroll(by.x(), 0, cells);
        if (!top.isEmpty())
            scroll(by.x(), 0, top);
    }
    if (by.y()) {
        scroll(0, by.y(), cells);
        if (!side.isEmpty())
            scroll(0, by.y(), side);
    }
}

// Scrolls the least that brings block into view (its top-left corner when
// it is larger than the view). Hidden widgets keep their offsets.
void TCell::ensureVisible(const CellRange &block) {
    if (!isVisible() || block.isEmpty())
        return;
    syncScrollBars();
    const CellViewGeometry g = viewGeometry();
    const QRect data = g.dataRect();
    const QRect r = g.blockRect(block);
    QPoint to = scroll_;
    if (r.right() > data.right())
        to.rx() += std::min(r.right() - data.right(), r.left() - data.left());
    if (r.left() < data.left())
        to.rx() -= data.left() - r.left();
    if (r.bottom() > data.bottom())
        to.ry() += std::min(r.bottom() - data.bottom(), r.top() - data.top());
    if (r.top() < data.top())
        to.ry() -= data.top() - r.top();
    setScroll(to);
}

void TCell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutChildren();
    viewMoved();
}

// --- Painting -------------------------------------------------------------------

void TCell::paintEvent(QPaintEvent *event) {
    syncScrollBars();
    const int tabs = tabStripWidth();
    if (hbar_->x() != tabs)
        layoutChildren();
    QPainter p(this);
    const CellViewGeometry g = viewGeometry();
    // A scroll leaves strips to paint, perhaps at two sides: each on its own.
    for (const QRect &dirty : event->region())
        paintArea(p, g, dirty);

    // The strip of sheet tabs and the corner under the vertical scroll bar.
    const QRect strip = tabStripRect();
    if (event->region().intersects(strip))
        paintTabs(p, strip);
    if (border_) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The cells and headings inside one dirty rectangle.
void TCell::paintArea(QPainter &p, const CellViewGeometry &g, const QRect &dirty) {
    const Sheet *sh = book_.sheet(curSheet_);
    const QRect data = g.dataRect();
    const QRect sheetRect =
        sh && sh->cols() > 1 && sh->rows() > 1 ? g.blockRect(CellRange(1, 1, sh->cols() - 1, sh->rows() - 1)) : QRect();

    // Cells: white paper for the sheet, grey beyond its last row and column.
    const QRect dataDirty = data & dirty;
    if (!dataDirty.isEmpty()) {
        p.fillRect(dataDirty, OutsideFill);
        p.fillRect(dataDirty & sheetRect, Qt::white);
        const CellRange block = g.cellsIn(dataDirty);
        if (!block.isEmpty()) {
            p.save();
            p.setClipRect(dataDirty);
            p.translate(g.dataOrigin());
            p.scale(g.scale(), g.scale());
            RenderOptions options = renderOptions();
            options.cache = &renderCache_;
            CellRenderer::paint(p, book_, curSheet_, g.layout(), block, options);
            p.restore();
        }
        p.save();
        p.setClipRect(dataDirty);
        if (showPageBreaks_)
            paintPageBreaks(p, g);
        paintSelection(p, g);
        p.restore();
    }
    paintHeadings(p, g, dirty);
}

// Column letters and row numbers, marked for selected columns and rows.
void TCell::paintHeadings(QPainter &p, const CellViewGeometry &g, const QRect &dirty) {
    const QRect vp = g.viewport();
    const int hw = g.headingWidth(), hh = g.headingHeight();
    QFont f = font();
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(6, int(std::lround(f.pixelSize() * 0.9 * g.scale()))));
    else
        f.setPointSizeF(std::max(5.0, f.pointSizeF() * 0.9 * g.scale()));
    p.save();
    p.setFont(f);
    auto selectedCol = [&](int c) {
        for (const CellRange &a : selection_.areas())
            if (c >= a.c1 && c <= a.c2)
                return true;
        return false;
    };
    auto selectedRow = [&](int r) {
        for (const CellRange &a : selection_.areas())
            if (r >= a.r1 && r <= a.r2)
                return true;
        return false;
    };
    const CellRange visible = g.visibleCells();
    if (hh > 0) {
        const QRect band(vp.left() + hw, vp.top(), vp.width() - hw, hh);
        if (band.intersects(dirty)) {
            p.setClipRect(band & dirty);
            p.fillRect(band, HeadingFill);
            for (int c = std::max(1, visible.c1); !visible.isEmpty() && c <= visible.c2; ++c) {
                const QRect r = g.cellRect(c, 0);
                p.fillRect(r, selectedCol(c) ? HeadingSelected : HeadingFill);
                p.setPen(HeadingLine);
                p.drawLine(r.right(), r.top(), r.right(), r.bottom());
                p.setPen(Qt::black);
                p.drawText(r, Qt::AlignCenter, CellLabel::columnName(c));
            }
            p.setPen(HeadingLine);
            p.drawLine(band.left(), band.bottom(), band.right(), band.bottom());
        }
    }
    if (hw > 0) {
        const QRect band(vp.left(), vp.top() + hh, hw, vp.height() - hh);
        if (band.intersects(dirty)) {
            p.setClipRect(band & dirty);
            p.fillRect(band, HeadingFill);
            for (int r = std::max(1, visible.r1); !visible.isEmpty() && r <= visible.r2; ++r) {
                const QRect rc = g.cellRect(0, r);
                p.fillRect(rc, selectedRow(r) ? HeadingSelected : HeadingFill);
                p.setPen(HeadingLine);
                p.drawLine(rc.left(), rc.bottom(), rc.right(), rc.bottom());
                p.setPen(Qt::black);
                p.drawText(rc, Qt::AlignCenter, QString::number(r));
            }
            p.setPen(HeadingLine);
            p.drawLine(band.right(), band.top(), band.right(), band.bottom());
        }
    }
    if (hw > 0 && hh > 0) {
        const QRect corner(vp.left(), vp.top(), hw, hh);
        p.setClipRect(corner);
        p.fillRect(corner, HeadingFill);
        p.setPen(HeadingLine);
        p.drawLine(corner.right(), corner.top(), corner.right(), corner.bottom());
        p.drawLine(corner.left(), corner.bottom(), corner.right(), corner.bottom());
    }
    p.restore();
}

// Tinted selected blocks (the current cell left clear) and a frame round
// the active one.
void TCell::paintSelection(QPainter &p, const CellViewGeometry &g) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || selection_.isEmpty())
        return;
    const QRect current = curCol_ > 0 ? g.blockRect(sh->mergeRange(curCol_, curRow_)) : QRect();
    QRegion tint;
    for (const CellRange &a : selection_.areas())
        tint += g.blockRect(a);
    tint -= current;
    p.save();
    p.setClipRegion(tint, Qt::IntersectClip);
    p.fillRect(tint.boundingRect(), SelectionTint);
    p.restore();
    p.save();
    p.setBrush(Qt::NoBrush);
    const QRect active = g.blockRect(selection_.active());
    p.setPen(QPen(SelectionFrame, 2));
    p.drawRect(active.adjusted(0, 0, -1, -1));
    if (!current.isNull() && current != active) {
        p.setPen(QPen(SelectionFrame, 1));
        p.drawRect(current.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

// Dashed lines where printing starts a new page.
void TCell::paintPageBreaks(QPainter &p, const CellViewGeometry &g) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    std::set<int> cols, rows;
    for (const PrintPage &page : CellPrinter::paginate(book_, curSheet_)) {
        if (page.block.c2 + 1 < sh->cols())
            cols.insert(page.block.c2 + 1);
        if (page.block.r2 + 1 < sh->rows())
            rows.insert(page.block.r2 + 1);
    }
    const QRect data = g.dataRect();
    const QRect all = g.blockRect(CellRange(1, 1, sh->cols() - 1, sh->rows() - 1)) & data;
    p.save();
    p.setPen(QPen(PageBreakLine, 1, Qt::DashLine));
    for (int c : cols) {
        const int x = g.viewX(g.layout().x(c));
        if (x >= all.left() && x <= all.right())
            p.drawLine(x, all.top(), x, all.bottom());
    }
    for (int r : rows) {
        const int y = g.viewY(g.layout().y(r));
        if (y >= all.top() && y <= all.bottom())
            p.drawLine(all.left(), y, all.right(), y);
    }
    p.restore();
}

void TCell::paintTabs(QPainter &p, const QRect &strip) {
    const int w = tabStripWidth();
    p.save();
    p.fillRect(strip, TabStripFill);
    if (w > 0) {
        const QRect area(strip.left(), strip.top(), w, strip.height());
        p.setClipRect(area);
        p.setRenderHint(QPainter::Antialiasing, true);
        // The two arrows that scroll the tabs.
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 2; ++i) {
            const bool enabled = i == 0 ? firstTab_ > 0 : firstTab_ < book_.sheetCount() - 1;
            p.setBrush(enabled ? QColor(0x40, 0x40, 0x40) : QColor(0xA8, 0xA8, 0xA8));
            const QPointF c(strip.left() + i * TabArrowWidth + TabArrowWidth / 2.0, strip.center().y() + 0.5);
            const double d = i == 0 ? -1 : 1;
            const QPointF tri[] = {{c.x() + 3 * d, c.y()}, {c.x() - 2 * d, c.y() - 4}, {c.x() - 2 * d, c.y() + 4}};
            p.drawPolygon(tri, 3);
        }
        const QVector<QRect> rects = tabRects();
        for (int i = 0; i < rects.size(); ++i) {
            const QRect r = rects[i];
            if (r.isNull())
                continue;
            const bool current = i == curSheet_;
            QPolygonF shape;
            shape << QPointF(r.left(), r.top()) << QPointF(r.right() + 1, r.top())
                  << QPointF(r.right() - 4, r.bottom()) << QPointF(r.left() + 5, r.bottom());
            p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
            p.setBrush(current ? QColor(Qt::white) : QColor(0xD6, 0xD6, 0xD6));
            p.drawPolygon(shape);
            QFont f = font();
            f.setBold(current);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignCenter, tabLabel(i));
        }
    }
    p.restore();
}
