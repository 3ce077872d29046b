// TCell: selection and editing by a person: keys and mouse, the in-cell
// editor, drop-down lists, check boxes, deleting, the sheet tabs and
// scrolling. The events reach the host in the order TCell.h lists.
#include "TCell.h"

#include "CellDropList.h"
#include "CellEditor.h"
#include "ProgramFont.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {

bool isNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// The merged block holding (c, r), with (c, r) kept inside the data cells.
CellRange blockAt(const Sheet &sh, int c, int r) {
    return sh.mergeRange(std::clamp(c, 1, sh.cols() - 1), std::clamp(r, 1, sh.rows() - 1));
}

// The cell one step from (c, r) past the merged block holding it, kept
// inside the data cells.
QPoint stepPast(const Sheet &sh, int c, int r, int dc, int dr) {
    const CellRange m = sh.mergeRange(c, r);
    if (dc > 0)
        c = m.c2 + 1;
    else if (dc < 0)
        c = m.c1 - 1;
    if (dr > 0)
        r = m.r2 + 1;
    else if (dr < 0)
        r = m.r1 - 1;
    return QPoint(std::clamp(c, 1, sh.cols() - 1), std::clamp(r, 1, sh.rows() - 1));
}

} // namespace

bool TCell::userMayEdit() const { return !book_.readOnly; }

// Whether the grid itself handles a key, so that no shortcut of the host takes it.
bool TCell::handlesKey(const QKeyEvent *k) const {
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (mods & Qt::MetaModifier)
        return false;
    const bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    if (isNavigationKey(k->key()))
        return !alt || k->key() == Qt::Key_Down;
    if (ctrl || alt)
        return ctrl && !alt && k->key() == Qt::Key_A;
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_F2:
    case Qt::Key_F4:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        return true;
    default:
        return !k->text().isEmpty() && k->text().at(0).isPrint();
    }
}

bool TCell::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        if (handlesKey(static_cast<QKeyEvent *>(e))) {
            e->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // Tab moves between cells, not to the next widget.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
        break;
    }
    case QEvent::FontChange:
    case QEvent::StyleChange:
        layoutChildren();
        break;
    case QEvent::Show:
        layoutChildren();
        QTimer::singleShot(0, this, [this] {
            if (curCol_ > 0)
                ensureVisible(CellRange(curCol_, curRow_, curCol_, curRow_));
        });
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// --- Moving the current cell -------------------------------------------------------

// Makes the block holding (c, r) current without touching the selection;
// OnSelChanged when the current cell moved.
void TCell::setCurrentCell(int c, int r) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || sh->cols() < 2 || sh->rows() < 2)
        return;
    const CellRange m = blockAt(*sh, c, r);
    const int oldC = curCol_, oldR = curRow_;
    curCol_ = m.c1;
    curRow_ = m.r1;
    update();
    if (oldC != curCol_ || oldR != curRow_)
        emit OnSelChanged(oldC, oldR, curCol_, curRow_);
}

// Moves the current cell as a person does: the selection shrinks to it and
// it scrolls into view.
void TCell::userMove(int c, int r) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || sh->cols() < 2 || sh->rows() < 2)
        return;
    const CellRange m = blockAt(*sh, c, r);
    selEnd_ = QPoint(m.c1, m.r1);
    selection_.set(m);
    ensureVisible(m);
    setCurrentCell(m.c1, m.r1);
}

// One step from the current cell, over merged blocks.
void TCell::moveBy(int dc, int dr) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return;
    if (curCol_ < 1 || curRow_ < 1) {
        userMove(1, 1);
        return;
    }
    const QPoint to = stepPast(*sh, curCol_, curRow_, dc, dr);
    userMove(to.x(), to.y());
}

// The moving corner of the active block goes one step; the current cell stays.
void TCell::extendBy(int dc, int dr) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || curCol_ < 1)
        return;
    const QPoint to = stepPast(*sh, selEnd_.x(), selEnd_.y(), dc, dr);
    extendTo(to.x(), to.y());
}

