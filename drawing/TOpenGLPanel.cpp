/*
 * Provides the surface widget that sits inside its TCanvasPanel host and shows and edits a Drawing
 * of shapes. Mouse events act by tool. The select tool picks, moves and resizes shapes, the shape
 * tools preview while dragging and create on release, the text tool types into a line edit over
 * the host, and crop and zoom drag a dotted band. While a drag runs, the shapes that stay are
 * painted once into dragCache_, and every change outside a drag goes through refresh(), which
 * drops that cache. Zoom and crop move the widget inside the host and keep scaledBounds, the
 * drawing's baseBounds and the host's scroll bars in step. Saves switch briefly to zoom 1 and then
 * restore the view. resumeTool holds the drawing tool that the shape menu switched away from, so
 * later clicks on empty space return to it.
 */
#include "TOpenGLPanel.h"

#include "FontTextMetrics.h"
#include "Modal.h"
#include "MessageBoxFlags.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLSemiEllipse.h"
#include "OGLTexture.h"
#include "PainterCanvas.h"
#include "TCanvasPanel.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {

// The cursor of a hit-test number.
Qt::CursorShape cursorShape(int cr) {
    // Any code not listed here falls back to the cross cursor that the drawing tools use.
    switch (cr) {
    case OGLShape::crSizeNESW: return Qt::SizeBDiagCursor;
    case OGLShape::crSizeNS: return Qt::SizeVerCursor;
    case OGLShape::crSizeNWSE: return Qt::SizeFDiagCursor;
    case OGLShape::crSizeWE: return Qt::SizeHorCursor;
    case OGLShape::crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::CrossCursor;
    }
}

// Either axis must differ by at least 2. For example, (0,0) to (1,1) is false and (0,0) to (0,2)
// is true, so a one-pixel jitter doesn't count as a band.
bool twoPixels(QPoint a, QPoint b) { return std::abs(a.x() - b.x()) >= 2 || std::abs(a.y() - b.y()) >= 2; }

} // namespace

TOpenGLPanel::TOpenGLPanel(TCanvasPanel *host) : QWidget(host), host_(host) {
    setObjectName(QStringLiteral("surface"));
    // Move events then arrive with no button pressed, which the select tool needs to change the
    // cursor on hover.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    drawing_.backColor = backColor;
    // Every change the drawing reports repaints the surface. The destructor drops this callback so
    // no update reaches a widget being torn down.
    drawing_.changed = [this] { update(); };
    // This can be replaced. By default the menu runs modally at the global point and blocks until
    // it closes.
    popupMenu = [](QMenu *menu, QPoint global) { menu->exec(global); };
}

TOpenGLPanel::~TOpenGLPanel() { drawing_.changed = nullptr; }

std::function<void(QPoint)> &TOpenGLPanel::cursorMover() {
    // One static callable is shared by every panel, so replacing it changes cursor moves for all
    // of them.
    static std::function<void(QPoint)> mover = [](QPoint p) { QCursor::setPos(p); };
    return mover;
}

void TOpenGLPanel::SetDrawTool(int value) {
    // A text being typed becomes a text shape: another tool ends the typing,
    // and nothing typed is lost with the box; the keys go to the canvas again.
    if (textEdit && textEdit->isVisible()) {
        CommitPendingText();
        host_->setFocus();
    }
    tool = value;
    // A select tool chosen on purpose forgets the remembered tool, so deselecting no longer
    // switches back to drawing.
    if (value == ToolSelect)
        resumeTool = 0;
    // Leaving crop drops the crop rectangle, so its band stops painting.
    if (value != ToolCrop)
        cropRectValid = false;
    update();
}

void TOpenGLPanel::SetBackColor(quint32 color) {
    // The top byte is masked off first, so it can't make an equal colour count as a change.
    color &= 0xFFFFFF;
    // The pictures carry the paper: another colour is a change.
    if (color != backColor)
        drawing_.modified = true;
    backColor = color;
    drawing_.backColor = backColor;
    // refresh rather than update, because the drag cache holds the old background.
    refresh();
}

// The next paint rebuilds the cache from the current shapes. A null image never matches the
// widget's size, which is what forces that rebuild.
void TOpenGLPanel::refresh() {
    dragCache_ = QImage();
    update();
}

void TOpenGLPanel::DeselectAll() {
    drawing_.DeselectAll();
    refresh();
}
void TOpenGLPanel::DeleteSelected() {
    drawing_.DeleteSelected();
    // Deleted shapes can't go on being dragged.
    draggingShape = draggingHandle = false;
    // With nothing left selected, drawing goes back to the tool the shape menu remembered.
    if (tool == ToolSelect)
        resumeDrawingTool();
    refresh();
}
void TOpenGLPanel::CutSelected() {
    drawing_.CutSelected();
    refresh();
}
void TOpenGLPanel::CopySelected() {
    drawing_.CopySelected();
    refresh();
}
void TOpenGLPanel::PasteShapes() {
    drawing_.PasteShapes();
    refresh();
}

void TOpenGLPanel::SelectAll() {
    // Hidden shapes stay unselected.
    for (int i = 0; i < drawing_.shapeCount(); ++i)
        if (Drawing::isVisible(drawing_.shape(i)))
            drawing_.shape(i)->selected = true;
    refresh();
}

void TOpenGLPanel::SelectInRect(QPoint a, QPoint b) {
    drawing_.SelectInRect(a, b);
    refresh();
}

