/*
 * Hosts the drawing surface next to two 16-pixel scroll bars and routes the keyboard to it.
 * resizeEvent lays out the bars, fits an uncropped surface into the space left and keeps the
 * drawing's base bounds in step. A scroll bar move shifts the surface by half the bar's change;
 * scrolled remembers the last value of each bar to measure that change. Key presses set modifier
 * flags on the surface and nudge the selected shapes. Key releases clear the flags, hide the last
 * line, delete the selection or extend the last line from the keypad.
 */
#include "TCanvasPanel.h"

#include "OGLLine.h"
#include "TOpenGLPanel.h"

#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>
#include <cmath>

namespace {
constexpr int BarThickness = 16;
}

TCanvasPanel::TCanvasPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OGLPnl1"));
    setWindowTitle(QStringLiteral(" "));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(p);
    surface = new TOpenGLPanel(this);
    surface->move(0, 0);
    hScrollBar = new QScrollBar(Qt::Horizontal, this);
    vScrollBar = new QScrollBar(Qt::Vertical, this);
    // Both bars start disabled with an empty range; resizeEvent enables a bar once the surface
    // outgrows it.
    for (QScrollBar *bar : {vScrollBar, hScrollBar}) {
        bar->setRange(0, 0);
        bar->setValue(0);
        bar->setEnabled(false);
        bar->setFocusPolicy(Qt::NoFocus);
    }
    lastH_ = lastV_ = 0;
    connect(hScrollBar, &QScrollBar::valueChanged, this, [this](int v) { scrolled(hScrollBar, v, lastH_); });
    connect(vScrollBar, &QScrollBar::valueChanged, this, [this](int v) { scrolled(vScrollBar, v, lastV_); });
    layoutBars();
    // The surface is at least one pixel each way, because the widget may still be tiny when it is
    // built.
    surface->resize(std::max(1, width() - BarThickness), std::max(1, height() - BarThickness));
}

void TCanvasPanel::layoutBars() {
    // The horizontal bar runs along the bottom and the vertical bar along the right, each stopping
    // short of the corner square. Their lengths clamp at 0.
    hScrollBar->setGeometry(0, height() - BarThickness, std::max(0, width() - BarThickness), BarThickness);
    vScrollBar->setGeometry(width() - BarThickness, 0, BarThickness, std::max(0, height() - BarThickness));
    // The remembered values are reset, so the next valueChanged measures its shift from here.
    lastH_ = hScrollBar->value();
    lastV_ = vScrollBar->value();
}

void TCanvasPanel::resizeEvent(QResizeEvent *) {
    layoutBars();
    Drawing &d = surface->drawing();
    // An uncropped drawing is pinned to the panel's top-left corner: the surface position, the
    // scaled bounds and the base bounds all start at 0,0.
    if (!d.cropped) {
        surface->move(0, 0);
        surface->scaledBounds.left = surface->scaledBounds.top = 0;
        Drawing::Bounds b = d.baseBounds;
        b.left = b.top = 0;
        d.SetBaseBounds(b);
    }
    // A surface wider than its bar enables the bar with range 0 to width, centred. For example, a
    // 1000-pixel surface gives range 0..1000 at 500. SetBar blocks the signal, so the surface does
    // not move.
    if (surface->width() > hScrollBar->width())
        SetBar(hScrollBar, true, 0, surface->width(), surface->width() / 2);
    if (surface->height() > vScrollBar->height())
        SetBar(vScrollBar, true, 0, surface->height(), surface->height() / 2);
    if (!d.cropped) {
        // The surface fills the panel minus the bars: an 800x600 panel gives 784x584, with the
        // same size copied into both bounds.
        const int w = std::max(1, width() - BarThickness), h = std::max(1, height() - BarThickness);
        surface->resize(w, h);
        surface->scaledBounds.width = w;
        surface->scaledBounds.height = h;
        Drawing::Bounds b = d.baseBounds;
        b.width = w;
        b.height = h;
        d.SetBaseBounds(b);
    }
}

void TCanvasPanel::SetBar(QScrollBar *bar, bool enabled, int min, int max, int position) {
    // Blocking signals keeps scrolled from running. The remembered value is then synced, so the
    // next user move is measured from the new position.
    const QSignalBlocker block(bar);
    bar->setEnabled(enabled);
    if (enabled) {
        bar->setRange(min, max);
        bar->setValue(position);
    }
    (bar == hScrollBar ? lastH_ : lastV_) = bar->value();
}

void TCanvasPanel::scrolled(QScrollBar *bar, int value, int &last) {
    // The surface moves opposite to the bar at half the rate: a bar moving from 100 to 140 gives a
    // shift of -20. scaledBounds keeps the fractional position, and the widget receives it
    // truncated.
    const double shift = (last - value) * 0.5;
    last = value;
    if (bar == hScrollBar) {
        surface->scaledBounds.left += shift;
        surface->move(int(surface->scaledBounds.left), surface->y());
    } else {
        surface->scaledBounds.top += shift;
        surface->move(surface->x(), int(surface->scaledBounds.top));
    }
    // The text box is repositioned so it follows the moved surface.
    surface->placeTextBox();
    surface->update();
}