// The active block spans from the current cell to (c, r).
void TCell::extendTo(int c, int r) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || curCol_ < 1)
        return;
    selEnd_ = QPoint(c, r);
    selection_.setActive(CellSelection::normalised(*sh, CellRange(curCol_, curRow_, c, r)));
    ensureVisible(CellRange(c, r, c, r));
    update();
}

// Where Ctrl and an arrow go: to the end of a run of filled cells, or to
// the next filled cell, or to the edge of the sheet.
QPoint TCell::dataEdge(int c, int r, int dc, int dr) const {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh)
        return QPoint(c, r);
    auto inside = [&](int x, int y) { return x >= 1 && y >= 1 && x < sh->cols() && y < sh->rows(); };
    auto filled = [&](int x, int y) { return sh->cell(x, y)->kind != Cell::Empty; };
    int x = c, y = r;
    if (!inside(x, y) || !inside(x + dc, y + dr))
        return QPoint(x, y);
    if (filled(x, y) && filled(x + dc, y + dr)) {
        while (inside(x + dc, y + dr) && filled(x + dc, y + dr)) {
            x += dc;
            y += dr;
        }
        return QPoint(x, y);
    }
    x += dc;
    y += dr;
    while (!filled(x, y) && inside(x + dc, y + dr)) {
        x += dc;
        y += dr;
    }
    return QPoint(x, y);
}

// The last row and column that hold something (at least (1, 1)).
QPoint TCell::lastUsedCell() const {
    const Sheet *sh = book_.sheet(curSheet_);
    QPoint last(1, 1);
    if (!sh)
        return last;
    for (int r = 1; r < sh->rows(); ++r)
        for (int c = 1; c < sh->cols(); ++c)
            if (sh->cell(c, r)->kind != Cell::Empty) {
                last.setX(std::max(last.x(), c));
                last.setY(std::max(last.y(), r));
            }
    return last;
}

// After a committed edit or a plain Enter or Tab: Enter goes the way
// CurCellMoveDir says (0 stay, 1 right, 2 down, 3 left, 4 up; Shift the
// other way), Tab right (Shift+Tab left), an arrow its own way.
void TCell::moveAfterCommit(int key, Qt::KeyboardModifiers mods) {
    const bool back = mods & Qt::ShiftModifier;
    int dc = 0, dr = 0;
    switch (key) {
    case Qt::Key_Return:
        switch (curCellMoveDir_) {
        case 1: dc = 1; break;
        case 2: dr = 1; break;
        case 3: dc = -1; break;
        case 4: dr = -1; break;
        default: break;
        }
        if (back) {
            dc = -dc;
            dr = -dr;
        }
        break;
    case Qt::Key_Tab: dc = back ? -1 : 1; break;
    case Qt::Key_Left: dc = -1; break;
    case Qt::Key_Right: dc = 1; break;
    case Qt::Key_Up: dr = -1; break;
    case Qt::Key_Down: dr = 1; break;
    default: break;
    }
    if (dc || dr)
        moveBy(dc, dr);
}

// Whole columns (or rows) from..to; with keepCurrent the active block is
// replaced and the current cell stays, else the block becomes the
// selection (added to it with add) and its first cell current.
void TCell::selectWhole(bool columns, int from, int to, bool keepCurrent, bool add) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || sh->cols() < 2 || sh->rows() < 2)
        return;
    const CellRange block = CellSelection::normalised(
        *sh, columns ? CellRange(from, 1, to, sh->rows() - 1) : CellRange(1, from, sh->cols() - 1, to));
    if (keepCurrent && curCol_ > 0) {
        selection_.setActive(CellSelection::normalised(
            *sh, CellRange(std::min(block.c1, curCol_), std::min(block.r1, curRow_), std::max(block.c2, curCol_),
                           std::max(block.r2, curRow_))));
        selEnd_ = columns ? QPoint(to, sh->rows() - 1) : QPoint(sh->cols() - 1, to);
        update();
        return;
    }
    if (add)
        selection_.add(block);
    else
        selection_.set(block);
    const QPoint first = columns ? QPoint(from, 1) : QPoint(1, from);
    selEnd_ = columns ? QPoint(from, sh->rows() - 1) : QPoint(sh->cols() - 1, from);
    ensureVisible(CellRange(first.x(), first.y(), first.x(), first.y()));
    setCurrentCell(first.x(), first.y());
}