void TOpenGLPanel::GroupSelected() {
    // Drawing refuses the grouping when a selected shape already belongs to a group, and a warning
    // box says so.
    if (!drawing_.GroupSelected())
        Modal::messageBox(this, QStringLiteral("当前已经有图形被组合，不允许同一个图形组合在两个组中！"),
                          QStringLiteral("系统提示"), MB_OK | MB_ICONEXCLAMATION);
    refresh();
}
void TOpenGLPanel::UngroupSelected() {
    drawing_.UngroupSelected();
    refresh();
}
void TOpenGLPanel::BringToTop() {
    drawing_.BringToTop();
    refresh();
}

// ---- Constraints ------------------------------------------------------------

QPoint TOpenGLPanel::ConstrainLine(QPoint a, QPoint p) {
    // Bends the end of a line to 0, 45 or 90 degrees; limit is 30 degrees. For a at (0,0) and p at
    // (10,3), atan(0.3) is about 17 degrees, which gives (10,0). For p at (10,8), atan(0.8) is
    // about 39 degrees, which gives the diagonal (8,8).
    const int dx = p.x() - a.x(), dy = p.y() - a.y();
    // Lines that are already straight are returned as they are; this also keeps the divisions
    // below off zero.
    if (dx == 0 || dy == 0)
        return p;
    const double adx = std::abs(dx), ady = std::abs(dy);
    const double limit = M_PI / 6;
    if (ady > adx && std::atan(adx / ady) <= limit)
        return {a.x(), p.y()};
    if (ady < adx && std::atan(ady / adx) <= limit)
        return {p.x(), a.y()};
    // When the sides are equal, or both tests fail, the line goes on the diagonal using the
    // shorter side.
    const int d = int(std::min(adx, ady));
    return {a.x() + (dx > 0 ? d : -d), a.y() + (dy > 0 ? d : -d)};
}

QPoint TOpenGLPanel::ConstrainSquare(QPoint a, QPoint p) {
    // The shorter side wins. With a at (0,0) and p at (-10,4), d is 4 and the point becomes
    // (-4,4).
    const int d = std::min(std::abs(p.x() - a.x()), std::abs(p.y() - a.y()));
    return {p.x() > a.x() ? a.x() + d : a.x() - d, p.y() > a.y() ? a.y() + d : a.y() - d};
}

// ---- Paint ------------------------------------------------------------------

bool TOpenGLPanel::moves(const OGLShape *s) const {
    // Only a select-tool drag of shapes moves anything.
    if (tool != ToolSelect || !draggingShape)
        return false;
    // A handle drag reshapes only the current shape.
    if (draggingHandle)
        return s == currentShape();
    // The picked shape moves with the selection even when Drawing::isVisible says no.
    return s->selected && (Drawing::isVisible(s) || s == drawing_.pickedShape());
}

void TOpenGLPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    PainterCanvas canvas(painter);
    if (mouseDown && dragged) {
        // A drag paints the shapes that stay once, into an image that every
        // frame shows under the shapes that move.
        const auto moving = [this](const OGLShape *s) { return moves(s); };
        const qreal ratio = devicePixelRatioF();
        // Rebuilt on the first frame of a drag, after any refresh (which empties the image) and
        // after a resize. The size is in device pixels, so the image stays sharp on scaled
        // screens.
        if (dragCache_.size() != size() * ratio) {
            dragCache_ = QImage(size() * ratio, QImage::Format_RGB32);
            dragCache_.setDevicePixelRatio(ratio);
            QPainter cachePainter(&dragCache_);
            PainterCanvas cacheCanvas(cachePainter);
            paintBackground(cacheCanvas);
            // The moving predicate is passed so the cache leaves the moving shapes out.
            drawing_.PaintShapes(cacheCanvas, moving);
        }
        painter.drawImage(0, 0, dragCache_);
        // The moving shapes are drawn over the cache on every frame, in drawing order; selected
        // ones are drawn with their handles.
        for (int i = 0; i < drawing_.shapeCount(); ++i) {
            OGLShape *s = drawing_.shape(i);
            if (!moving(s) || !(Drawing::isVisible(s) || s == drawing_.pickedShape()))
                continue;
            if (s->selected)
                s->DrawSelected(canvas);
            else
                s->Draw(canvas);
        }
    } else {
        dragCache_ = QImage();
        paintBackground(canvas);
        drawing_.PaintShapes(canvas);
    }
    // The dotted band is unfilled and uses the paper's complement, so it shows on any paper. White
    // paper 0xFFFFFF gives black 0.
    auto band = [&](QPoint to) {
        canvas.brush = {false, backColor};
        canvas.pen = {0xFFFFFF - backColor, 1, ShapeCanvas::PenDot, ShapeCanvas::ModeCopy};
        canvas.rectangle(anchorPoint, to);
    };
    const bool bandTool = tool == ToolSelect || tool == ToolCrop || tool == ToolZoom;
    // The band follows a select, crop or zoom drag unless Shift is held or shapes are being
    // dragged. After a crop is released, its rectangle stays shown until the crop is made or the
    // tool changes.
    if (dragged && bandTool && !shiftDown && !draggingShape)
        band(currentPoint);
    else if (tool == ToolCrop && cropRectValid && !shiftDown)
        band(currentPoint);
    // The preview runs from the press to previewPoint at the present zoom. Holding Ctrl hides it,
    // because Ctrl also freezes the drag.
    if (dragged && !draggingShape && !ctrlDown) {
        const double z = drawing_.GetZoomFactor();
        const float w = float(penWidth);
        const int x1 = anchorPoint.x(), y1 = anchorPoint.y(), x2 = previewPoint.x(), y2 = previewPoint.y();
        switch (tool) {
        case ToolLine: PreviewLine(canvas, z, x1, y1, x2, y2, penColor, w); break;
        case ToolRectangle:
            PreviewRectangleOutline(canvas, z, x1, y1, x2, y2, fillStyle, penColor, brushColor, w);
            break;
        case ToolEllipse: PreviewEllipseOutline(canvas, z, x1, y1, x2, y2, fillStyle, penColor, brushColor, w); break;
        case ToolSemiCircle:
            PreviewSemiEllipseOutline(canvas, z, x1, y1, x2, y2, fillStyle, penColor, brushColor, w);
            break;
        default: break;
        }
    }
    // Emitted last, so listeners paint over everything.
    emit OnPaint();
}