bool TCanvasPanel::event(QEvent *e) {
    // Delete and Ctrl+A are the host's own keys, not the dialog's shortcuts.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Accepting the override stops the dialog's Del and Ctrl+A actions, so these keys arrive
        // here as ordinary key events.
        if (k->key() == Qt::Key_Delete || (k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier))) {
            e->accept();
            return true;
        }
    }
    // The arrow keys and Tab stay with the drawing instead of moving the focus.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void TCanvasPanel::keyPressEvent(QKeyEvent *event) {
    TOpenGLPanel *s = surface;
    switch (event->key()) {
    case Qt::Key_Shift: s->shiftDown = true; break;
    case Qt::Key_Control: s->ctrlDown = true; break;
    case Qt::Key_A: s->aKeyDown = true; break;
    default: break;
    }
    // Ctrl counts as held whenever it is a modifier, even if the Ctrl press itself went to another
    // widget.
    if (event->modifiers() & Qt::ControlModifier)
        s->ctrlDown = true;
    // Select-all runs on every press while both flags are set, including auto-repeats.
    if (s->ctrlDown && s->aKeyDown)
        s->SelectAll();
    QPoint offset;
    const bool keypadDigit = (event->modifiers() & Qt::KeypadModifier) && event->key() >= Qt::Key_0 &&
                             event->key() <= Qt::Key_9;
    if (!keypadDigit) {
        switch (event->key()) {
        case Qt::Key_Left: offset = {-1, 0}; break;
        case Qt::Key_Up: offset = {0, -1}; break;
        case Qt::Key_Right: offset = {1, 0}; break;
        case Qt::Key_Down: offset = {0, 1}; break;
        default: break;
        }
    }
    // Only visible selected shapes move, one pixel per press. The drawing is marked modified on
    // any arrow key.
    if (!offset.isNull()) {
        Drawing &d = s->drawing();
        for (int i = 0; i < d.shapeCount(); ++i)
            if (d.shape(i)->selected && Drawing::isVisible(d.shape(i)))
                d.shape(i)->MoveBy(0, 0, offset.x(), offset.y());
        d.modified = true;
        s->refresh();
    }
    event->accept();
}

void TCanvasPanel::keyReleaseEvent(QKeyEvent *event) {
    // Auto-repeated releases are dropped, so a held key keeps its flag.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    TOpenGLPanel *s = surface;
    const int key = event->key();
    if (key == Qt::Key_Shift)
        s->shiftDown = false;
    // Keypad 1 to 9, except 5, extend the last line; the direction digit is the key code minus
    // Key_0.
    if ((event->modifiers() & Qt::KeypadModifier) && key >= Qt::Key_1 && key <= Qt::Key_9 && key != Qt::Key_5)
        ExtendPolyline(key - Qt::Key_0);
    if (key == Qt::Key_Control)
        s->ctrlDown = false;
    if (key == Qt::Key_A && s->aKeyDown) {
        s->aKeyDown = false;
        s->update();
    }
    if (key == Qt::Key_Backspace) {
        Drawing &d = s->drawing();
        // Searching from the newest shape, only the last visible line is hidden; it stays in the
        // list.
        for (int i = d.shapeCount() - 1; i >= 0; --i)
            if (d.shape(i)->kind() == OGLShape::LineKind && Drawing::isVisible(d.shape(i))) {
                d.shape(i)->hidden = true;
                d.modified = true;
                break;
            }
        s->refresh();
    }
    if (key == Qt::Key_Delete)
        s->DeleteSelected();
    event->accept();
}

void TCanvasPanel::focusOutEvent(QFocusEvent *event) {
    // All three flags are cleared, so a key released while the panel lacks focus does not stay
    // down.
    surface->shiftDown = surface->ctrlDown = surface->aKeyDown = false;
    QWidget::focusOutEvent(event);
}

void TCanvasPanel::ExtendPolyline(int digit) {
    Drawing &d = surface->drawing();
    OGLLine *last = nullptr;
    // The search runs from the end of the shape list, so the newest visible line wins.
    for (int i = d.shapeCount() - 1; i >= 0 && !last; --i)
        if (d.shape(i)->kind() == OGLShape::LineKind && Drawing::isVisible(d.shape(i)))
            last = static_cast<OGLLine *>(d.shape(i));
    if (!last) {
        surface->update();
        return;
    }
    const double zoom = d.GetZoomFactor();
    // Each diagonal step moves step·√2/2 on both axes, keeping the segment length at step. For
    // example, a step of 50 gives about 35.36 each way.
    const double step = zoom * surface->polylineStep, diag = step * std::sqrt(2.0) * 0.5;
    double dx = 0, dy = 0;
    // The digits follow the keypad layout: 8 is up, 2 down, 4 left, 6 right, and the corner keys
    // are diagonals. y grows downward.
    switch (digit) {
    case 1: dx = -diag, dy = diag; break;
    case 2: dy = step; break;
    case 3: dx = diag, dy = diag; break;
    case 4: dx = -step; break;
    case 6: dx = step; break;
    case 7: dx = -diag, dy = -diag; break;
    case 8: dy = -step; break;
    case 9: dx = diag, dy = -diag; break;
    default: return;
    }
    const QPoint a = last->GetEndPoint();
    // The sum is truncated toward zero, so fractional diagonal steps lose up to a pixel.
    const QPoint c(int(a.x() + dx), int(a.y() + dy));
    surface->anchorPoint = a;
    surface->currentPoint = c;
    // CreateLine builds at zoom 1 from the surface points and shows the line
    // at the zoom, below the pinned shapes.
    d.CreateLine(a, c, surface->penColor, float(surface->penWidth));
    d.modified = true;
    surface->refresh();
}