void TCell::selectAll() {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || sh->cols() < 2 || sh->rows() < 2)
        return;
    selection_.set(CellRange(1, 1, sh->cols() - 1, sh->rows() - 1));
    selEnd_ = QPoint(sh->cols() - 1, sh->rows() - 1);
    if (curCol_ < 1)
        setCurrentCell(1, 1);
    update();
}

// --- Keys -------------------------------------------------------------------------

void TCell::keyPressEvent(QKeyEvent *e) {
    closeUndoStep();
    const Sheet *sh = book_.sheet(curSheet_);
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    if (!sh || (mods & Qt::MetaModifier)) {
        e->ignore();
        return;
    }
    const int key = e->key();
    if (isNavigationKey(key) && alt) {
        if (key == Qt::Key_Down)
            openDropList();
        else
            e->ignore();
        return;
    }
    if (isNavigationKey(key) && curCol_ < 1) {
        userMove(1, 1);
        return;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int dc = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        const int dr = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        if (ctrl) {
            const QPoint from = shift ? selEnd_ : QPoint(curCol_, curRow_);
            const QPoint to = dataEdge(from.x(), from.y(), dc, dr);
            if (shift)
                extendTo(to.x(), to.y());
            else
                userMove(to.x(), to.y());
        } else if (shift) {
            extendBy(dc, dr);
        } else {
            moveBy(dc, dr);
        }
        return;
    }
    case Qt::Key_Home:
        if (shift)
            extendTo(1, ctrl ? 1 : selEnd_.y());
        else
            userMove(1, ctrl ? 1 : curRow_);
        return;
    case Qt::Key_End: {
        const QPoint last = lastUsedCell();
        if (shift)
            extendTo(last.x(), ctrl ? last.y() : selEnd_.y());
        else
            userMove(last.x(), ctrl ? last.y() : curRow_);
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const CellViewGeometry g = viewGeometry();
        const int rowPx = std::max(1, int(Sheet::DefaultRowHeight * g.scale()));
        const int n = std::max(1, g.dataRect().height() / rowPx - 1) * (key == Qt::Key_PageUp ? -1 : 1);
        if (shift)
            extendTo(selEnd_.x(), std::clamp(selEnd_.y() + n, 1, sh->rows() - 1));
        else
            userMove(curCol_, std::clamp(curRow_ + n, 1, sh->rows() - 1));
        return;
    }
    case Qt::Key_A:
        if (ctrl && !alt) {
            selectAll();
            return;
        }
        break;
    default:
        break;
    }
    if (ctrl || alt) {
        // Ctrl+C, X, V, Z, Y and the rest belong to the host.
        e->ignore();
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveAfterCommit(Qt::Key_Return, mods);
        return;
    case Qt::Key_Tab:
        moveAfterCommit(Qt::Key_Tab, mods);
        return;
    case Qt::Key_Backtab:
        moveAfterCommit(Qt::Key_Tab, Qt::ShiftModifier);
        return;
    case Qt::Key_F2:
        beginEdit(QString(), false);
        return;
    case Qt::Key_F4:
        openDropList();
        return;
    case Qt::Key_Delete:
        deleteSelection();
        return;
    case Qt::Key_Backspace:
        beginEdit(QString(), true);
        return;
    default:
        break;
    }
    if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
        beginEdit(e->text(), true);
        return;
    }
    e->ignore();
}

// --- Mouse ------------------------------------------------------------------------