void TOpenGLPanel::paintBackground(ShapeCanvas &canvas) {
    canvas.brush = {true, backColor};
    // The background also gets a 2-pixel border in the paper's complement.
    canvas.pen = {0xFFFFFF - backColor, 2, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.rectangle({0, 0}, {width(), height()});
}

// ---- Text box -----------------------------------------------------------------

void TOpenGLPanel::openTextBox(QPoint at, const ShapeFont &f, int boxWidth) {
    // The old box is removed through the event loop, and textEdit names the new box from here on.
    if (textEdit)
        textEdit->deleteLater();
    // The box belongs to the host, not the surface, so it isn't clipped by the surface. setTextBox
    // therefore adds pos() to turn surface points into host points.
    auto *edit = new QLineEdit(host_);
    edit->setObjectName(QStringLiteral("textEdit"));
    edit->setFrame(false);
    // Each typed change passes through OGLTexture::cutText, and a shortened result replaces the
    // text. setText doesn't emit textEdited, so this can't loop.
    connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString cut = OGLTexture::cutText(text);
        if (cut != text)
            edit->setText(cut);
    });
    // The filter sees Return, Enter and Escape before the line edit does.
    edit->installEventFilter(this);
    textEdit = edit;
    setTextBox(at, f, boxWidth);
    edit->show();
    edit->setFocus();
}

void TOpenGLPanel::setTextBox(QPoint at, const ShapeFont &f, int boxWidth) {
    textEdit->setFont(FontTextMetrics::qfont(f));
    textEdit->move(at + pos());
    // The width is given. The height is whatever the edit wants for the font just set.
    textEdit->resize(boxWidth, textEdit->sizeHint().height());
}

void TOpenGLPanel::placeTextBox() {
    if (!textEdit || !textEdit->isVisible())
        return;
    // A text being re-edited follows its own shape's position and font.
    if (editedText) {
        setTextBox(QPoint(editedText->GetX(), editedText->GetY()), editedText->font(),
                   std::max(editedText->GetTextWidth(), 20));
        return;
    }
    // A new text keeps its place in zoom-1 coordinates. A base of (50,20) at zoom 2 puts the box
    // at (100,40).
    const double zoom = drawing_.GetZoomFactor();
    const ShapeFont f = OGLTexture::zoomedFont(font, zoom);
    // The box is three font heights wide but at least 120. A height of -16 gives 48, so the width
    // is 120.
    setTextBox(QPoint(int(textBase_.x() * zoom), int(textBase_.y() * zoom)), f, std::max(3 * std::abs(f.height), 120));
}

void TOpenGLPanel::hideTextBox() {
    if (textEdit)
        textEdit->hide();
    // Cleared so the next commit treats the box as a new text.
    editedText = nullptr;
}

void TOpenGLPanel::CommitPendingText() {
    if (!textEdit || !textEdit->isVisible())
        return;
    const QString text = textEdit->text();
    // An existing text gets the typed string with key code 13. An empty box leaves the text
    // unchanged but still marks the drawing modified.
    if (editedText) {
        if (!text.isEmpty())
            editedText->EditKeyDown(13, text);
        drawing_.modified = true;
    } else if (!text.isEmpty()) {
        // An empty box makes no text shape.
        drawing_.CommitTextAt(text, textBase_, font);
    }
    hideTextBox();
}

bool TOpenGLPanel::TextEditKeyDown(int key) {
    // Return or Enter commits and Escape drops the typing. Both give focus back to the host and
    // answer true, so the edit never sees the key; any other key answers false and reaches the
    // edit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        CommitPendingText();
    else if (key == Qt::Key_Escape)
        hideTextBox();
    else
        return false;
    host_->setFocus();
    update();
    return true;
}

bool TOpenGLPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == textEdit && event->type() == QEvent::KeyPress)
        if (TextEditKeyDown(static_cast<QKeyEvent *>(event)->key()))
            return true;
    return QWidget::eventFilter(watched, event);
}

// ---- Mouse ------------------------------------------------------------------

void TOpenGLPanel::resumeDrawingTool() {
    // 0 means no drawing tool is remembered.
    if (resumeTool != 0)
        tool = resumeTool;
}

void TOpenGLPanel::putPickedBack() { drawing_.PutPickedBack(); }