// Whether p lies on the marker a drop-down cell shows at its right end.
static bool onDropMarker(const QRect &cellRect, QPoint p, double scale) {
    const int w = int(std::min(12.0, cellRect.width() / (3.0 * scale)) * scale);
    return p.x() >= cellRect.right() - w - 1 && cellRect.contains(p);
}

void TCell::mousePressEvent(QMouseEvent *e) {
    closeUndoStep();
    if (dropList_ && dropList_->isVisible())
        dropList_->hide();
    const QPoint pos = e->position().toPoint();
    const Qt::KeyboardModifiers mods = e->modifiers();
    int arrow = 0;
    const int tab = tabAt(pos, &arrow);
    if (arrow) {
        // Forward only while the last tab is cut off or hidden.
        const QVector<QRect> rects = tabRects();
        const bool fits = !rects.last().isNull() && rects.last().width() >= tabWidth(book_.sheetCount() - 1);
        if (arrow < 0 || !fits)
            firstTab_ = std::clamp(firstTab_ + arrow, 0, book_.sheetCount() - 1);
        update();
        return;
    }
    if (tab >= 0) {
        switchSheet(tab);
        if (e->button() == Qt::RightButton)
            pressTab_ = tab;
        return;
    }
    if (editing_)
        endEdit(true);
    const Sheet *sh = book_.sheet(curSheet_);
    const CellViewGeometry g = viewGeometry();
    const CellViewGeometry::Hit hit = g.hit(pos);
    if (!sh || hit.area == CellViewGeometry::Nowhere)
        return;
    pressButton_ = e->button();
    pressCell_ = QPoint(hit.col, hit.row);
    pressArea_ = hit.area;
    lastMouse_ = pos;
    if (e->button() == Qt::RightButton) {
        emit OnMouseRClick(hit.col, hit.row, 0);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier;
    switch (hit.area) {
    case CellViewGeometry::Cells: {
        const CellRange m = sh->mergeRange(hit.col, hit.row);
        drag_ = Drag::Cells;
        if (shift && curCol_ > 0) {
            extendTo(hit.col, hit.row);
            break;
        }
        const bool wasCurrent = m.c1 == curCol_ && m.r1 == curRow_;
        if (ctrl && !selection_.isEmpty())
            selection_.add(m);
        else
            selection_.set(m);
        selEnd_ = QPoint(m.c1, m.r1);
        ensureVisible(m);
        setCurrentCell(m.c1, m.r1);
        if (ctrl)
            break;
        const Cell *cl = cell(m.c1, m.r1, curSheet_);
        if (cl && cl->type == Cell::TypeCheckBox) {
            // The selection lands on the check box again: the host hears
            // of it as of any landing, and the box turns over.
            if (wasCurrent)
                emit OnSelChanged(m.c1, m.r1, m.c1, m.r1);
            toggleCheckBox(m.c1, m.r1);
        } else if (cl && cl->type == Cell::TypeDropList && onDropMarker(g.blockRect(m), pos, g.scale())) {
            openDropList();
        }
        break;
    }
    case CellViewGeometry::ColumnHeading:
        drag_ = Drag::Columns;
        selectWhole(true, hit.col, hit.col, shift, ctrl);
        break;
    case CellViewGeometry::RowHeading:
        drag_ = Drag::Rows;
        selectWhole(false, hit.row, hit.row, shift, ctrl);
        break;
    case CellViewGeometry::Corner:
        selectAll();
        break;
    case CellViewGeometry::Nowhere:
        break;
    }
    emit OnMouseLClick(hit.col, hit.row, 0);
}

// Extends the selection being dragged to the cell under p (the nearest cell
// when p lies outside the cells).
void TCell::dragTo(QPoint p) {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!sh || drag_ == Drag::None)
        return;
    const CellViewGeometry g = viewGeometry();
    const QRect data = g.dataRect();
    if (data.isEmpty())
        return;
    const QPoint q(std::clamp(p.x(), data.left(), data.right()), std::clamp(p.y(), data.top(), data.bottom()));
    const CellViewGeometry::Hit h = g.hit(q);
    const int c = h.col > 0 ? h.col : sh->cols() - 1;
    const int r = h.row > 0 ? h.row : sh->rows() - 1;
    switch (drag_) {
    case Drag::Cells:
        if (QPoint(c, r) != selEnd_)
            extendTo(c, r);
        break;
    case Drag::Columns:
        selectWhole(true, c, c, true, false);
        break;
    case Drag::Rows:
        selectWhole(false, r, r, true, false);
        break;
    case Drag::None:
        break;
    }
}

void TCell::mouseMoveEvent(QMouseEvent *e) {
    if (drag_ == Drag::None || !(e->buttons() & Qt::LeftButton))
        return;
    lastMouse_ = e->position().toPoint();
    dragTo(lastMouse_);
    if (viewGeometry().dataRect().contains(lastMouse_))
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start();
}

// While a drag lies beyond the cells, the view scrolls towards it.
void TCell::autoScrollStep() {
    if (drag_ == Drag::None) {
        autoScroll_.stop();
        return;
    }
    const QRect data = viewGeometry().dataRect();
    QPoint d;
    if (lastMouse_.x() < data.left())
        d.rx() = -std::min(40, data.left() - lastMouse_.x() + 4);
    else if (lastMouse_.x() > data.right())
        d.rx() = std::min(40, lastMouse_.x() - data.right() + 4);
    if (lastMouse_.y() < data.top())
        d.ry() = -std::min(40, data.top() - lastMouse_.y() + 4);
    else if (lastMouse_.y() > data.bottom())
        d.ry() = std::min(40, lastMouse_.y() - data.bottom() + 4);
    if (drag_ == Drag::Rows)
        d.rx() = 0;
    if (drag_ == Drag::Columns)
        d.ry() = 0;
    if (d.isNull()) {
        autoScroll_.stop();
        return;
    }
    setScroll(scroll_ + d);
    dragTo(lastMouse_);
}

void TCell::mouseReleaseEvent(QMouseEvent *e) {
    autoScroll_.stop();
    drag_ = Drag::None;
    if (e->button() == Qt::RightButton && pressTab_ >= 0) {
        const int tab = std::exchange(pressTab_, -1);
        if (tab == curSheet_)
            popupMenu(tab, 0, 5, e->globalPosition().toPoint());
        return;
    }
    if (e->button() != pressButton_ || pressButton_ == Qt::NoButton)
        return;
    pressButton_ = Qt::NoButton;
    const int c = pressCell_.x(), r = pressCell_.y();
    if (e->button() == Qt::LeftButton) {
        emit OnMouseLClick(c, r, 1);
    } else if (e->button() == Qt::RightButton) {
        emit OnMouseRClick(c, r, 1);
        const int area = pressArea_ == CellViewGeometry::Cells           ? 1
                         : pressArea_ == CellViewGeometry::RowHeading    ? 2
                         : pressArea_ == CellViewGeometry::ColumnHeading ? 3
                                                                         : 0;
        if (area)
            popupMenu(c, r, area, e->globalPosition().toPoint());
    }
}

void TCell::mouseDoubleClickEvent(QMouseEvent *e) {
    const CellViewGeometry::Hit hit = viewGeometry().hit(e->position().toPoint());
    const Sheet *sh = book_.sheet(curSheet_);
    if (e->button() != Qt::LeftButton || hit.area != CellViewGeometry::Cells || !sh || editing_) {
        mousePressEvent(e);
        return;
    }
    const CellRange m = sh->mergeRange(hit.col, hit.row);
    const Cell *cl = cell(m.c1, m.r1, curSheet_);
    if ((cl && cl->type == Cell::TypeCheckBox) || m.c1 != curCol_ || m.r1 != curRow_) {
        mousePressEvent(e); // a second click
        return;
    }
    closeUndoStep();
    pressButton_ = Qt::LeftButton;
    pressCell_ = QPoint(hit.col, hit.row);
    pressArea_ = hit.area;
    beginEdit(QString(), false);
    emit OnMouseLClick(hit.col, hit.row, 0);
}