void TOpenGLPanel::mousePressEvent(QMouseEvent *event) {
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    shiftDown = event->modifiers() & Qt::ShiftModifier;
    ctrlDown = event->modifiers() & Qt::ControlModifier;
    dragCache_ = QImage();
    host_->setFocus();
    if (event->button() == Qt::LeftButton) {
        // After the shape menu switched to select, a press with nothing selected starts drawing
        // again with the remembered tool.
        if (tool == ToolSelect && resumeTool != 0 && !HasSelection())
            tool = resumeTool;
        // Pending text is committed first, so clicking elsewhere keeps what was typed.
        CommitPendingText();
        anchorPoint = previewPoint = currentPoint = QPoint(x, y);
        mouseDown = true;
        dragged = false;
        // Each press starts a new Shift constraint.
        constraining_ = false;
        if (tool == ToolSelect) {
            selectPress(x, y);
        } else {
            draggingShape = draggingHandle = false;
            if (tool == ToolCrop)
                cropRectValid = false;
            // A Ctrl press opens no box. The base point is kept in zoom-1 coordinates so
            // placeTextBox can move the box after a zoom.
            if (tool == ToolText && !ctrlDown) {
                textBase_ = drawing_.toBase(QPoint(x, y));
                const ShapeFont f = OGLTexture::zoomedFont(font, drawing_.GetZoomFactor());
                openTextBox(QPoint(x, y), f, std::max(3 * std::abs(f.height), 120));
            }
        }
        update();
    } else if (event->button() == Qt::RightButton) {
        // A right click hides the box without committing the typing, and puts the picked shape
        // back before the menu is built.
        hideTextBox();
        putPickedBack();
        ShowShapeMenu(x, y);
    }
    // Emitted for every button, after the panel has handled the press.
    emit OnMouseDown(event->button(), x, y);
}

void TOpenGLPanel::mouseMoveEvent(QMouseEvent *event) {
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    shiftDown = event->modifiers() & Qt::ShiftModifier;
    ctrlDown = event->modifiers() & Qt::ControlModifier;
    // Crop and zoom show the drag-move cursor. The select tool may refine the cursor just below
    // when something is selected.
    setCursor(tool == ToolCrop || tool == ToolZoom ? Qt::DragMoveCursor : Qt::CrossCursor);
    if (tool == ToolSelect && HasSelection())
        updateCursor(x, y);
    // Any move off the press point counts as a drag. Crop and zoom also need two pixels when the
    // button is released.
    if (mouseDown && QPoint(x, y) != anchorPoint)
        dragged = true;
    // Holding Ctrl freezes currentPoint and the preview.
    if (dragged && mouseDown && !ctrlDown) {
        currentPoint = QPoint(x, y);
        // The tools numbered from ToolText to ToolSemiCircle snap to visible shapes near the
        // pointer. With several shapes near, the last one in drawing order wins.
        if (tool >= ToolText && tool <= ToolSemiCircle)
            for (int i = 0; i < drawing_.shapeCount(); ++i) {
                OGLShape *s = drawing_.shape(i);
                if (Drawing::isVisible(s) && s->NearHitTest(x, y))
                    currentPoint = s->SnapPoint(x, y);
            }
        // Shift bends lines to 0, 45 or 90 degrees and makes rectangles and ellipses square. Half
        // ellipses are left as drawn.
        if (shiftDown && tool == ToolLine)
            currentPoint = ConstrainLine(anchorPoint, currentPoint);
        else if (shiftDown && (tool == ToolRectangle || tool == ToolEllipse))
            currentPoint = ConstrainSquare(anchorPoint, currentPoint);
        // Under Shift, the band tools leave previewPoint where it was.
        if (!(shiftDown && (tool == ToolSelect || tool == ToolCrop || tool == ToolZoom)))
            previewPoint = currentPoint;
        if (tool == ToolSelect)
            selectDrag(x, y);
        update();
    }
    emit OnMouseMove(x, y);
}

void TOpenGLPanel::mouseReleaseEvent(QMouseEvent *event) {
    const int x = event->position().toPoint().x(), y = event->position().toPoint().y();
    ctrlDown = event->modifiers() & Qt::ControlModifier;
    if (event->button() == Qt::LeftButton && mouseDown) {
        if (dragged) {
            // The crop rectangle is kept only if it spans two pixels on some axis; CropToSelection
            // uses it later.
            if (tool == ToolCrop && !ctrlDown && twoPixels(anchorPoint, currentPoint))
                cropRectValid = true;
            if (tool == ToolZoom && !ctrlDown && twoPixels(anchorPoint, currentPoint))
                ZoomToRect(anchorPoint.x(), anchorPoint.y(), currentPoint.x(), currentPoint.y());
            // The drawing tools create their shape from the press to the snapped and constrained
            // currentPoint. draggingShape is always false here for them, because the press clears
            // it.
            if (!draggingShape) {
                const float w = float(penWidth);
                switch (tool) {
                case ToolLine: drawing_.CreateLine(anchorPoint, currentPoint, penColor, w); break;
                case ToolRectangle:
                    drawing_.CreateRectangle(anchorPoint, currentPoint, fillStyle, penColor, brushColor, w);
                    break;
                case ToolEllipse:
                    drawing_.CreateEllipse(anchorPoint, currentPoint, fillStyle, penColor, brushColor, w);
                    break;
                case ToolSemiCircle:
                    drawing_.CreateSemiEllipse(anchorPoint, currentPoint, fillStyle, penColor, brushColor, w);
                    break;
                default: break;
                }
            }
            dragged = false;
        } else if (tool == ToolSelect) {
            selectClick(x, y);
        }
        mouseDown = false;
        // The drag is over, so the next paint draws everything afresh.
        dragCache_ = QImage();
        update();
    }
    emit OnMouseUp(event->button(), x, y);
}

// ---- Select tool ----------------------------------------------------------

bool TOpenGLPanel::underPointer(OGLShape *s, int x, int y) const {
    // A handle or the body's cursor area counts as under the pointer.
    return s->HandleHitTest(x, y) != OGLShape::crNo || s->BodyCursor(x, y) != OGLShape::crNo;
}

void TOpenGLPanel::setCursorNumber(int cr) { setCursor(cursorShape(cr)); }

// The picked shape is tested first because it is drawn over the others.
void TOpenGLPanel::updateCursor(int x, int y) {
    if (OGLShape *picked = drawing_.pickedShape()) {
        int cr = picked->HandleHitTest(x, y);
        if (cr == OGLShape::crNo)
            cr = picked->BodyCursor(x, y);
        if (cr != OGLShape::crNo) {
            setCursorNumber(cr);
            return;
        }
    }
    // Otherwise each selected visible shape under the pointer sets the cursor, and the last one in
    // order wins. Where none hits, the cursor stays as mouseMoveEvent set it.
    for (int i = 0; i < drawing_.shapeCount(); ++i) {
        OGLShape *s = drawing_.shape(i);
        if (!s->selected || !Drawing::isVisible(s))
            continue;
        int cr = s->HandleHitTest(x, y);
        if (cr == OGLShape::crNo)
            cr = s->BodyCursor(x, y);
        if (cr != OGLShape::crNo)
            setCursorNumber(cr);
    }
}

OGLShape *TOpenGLPanel::currentShape() const {
    const int i = drawing_.currentIndex;
    // currentIndex may be -1 or out of range, and null is answered then.
    return i >= 0 && i < drawing_.shapeCount() ? drawing_.shape(i) : nullptr;
}

OGLShape *TOpenGLPanel::topHit(int x, int y) const {
    // The search runs from the end because later shapes are drawn on top.
    for (int i = drawing_.shapeCount() - 1; i >= 0; --i) {
        OGLShape *s = drawing_.shape(i);
        if (Drawing::isVisible(s) && s->HitTest(x, y))
            return s;
    }
    return nullptr;
}

void TOpenGLPanel::testCurrentForDrag(int x, int y) {
    OGLShape *s = currentShape();
    if (!s)
        return;
    // Texts have no handles, so a hit anywhere on the text moves it. Other shapes resize from a
    // handle and move from the body.
    if (s->kind() == OGLShape::TextKind) {
        draggingShape = s->HitTest(x, y);
        draggingHandle = false;
    } else if (s->HandleHitTest(x, y) != OGLShape::crNo) {
        draggingShape = draggingHandle = true;
    } else if (s->BodyCursor(x, y) != OGLShape::crNo) {
        draggingShape = true;
        draggingHandle = false;
    } else {
        draggingShape = false;
    }
}

void TOpenGLPanel::selectPress(int x, int y) {
    OGLShape *picked = drawing_.pickedShape();
    // A press that finds no picked or selected shape under it clears the selection and returns to
    // the remembered tool. With Ctrl held, the selection stays.
    if (!(picked && underPointer(picked, x, y))) {
        bool found = false;
        for (int i = 0; i < drawing_.shapeCount() && !found; ++i) {
            OGLShape *s = drawing_.shape(i);
            found = Drawing::isVisible(s) && s->selected && underPointer(s, x, y);
        }
        if (!found && !ctrlDown) {
            putPickedBack();
            drawing_.DeselectAll();
            draggingShape = draggingHandle = false;
            if (resumeTool != 0)
                tool = resumeTool;
            return;
        }
    }
    if (!HasSelection())
        return;
    if (HasSingleSelection()) {
        // The one selected shape is what a drag takes.
        for (int i = 0; i < drawing_.shapeCount(); ++i) {
            if (drawing_.shape(i)->selected && Drawing::isVisible(drawing_.shape(i)))
                drawing_.currentIndex = i;
        }
        testCurrentForDrag(x, y);
        return;
    }
    // Several selected: the topmost shape under the pointer.
    for (int i = drawing_.shapeCount() - 1; i >= 0; --i) {
        OGLShape *s = drawing_.shape(i);
        if ((Drawing::isVisible(s) || s == picked) && underPointer(s, x, y)) {
            drawing_.currentIndex = i;
            testCurrentForDrag(x, y);
            return;
        }
    }
}

void TOpenGLPanel::selectDrag(int x, int y) {
    OGLShape *current = currentShape();
    // A handle drag snaps to other visible shapes near the pointer. It then reshapes by the step
    // since the last event, and the anchor advances so each step is applied once.
    if (draggingShape && draggingHandle && current) {
        drawing_.modified = true;
        for (int i = 0; i < drawing_.shapeCount(); ++i) {
            OGLShape *s = drawing_.shape(i);
            if (s != current && Drawing::isVisible(s) && s->NearHitTest(x, y))
                currentPoint = s->SnapPoint(x, y);
        }
        current->DragHandle(anchorPoint.x(), anchorPoint.y(), currentPoint.x(), currentPoint.y());
        anchorPoint = currentPoint;
        repaint();
    } else if (draggingShape && !shiftDown) {
        // A free move ends any Shift constraint, so the next Shift starts from the present anchor.
        constraining_ = false;
        snapped = false;
        // FindSnapPoint fills snapFrom and snapTo; the drag shifts by their difference. A jump of
        // 10 pixels or more also moves the system cursor, so the pointer stays on the shapes.
        if (drawing_.FindSnapPoint(snapFrom, snapTo)) {
            snapped = true;
            currentPoint += snapTo - snapFrom;
            if (std::abs(currentPoint.x() - anchorPoint.x()) >= 10 || std::abs(currentPoint.y() - anchorPoint.y()) >= 10)
                cursorMover()(mapToGlobal(currentPoint));
        }
        // After a snap, moves under 4 pixels on both axes leave the shapes where they snapped. The
        // anchor still advances, so these small steps aren't added up later.
        const bool stick = snapped && std::abs(currentPoint.x() - anchorPoint.x()) < 4 &&
                           std::abs(currentPoint.y() - anchorPoint.y()) < 4;
        if (!stick)
            for (int i = 0; i < drawing_.shapeCount(); ++i)
                if (drawing_.shape(i)->selected)
                    drawing_.shape(i)->MoveBy(anchorPoint.x(), anchorPoint.y(), currentPoint.x(), currentPoint.y());
        anchorPoint = currentPoint;
        drawing_.modified = true;
    } else if (draggingShape) {
        drawing_.modified = true;
        if (!constraining_) {
            // Shift bends the offset from where it was pressed, or from the
            // press of the drag; a zero move makes the shapes' present place
            // their drag origin.
            constraining_ = true;
            constrainFrom_ = anchorPoint;
            for (int i = 0; i < drawing_.shapeCount(); ++i)
                if (drawing_.shape(i)->selected)
                    drawing_.shape(i)->MoveBy(x, y, x, y);
        }
        // Each event places the selected shapes from the Shift point, not from the last step, so
        // the bend can change direction freely.
        for (int i = 0; i < drawing_.shapeCount(); ++i)
            if (drawing_.shape(i)->selected)
                drawing_.shape(i)->MoveConstrained(constrainFrom_.x(), constrainFrom_.y(), x, y);
        // Where the shapes stand: a free drag after Shift is let go goes on
        // from there.
        anchorPoint = ConstrainLine(constrainFrom_, QPoint(x, y));
    } else if (twoPixels(anchorPoint, currentPoint)) {
        // The shapes change their look as the band takes them.
        if (drawing_.SelectInRect(anchorPoint, currentPoint))
            dragCache_ = QImage();
    }
}