void TCell::wheelEvent(QWheelEvent *e) {
    if (e->modifiers() & Qt::ControlModifier) {
        e->ignore();
        return;
    }
    const CellViewGeometry g = viewGeometry();
    QPoint d = e->pixelDelta();
    if (d.isNull()) {
        const QPoint steps = e->angleDelta();
        const double rowPx = Sheet::DefaultRowHeight * g.scale(), colPx = Sheet::DefaultColWidth * g.scale();
        d = QPoint(int(steps.x() / 120.0 * colPx), int(steps.y() / 120.0 * 3 * rowPx));
    }
    if (e->modifiers() & Qt::ShiftModifier)
        d = QPoint(d.y(), d.x());
    if (d.isNull()) {
        e->ignore();
        return;
    }
    setScroll(scroll_ - d);
    e->accept();
}

void TCell::contextMenuEvent(QContextMenuEvent *e) {
    // A mouse's menu opens on release (mouseReleaseEvent); this is the Menu key's.
    if (e->reason() == QContextMenuEvent::Mouse || curCol_ < 1) {
        e->accept();
        return;
    }
    if (editing_)
        endEdit(true);
    const QRect r = viewGeometry().cellRect(curCol_, curRow_);
    popupMenu(curCol_, curRow_, 1, mapToGlobal(r.center()));
}

// --- Sheets and focus ---------------------------------------------------------------

void TCell::switchSheet(int s) {
    if (editing_)
        endEdit(true);
    SetCurSheet(s);
    update();
}

// Leaving the component commits an open edit and tells the host (OnExit).
// Focus that only moves into the editor or the drop-down list, or away
// with the active window or to a popup, has not left.
void TCell::focusOutEvent(QFocusEvent *e) {
    // Nothing drawn depends on the focus: no repaint.
    e->accept();
    leaveCheck(e->reason());
}

void TCell::focusInEvent(QFocusEvent *e) {
    e->accept();
}

bool TCell::eventFilter(QObject *watched, QEvent *e) {
    if (watched == editor_ && e->type() == QEvent::FocusOut)
        leaveCheck(static_cast<QFocusEvent *>(e)->reason());
    return QWidget::eventFilter(watched, e);
}

void TCell::leaveCheck(Qt::FocusReason reason) {
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        return;
    QTimer::singleShot(0, this, [this] {
        const QWidget *now = QApplication::focusWidget();
        if (!now || now == this || isAncestorOf(now) || (dropList_ && dropList_->isVisible()))
            return;
        if (editing_)
            endEdit(true);
        emit OnExit();
    });
}

// --- Input methods ------------------------------------------------------------------

// Composed text (a Chinese input method) starts an edit as typing does.
void TCell::inputMethodEvent(QInputMethodEvent *e) {
    if (editing_ && editor_) {
        QCoreApplication::sendEvent(editor_, e);
        return;
    }
    if (e->commitString().isEmpty() && e->preeditString().isEmpty()) {
        e->ignore();
        return;
    }
    closeUndoStep();
    if (!beginEdit(QString(), true)) {
        e->ignore();
        return;
    }
    QCoreApplication::sendEvent(editor_, e);
}

QVariant TCell::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return userMayEdit() && curCol_ > 0;
    case Qt::ImCursorRectangle:
        return curCol_ > 0 ? viewGeometry().cellRect(curCol_, curRow_) : QRect();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// --- Editing -----------------------------------------------------------------------

// Opens the in-cell editor on the current cell when the host approves:
// with typed as its text when typedMode, else with the cell's text.
bool TCell::beginEdit(const QString &typed, bool typedMode) {
    if (editing_)
        return true;
    if (!userMayEdit() || curCol_ < 1 || curRow_ < 1)
        return false;
    const Cell *cl = cell(curCol_, curRow_, curSheet_);
    if (!cl || cl->type == Cell::TypeCheckBox)
        return false;
    const int c = curCol_, r = curRow_, s = curSheet_;
    int approve = 1;
    emit OnAllowEditCell(c, r, approve);
    if (approve == 0 || editing_ || c != curCol_ || r != curRow_ || s != curSheet_ || !cell(c, r, s))
        return false;
    if (!editor_) {
        editor_ = new CellEditor(this);
        editor_->installEventFilter(this);
        connect(editor_, &CellEditor::commitRequested, this, [this](int key, Qt::KeyboardModifiers mods) {
            closeUndoStep();
            if (endEdit(true))
                moveAfterCommit(key, mods);
        });
        connect(editor_, &CellEditor::cancelRequested, this, [this] { endEdit(false); });
        connect(editor_, &CellEditor::textGrown, this, &TCell::placeEditor);
    }
    editCol_ = c;
    editRow_ = r;
    editSheet_ = s;
    editOld_ = rawText(c, r, s);
    const CellStyle &st = book_.styleOf(s, c, r);
    const CellViewGeometry g = viewGeometry();
    QFont f;
    f.setFamilies(ProgramFont::Families(st.font >= 0 ? book_.fontName(st.font) : QStringLiteral("宋体")));
    const double dpi = logicalDpiY() > 0 ? logicalDpiY() : 96.0;
    f.setPointSizeF(std::max(4.0, (st.fontSize > 0 ? st.fontSize : 10.0) * 96.0 / dpi * g.scale()));
    f.setBold(st.fontStyle & 2);
    f.setItalic(st.fontStyle & 4);
    f.setUnderline(st.fontStyle & 8);
    QPalette pal = editor_->palette();
    pal.setColor(QPalette::Base, st.backColor >= 0 ? CellRenderer::fromBgr(book_.color(st.backColor)) : QColor(Qt::white));
    pal.setColor(QPalette::Text, st.textColor >= 0 ? CellRenderer::fromBgr(book_.color(st.textColor)) : QColor(Qt::black));
    editor_->setPalette(pal);
    editor_->begin(typedMode ? typed : editOld_, typedMode, f, st.textStyle == 2);
    editing_ = true;
    const Sheet *sh = book_.sheet(s);
    ensureVisible(sh->mergeRange(c, r));
    placeEditor();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    updateCell(c, r, s);
    return true;
}

// Ends the edit: with commit, a changed text goes to the host (OnEditFinish)
// and, approved, into the cell. Answers true when the edit was committed
// (stored or unchanged), false when cancelled or refused by the host.
bool TCell::endEdit(bool commit) {
    if (!editing_ || committing_)
        return !editing_;
    committing_ = true;
    const int c = editCol_, r = editRow_, s = editSheet_;
    const QString typed = editor_->cellText();
    bool accepted = commit;
    bool stored = false;
    QString text = typed;
    if (commit && typed != editOld_) {
        int approve = 1;
        emit OnEditFinish(text, approve);
        if (approve == 0) {
            accepted = false;
        } else if (cell(c, r, s) && text != rawText(c, r, s)) {
            // A person's entry that reads as a number is stored as one,
            // showing the text as it was left. A text the host leaves as
            // the cell had it changes nothing, not even the cell's kind.
            double number = 0;
            if (entryNumberRule_ && !text.isEmpty() && entryNumberRule_(text, number))
                SetCellNumberText(c, r, s, number, text);
            else
                SetCellString(c, r, s, text);
            stored = true;
        }
    }
    editing_ = false;
    committing_ = false;
    // The focus the editor had (or will have, once its window is active
    // again after a question) goes to the sheet, not to the next widget.
    if (editor_->hasFocus() || (window() && window()->focusWidget() == editor_))
        setFocus(Qt::OtherFocusReason);
    editor_->hide();
    updateCell(c, r, s);
    if (stored)
        emit OnChangeCell(c, r, text);
    return accepted;
}