void TOpenGLPanel::selectClick(int x, int y) {
    OGLShape *current = currentShape();
    OGLShape *picked = drawing_.pickedShape();
    // A text the press took is edited in place where nothing visible above
    // it is hit (the picked shape is drawn over everything).
    if (!ctrlDown && draggingShape && !draggingHandle && current && current->kind() == OGLShape::TextKind &&
        current->selected && current->HitTest(x, y)) {
        // Only shapes drawn after the text can cover it. When the text is the picked shape,
        // nothing counts as covering it.
        bool covered = false;
        for (int i = drawing_.currentIndex + 1; i < drawing_.shapeCount() && !covered && current != picked; ++i) {
            OGLShape *s = drawing_.shape(i);
            covered = Drawing::isVisible(s) && s->HitTest(x, y);
        }
        if (!covered) {
            auto *text = static_cast<OGLTexture *>(current);
            // The box opens on the text's own place and font, filled with its string. editedText
            // makes the commit change this shape instead of creating a new one.
            openTextBox(QPoint(text->GetX(), text->GetY()), text->font(), std::max(text->GetTextWidth(), 20));
            textEdit->setText(text->GetText());
            editedText = text;
            drawing_.modified = true;
        }
    }
    // A Ctrl click toggles the topmost shape under the pointer, after putting the picked shape
    // back.
    if (ctrlDown) {
        putPickedBack();
        if (OGLShape *hit = topHit(x, y))
            hit->selected = !hit->selected;
        return;
    }
    // With nothing selected, a hit on a grouped shape selects every visible member with its
    // groupId but leaves currentIndex alone. A click on empty space returns to drawing.
    if (!HasSelection()) {
        OGLShape *hit = topHit(x, y);
        if (!hit) {
            resumeDrawingTool();
        } else if (hit->grouped) {
            for (int i = 0; i < drawing_.shapeCount(); ++i) {
                OGLShape *s = drawing_.shape(i);
                if (Drawing::isVisible(s) && s->grouped && s->groupId == hit->groupId)
                    s->selected = true;
            }
        } else {
            hit->selected = true;
            drawing_.currentIndex = drawing_.indexOf(hit);
        }
        return;
    }
    // A click on the picked shape keeps it.
    if (picked && underPointer(picked, x, y))
        return;
    // Otherwise the click starts a new single selection, or clears it on empty space.
    OGLShape *hit = topHit(x, y);
    putPickedBack();
    drawing_.DeselectAll();
    if (hit) {
        hit->selected = true;
        drawing_.currentIndex = drawing_.indexOf(hit);
    } else {
        draggingShape = draggingHandle = false;
        resumeDrawingTool();
    }
}

// ---- Shape menu -------------------------------------------------------------

QMenu *TOpenGLPanel::BuildShapeMenu(int x, int y) {
    // The menu belongs to the surface, and ShowShapeMenu schedules its deletion.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("shapeMenu"));
    bool groupedSelected = false;
    int selectedCount = 0;
    for (int i = 0; i < drawing_.shapeCount(); ++i) {
        OGLShape *s = drawing_.shape(i);
        if (s->selected && Drawing::isVisible(s)) {
            ++selectedCount;
            groupedSelected = groupedSelected || s->grouped;
        }
    }
    // Ungrouping is offered when any selected shape is grouped; grouping needs two or more
    // selected and none grouped.
    if (groupedSelected)
        connect(menu->addAction(QStringLiteral("取消组合")), &QAction::triggered, this, [this] { UngroupSelected(); });
    else if (selectedCount >= 2)
        connect(menu->addAction(QStringLiteral("组合")), &QAction::triggered, this, [this] { GroupSelected(); });
    if (drawing_.HitAnyShape(x, y)) {
        const int cur = drawing_.currentIndex;
        // Bringing to top is offered only when the current shape is selected and under the
        // pointer.
        if (cur >= 0 && cur < drawing_.shapeCount() && drawing_.shape(cur)->selected && drawing_.shape(cur)->HitTest(x, y))
            connect(menu->addAction(QStringLiteral("将当前图形置于顶层")), &QAction::triggered, this,
                    [this] { BringToTop(); });
        const Drawing::ShapeCounts counts = drawing_.MarkShapesAt(x, y);
        // A drawing tool gives way to select, and resumeTool keeps it so a later empty click draws
        // again.
        if (tool != ToolSelect) {
            resumeTool = tool;
            tool = ToolSelect;
        }
        QMenu *list = menu->addMenu(QStringLiteral("通过当前点的图形有:"));
        // Each kind gets entries 1..count that call its Pick method with n. With two lines, "线段 1"
        // and "线段 2" pick the first and second line there.
        auto add = [&](const QString &caption, int count, bool (Drawing::*pick)(int)) {
            for (int n = 1; n <= count; ++n)
                connect(list->addAction(QStringLiteral("%1 %2").arg(caption).arg(n)), &QAction::triggered, this,
                        [this, pick, n] {
                            (drawing_.*pick)(n);
                            refresh();
                        });
        };
        add(QStringLiteral("文字"), counts.texts, &Drawing::PickText);
        add(QStringLiteral("线段"), counts.lines, &Drawing::PickLine);
        add(QStringLiteral("矩形"), counts.rectangles, &Drawing::PickRectangle);
        add(QStringLiteral("椭圆"), counts.ellipses, &Drawing::PickEllipse);
        add(QStringLiteral("半圆"), counts.semiEllipses, &Drawing::PickSemiEllipse);
    }
    return menu;
}