// Lays the editor over its cell, grown to show the text.
void TCell::placeEditor() {
    if (!editing_ || !editor_ || editSheet_ != curSheet_)
        return;
    const Sheet *sh = book_.sheet(editSheet_);
    if (!sh)
        return;
    const CellViewGeometry g = viewGeometry();
    const QRect rc = g.blockRect(sh->mergeRange(editCol_, editRow_)).adjusted(1, 1, -1, -1);
    const QRect vp = g.viewport();
    const QSize want = editor_->fittingSize(QSize(std::max(rc.width(), 24), std::max(rc.height(), 12)),
                                            std::max(rc.width(), vp.right() - rc.left()));
    editor_->setGeometry(QRect(rc.topLeft(), want));
}

// Opens the list of a drop-down current cell, when the host approves.
void TCell::openDropList() {
    if (!userMayEdit() || curCol_ < 1 || editing_)
        return;
    const Cell *cl = cell(curCol_, curRow_, curSheet_);
    if (!cl || cl->type != Cell::TypeDropList)
        return;
    QString items = cl->items();
    items.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList list = items.split(u'\n', Qt::SkipEmptyParts);
    if (list.isEmpty())
        return;
    int approve = 1;
    emit OnAllowEditCell(curCol_, curRow_, approve);
    if (approve == 0)
        return;
    if (!dropList_) {
        dropList_ = new CellDropList(this);
        connect(dropList_, &CellDropList::picked, this, &TCell::dropPicked);
    }
    dropCell_ = QPoint(curCol_, curRow_);
    dropSheet_ = curSheet_;
    const Sheet *sh = book_.sheet(curSheet_);
    ensureVisible(sh->mergeRange(curCol_, curRow_));
    const QRect rc = viewGeometry().blockRect(sh->mergeRange(curCol_, curRow_));
    dropList_->popup(list, book_.displayText(curSheet_, curCol_, curRow_), QRect(mapToGlobal(rc.topLeft()), rc.size()));
}

void TCell::dropPicked(const QString &text) {
    closeUndoStep();
    const int c = dropCell_.x(), r = dropCell_.y(), s = dropSheet_;
    setFocus(Qt::OtherFocusReason);
    if (!cell(c, r, s))
        return;
    if (text != rawText(c, r, s)) {
        SetCellString(c, r, s, text);
        emit OnChangeCell(c, r, text);
    }
    emit OnDropCellSelected(c, r);
}

// A click turns a writable check box over: "1" <-> "0".
void TCell::toggleCheckBox(int c, int r) {
    const Cell *cl = cell(c, r, curSheet_);
    if (!userMayEdit() || !cl || cl->type != Cell::TypeCheckBox || cl->input == Cell::InputReadOnly)
        return;
    const QString now = book_.displayText(curSheet_, c, r) == QLatin1String("1") ? QStringLiteral("0")
                                                                                  : QStringLiteral("1");
    SetCellString(c, r, curSheet_, now);
    emit OnChangeCell(c, r, now);
}

// The Delete key: asks the host, then clears the contents of every selected cell.
void TCell::deleteSelection() {
    const Sheet *sh = book_.sheet(curSheet_);
    if (!userMayEdit() || !sh || selection_.isEmpty() || curCol_ < 1)
        return;
    QVector<QPoint> held;
    int c, r;
    for (bool more = selection_.first(*sh, c, r); more; more = selection_.next(*sh, c, r))
        if (sh->cell(c, r)->kind != Cell::Empty)
            held.push_back(QPoint(c, r));
    int approve = 1;
    emit OnAllowDelCell(curCol_, curRow_, approve);
    sh = book_.sheet(curSheet_);
    if (approve == 0 || !sh)
        return;
    for (bool more = selection_.first(*sh, c, r); more; more = selection_.next(*sh, c, r))
        if (sh->cell(c, r)->kind != Cell::Empty) {
            recordCell(c, r, curSheet_);
            book_.setCellText(curSheet_, c, r, QString());
        }
    changed();
    for (const QPoint &p : held)
        emit OnChangeCell(p.x(), p.y(), QString());
}