void TOpenGLPanel::ShowShapeMenu(int x, int y) {
    QMenu *menu = BuildShapeMenu(x, y);
    // Records whether a menu ran, so the context-menu event Qt sends for the same right click is
    // accepted only then.
    shapeMenuShown_ = !menu->isEmpty();
    if (shapeMenuShown_)
        popupMenu(menu, mapToGlobal(QPoint(x, y)));
    // exec has returned by now, and the menu is freed through the event loop.
    menu->deleteLater();
    update();
}

void TOpenGLPanel::contextMenuEvent(QContextMenuEvent *event) {
    if (shapeMenuShown_)
        event->accept();
    else
        event->ignore();
    // Reset so each flag answers one event.
    shapeMenuShown_ = false;
}

// ---- View ---------------------------------------------------------------------

void TOpenGLPanel::setSurfaceGeometry(const Drawing::Bounds &b) {
    // The doubles are truncated, and width and height are kept at one pixel or more.
    setGeometry(int(b.left), int(b.top), std::max(1, int(b.width)), std::max(1, int(b.height)));
}

void TOpenGLPanel::ApplyBaseBounds() {
    scaledBounds = drawing_.baseBounds;
    setSurfaceGeometry(scaledBounds);
}

void TOpenGLPanel::fitToHost() {
    // Per axis, a surface inside the host turns the bar off; otherwise the bar covers lo..hi with
    // its value at the middle. One edge out and the other in shifts the surface by the smaller
    // distance. For host 500, pos 100 and size 600, the shift is -100 to pos 0, and the bar covers
    // 0..600 at 300.
    auto axis = [this](QScrollBar *bar, double &pos, int size, int hostSize) {
        auto rule = [&] {
            const int lo = int(pos), hi = int(pos) + size;
            if (lo >= 0 && hi <= hostSize)
                host_->SetBar(bar, false);
            else
                host_->SetBar(bar, true, lo, hi, int(lo + size * 0.5));
        };
        rule();
        const int lo = int(pos), hi = lo + size;
        if ((lo >= 0 && hi > hostSize) || (lo < 0 && hi <= hostSize)) {
            const int gap = hostSize - hi;
            pos += std::abs(gap) < std::abs(lo) ? gap : -lo;
            rule();
        }
    };
    axis(host_->hScrollBar, scaledBounds.left, width(), host_->width());
    axis(host_->vScrollBar, scaledBounds.top, height(), host_->height());
    // The widget moves only after both axes are settled.
    move(int(scaledBounds.left), int(scaledBounds.top));
}

void TOpenGLPanel::ZoomTo(double factor) {
    const double zoom = drawing_.GetZoomFactor();
    // Past zoom 10, only zooming out is allowed. Zero, negative, NaN and infinite factors are
    // refused.
    if ((zoom > 10 && factor >= zoom) || !(factor > 0) || !std::isfinite(factor))
        return;
    // Exactly 1 returns to the base geometry with both bars off.
    if (factor == 1.0) {
        drawing_.SetZoomFactor(1.0);
        ApplyBaseBounds();
        host_->SetBar(host_->hScrollBar, false);
        host_->SetBar(host_->vScrollBar, false);
        placeTextBox();
        refresh();
        return;
    }
    const QRect old = geometry();
    scaledBounds.width = drawing_.baseBounds.width * factor;
    scaledBounds.height = drawing_.baseBounds.height * factor;
    drawing_.SetZoomFactor(factor);
    // The centre stays put. An old x of 100 with width 200 growing to 400 gives a left of 0,
    // keeping the centre at 200.
    scaledBounds.left = old.x() - (scaledBounds.width - old.width()) * 0.5;
    scaledBounds.top = old.y() - (scaledBounds.height - old.height()) * 0.5;
    setSurfaceGeometry(scaledBounds);
    fitToHost();
    placeTextBox();
    refresh();
}

void TOpenGLPanel::ZoomToRect(int x1, int y1, int x2, int y2) {
    const int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    // The rectangle must lie within the surface, and anything under two pixels on a side is
    // refused.
    if (left < 0 || top < 0 || right > width() || bottom > height())
        return;
    const int w = right - left, h = bottom - top;
    if (w < 2 || h < 2)
        return;
    // s is the scale that fits the rectangle into the host along its tighter axis.
    const double s = std::min(double(host_->width()) / w, double(host_->height()) / h);
    const double zoom = drawing_.GetZoomFactor();
    // The centre is taken in zoom-1 coordinates before the zoom changes.
    const int cx0 = int((left + right) / 2.0 / zoom), cy0 = int((top + bottom) / 2.0 / zoom);
    // Capped at 10.8. If ZoomTo refuses, the centring below still runs at the old zoom.
    ZoomTo(std::min(zoom * s, 10.8));
    const double now = drawing_.GetZoomFactor();
    // The rectangle's centre goes to the host's centre. With host 800, zoom 2 and cx0 150, left
    // becomes 400 - 300 = 100.
    scaledBounds.left = host_->width() / 2 - int(now * cx0);
    scaledBounds.top = host_->height() / 2 - int(now * cy0);
    move(int(scaledBounds.left), int(scaledBounds.top));
    fitToHost();
    placeTextBox();
    refresh();
}

bool TOpenGLPanel::CropToRect(int x1, int y1, int x2, int y2) {
    const int left = std::min(x1, x2), right = std::max(x1, x2), top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (left < 0 || top < 0 || right > width() || bottom > height())
        return false;
    const double zoom = drawing_.GetZoomFactor();
    // At zoom 1 one pixel is enough; otherwise the cut needs max(2, ceil(zoom)) pixels. Zoom 2.5
    // needs 3.
    const int minimum = zoom == 1.0 ? 1 : 2;
    // The zoom-1 size must keep at least one pixel too.
    if (right - left < std::max(minimum, int(std::ceil(zoom))) || bottom - top < std::max(minimum, int(std::ceil(zoom))))
        return false;
    const QPoint oldOrigin = pos();
    // The surface shrinks to the rectangle in host coordinates.
    setGeometry(x() + left, y() + top, right - left, bottom - top);
    const QPoint newOrigin = pos();
    scaledBounds = {double(x()), double(y()), double(width()), double(height())};
    Drawing::Bounds base;
    // The base size is the cut size over the zoom, centred on the cut. Left 40 and width 300 at
    // zoom 2 give base width 150 and left 115.
    base.width = scaledBounds.width / zoom;
    base.height = scaledBounds.height / zoom;
    base.left = (scaledBounds.width - base.width) * 0.5 + scaledBounds.left;
    base.top = (scaledBounds.height - base.height) * 0.5 + scaledBounds.top;
    drawing_.SetBaseBounds(base);
    // Every shape the drawing holds, cut ones too: a paste brings them back.
    drawing_.TranslateBy(oldOrigin.x(), oldOrigin.y(), newOrigin.x(), newOrigin.y());
    host_->SetBar(host_->hScrollBar, false);
    host_->SetBar(host_->vScrollBar, false);
    return true;
}

void TOpenGLPanel::CropToSelection() {
    // The crop uses the band kept by the last crop drag.
    const bool cut = CropToRect(anchorPoint.x(), anchorPoint.y(), currentPoint.x(), currentPoint.y());
    // The drawing file keeps the crop mark too.
    if (cut || !drawing_.cropped)
        drawing_.modified = true;
    cropRectValid = false;
    drawing_.cropped = true;
    refresh();
}

// ---- Files ------------------------------------------------------------------------

template <class Save>
bool TOpenGLPanel::atZoomOne(Save save) {
    const double zoom = drawing_.GetZoomFactor();
    const QRect geometryBefore = geometry();
    const Drawing::Bounds scaledBefore = scaledBounds;
    // The bars' enabled state is read before the save. Their range and value are read again when
    // they are restored.
    const bool hEnabled = host_->hScrollBar->isEnabled(), vEnabled = host_->vScrollBar->isEnabled();
    if (zoom != 1.0)
        drawing_.SetZoomFactor(1.0);
    // The view is restored whether the save succeeds or fails, and its answer is returned.
    const bool ok = save();
    if (zoom != 1.0)
        drawing_.SetZoomFactor(zoom);
    // Geometry and scaledBounds are put back whatever the zoom change did to them.
    setGeometry(geometryBefore);
    scaledBounds = scaledBefore;
    host_->SetBar(host_->hScrollBar, hEnabled, host_->hScrollBar->minimum(), host_->hScrollBar->maximum(),
                  host_->hScrollBar->value());
    host_->SetBar(host_->vScrollBar, vEnabled, host_->vScrollBar->minimum(), host_->vScrollBar->maximum(),
                  host_->vScrollBar->value());
    update();
    return ok;
}

bool TOpenGLPanel::SaveToFile(const QString &name, QString *error) {
    // Any failure text comes back through error.
    return atZoomOne([&] { return drawing_.SaveToFile(name, error); });
}

bool TOpenGLPanel::SaveToMetafile(const QString &name, QString *error) {
    return atZoomOne([&] { return drawing_.SaveToMetafile(name, error); });
}

bool TOpenGLPanel::SaveToBitmap(const QString &name, QString *error) {
    return atZoomOne([&] { return drawing_.SaveToBitmap(name, error); });
}

bool TOpenGLPanel::LoadFromFile(const QString &name, QString *error) {
    // On a failed load the panel keeps its present state.
    if (!drawing_.LoadFromFile(name, error))
        return false;
    if (textEdit)
        textEdit->hide();
    editedText = nullptr;
    // Text typing, drags and a pending crop band all end with the old drawing.
    mouseDown = dragged = draggingShape = draggingHandle = cropRectValid = false;
    // The paper is taken from the file directly. Unlike SetBackColor, this doesn't mark the
    // drawing modified.
    backColor = drawing_.backColor;
    refresh();
    return true;
}
