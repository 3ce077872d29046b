/*
 * Implements the drawing document. Shapes are owned through unique_ptr in a vector held in paint
 * order, and a pinned block at its end stays above newly inserted shapes. Deleting or cutting only
 * sets hidden, so the raw pointers in the clipboard and the last-of-kind fields stay valid until
 * takeShapes replaces the whole list. Surface points are divided by the zoom into zoom-1
 * coordinates, and new shapes are built there and then zoomed for display. currentIndex,
 * pickedShown and the per-shape marked flag connect MarkShapesAt, pick, PaintShapes and
 * PutPickedBack. notify calls the changed handler when one is set.
 */
#include "Drawing.h"

#include "DrawingFile.h"
#include "FontTextMetrics.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLSemiEllipse.h"
#include "OGLTexture.h"
#include "ReplaceFile.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <utility>

void Drawing::notify() {
    if (changed)
        changed();
}

int Drawing::indexOf(const OGLShape *shape) const {
    // A linear scan by address; -1 for a shape this drawing does not hold.
    for (size_t i = 0; i < shapes_.size(); ++i) {
        if (shapes_[i].get() == shape)
            return int(i);
    }
    return -1;
}

TextMetrics &Drawing::textMetrics() {
    // Created lazily on first use unless setTextMetrics installed a measurer first.
    if (!metrics_)
        metrics_ = std::make_shared<FontTextMetrics>();
    return *metrics_;
}

void Drawing::setTextMetrics(std::shared_ptr<TextMetrics> metrics) {
    metrics_ = std::move(metrics);
}

// ---- Creating -------------------------------------------------------------

OGLShape *Drawing::InsertShape(std::unique_ptr<OGLShape> shape) {
    // pinnedCount is a public field, so it is clamped before use; with 5 shapes and 2 pinned the
    // new shape goes to index 3 and the pinned ones move to 4 and 5.
    pinnedCount = std::clamp(pinnedCount, 0, shapeCount());
    const int at = shapeCount() - pinnedCount;
    shapes_.insert(shapes_.begin() + at, std::move(shape));
    // shapeCount() already includes the new shape, so this range covers the old indices at or
    // above the insertion point, and those all moved up by one.
    if (currentIndex >= at && currentIndex < shapeCount() - 1)
        ++currentIndex;
    return shapes_[size_t(at)].get();
}

QPoint Drawing::toBase(QPoint p) const {
    // Zoom 1 needs no conversion, and a non-positive zoom would divide by zero or flip signs.
    if (zoomFactor == 1.0 || zoomFactor <= 0)
        return p;
    // The clamp keeps a huge quotient from a tiny zoom within int range; the cast truncates toward
    // zero, so zoom 2 maps (7,-7) to (3,-3).
    auto toInt = [](double v) { return int(std::clamp(v, -536870912.0, 536870912.0)); };
    return QPoint(toInt(p.x() / zoomFactor), toInt(p.y() / zoomFactor));
}

void Drawing::remember(OGLShape *shape) {
    switch (shape->kind()) {
    case OGLShape::LineKind: lastLine = static_cast<OGLLine *>(shape); break;
    case OGLShape::RectangleKind: lastRectangle = static_cast<OGLRectangle *>(shape); break;
    case OGLShape::EllipseKind: lastEllipse = static_cast<OGLEllipse *>(shape); break;
    case OGLShape::SemiEllipseKind: lastSemiEllipse = static_cast<OGLSemiEllipse *>(shape); break;
    case OGLShape::TextKind: lastText = static_cast<OGLTexture *>(shape); break;
    }
}

OGLShape *Drawing::addCreated(std::unique_ptr<OGLShape> shape) {
    // The shape was built in zoom-1 coordinates and is scaled here to match the other shapes on
    // screen.
    if (zoomFactor != 1.0)
        shape->ZoomShape(zoomFactor);
    remember(shape.get());
    modified = true;
    return InsertShape(std::move(shape));
}

template <class Shape, class... Args>
Shape *Drawing::create(QPoint a, QPoint b, Args... args) {
    // Both corners go to zoom-1 coordinates before the shape's constructor sees them.
    a = toBase(a);
    b = toBase(b);
    return static_cast<Shape *>(addCreated(std::make_unique<Shape>(this, a.x(), a.y(), b.x(), b.y(), args...)));
}

OGLLine *Drawing::CreateLine(QPoint a, QPoint b, quint32 penColor, float width) {
    return create<OGLLine>(a, b, penColor, width);
}

OGLRectangle *Drawing::CreateRectangle(QPoint a, QPoint b, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                                       float width) {
    return create<OGLRectangle>(a, b, fillStyle, penColor, fillColor, width);
}

OGLEllipse *Drawing::CreateEllipse(QPoint a, QPoint b, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                                   float width) {
    return create<OGLEllipse>(a, b, fillStyle, penColor, fillColor, width);
}

OGLSemiEllipse *Drawing::CreateSemiEllipse(QPoint a, QPoint b, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                                           float width) {
    return create<OGLSemiEllipse>(a, b, fillStyle, penColor, fillColor, width);
}

OGLTexture *Drawing::CommitTextAt(const QString &text, QPoint pos, const ShapeFont &font) {
    // Nothing is inserted or marked modified for an empty text.
    if (text.isEmpty())
        return nullptr;
    return static_cast<OGLTexture *>(addCreated(std::make_unique<OGLTexture>(
        this, text, pos.x(), pos.y(), font.charset, font.color, font.height, font.name, font.size, font.style)));
}

// ---- Selection ------------------------------------------------------------

bool Drawing::HasSelection() const {
    // Hidden shapes can keep selected set, so they are excluded here and in HasSingleSelection.
    return std::any_of(shapes_.begin(), shapes_.end(), [](const auto &s) { return s->selected && !s->hidden; });
}

bool Drawing::HasSingleSelection() const {
    return std::count_if(shapes_.begin(), shapes_.end(), [](const auto &s) { return s->selected && !s->hidden; }) == 1;
}

bool Drawing::HitAnyShape(int x, int y) {
    return std::any_of(shapes_.begin(), shapes_.end(), [&](const auto &s) { return !s->hidden && s->HitTest(x, y); });
}

void Drawing::DeselectAll() {
    // Clears hidden shapes too, which keeps a deleted shape from counting again if it were ever
    // shown.
    for (auto &s : shapes_)
        s->selected = false;
}

OGLShape *Drawing::pickedShape() const {
    // A stale currentIndex after the list shrank, or no picking in progress, yields null.
    if (!pickedShown || currentIndex < 0 || currentIndex >= shapeCount())
        return nullptr;
    return shapes_[size_t(currentIndex)].get();
}

void Drawing::PutPickedBack() {
    // The shape keeps its selected flag; only the picking ends.
    if (OGLShape *picked = pickedShape())
        picked->marked = false;
    pickedShown = false;
}

void Drawing::DeleteSelected() {
    bool deleted = false;
    // A picked shape takes precedence, so only it is deleted even when other shapes are selected.
    if (OGLShape *picked = pickedShape()) {
        picked->marked = false;
        picked->hidden = true;
        deleted = true;
    } else {
        for (auto &s : shapes_) {
            if (s->selected && !s->hidden) {
                s->hidden = true;
                deleted = true;
            }
        }
    }
    pickedShown = false;
    DeselectAll();
    if (deleted)
        modified = true;
}

void Drawing::CutSelected() {
    // The clipboard holds pointers to the cut shapes themselves; they stay owned by shapes_ while
    // hidden, so a later paste can still copy them.
    clipboard_.clear();
    for (auto &s : shapes_) {
        if (s->selected && !s->hidden) {
            s->copied = true;
            s->hidden = true;
            clipboard_.push_back(s.get());
        }
    }
    if (!clipboard_.empty()) {
        modified = true;
        // A picked shape that was just hidden must stop being drawn last.
        if (const OGLShape *picked = pickedShape(); picked && picked->hidden)
            PutPickedBack();
    }
    notify();
}

void Drawing::CopySelected() {
    // An empty selection leaves the clipboard empty.
    clipboard_.clear();
    for (auto &s : shapes_) {
        if (s->selected && !s->hidden) {
            s->copied = true;
            clipboard_.push_back(s.get());
        }
    }
    notify();
}

std::unique_ptr<OGLShape> Drawing::pasteCopy(OGLShape *source) {
    // The offset is added in surface coordinates before toBase divides by the zoom: at zoom 2 a
    // point (10,10) becomes (15,15) and then (7,7).
    const QPoint d(pasteOffset, pasteOffset);
    switch (source->kind()) {
    case OGLShape::LineKind: {
        auto *s = static_cast<OGLLine *>(source);
        const QPoint a = toBase(s->GetStartPoint() + d), b = toBase(s->GetEndPoint() + d);
        return std::make_unique<OGLLine>(this, a.x(), a.y(), b.x(), b.y(), s->GetPenColor(), s->GetWidth());
    }
    case OGLShape::RectangleKind: {
        auto *s = static_cast<OGLRectangle *>(source);
        const QPoint a = toBase(s->GetTopLeft() + d), b = toBase(s->GetBottomRight() + d);
        return std::make_unique<OGLRectangle>(this, a.x(), a.y(), b.x(), b.y(), s->GetFillStyle(), s->GetPenColor(),
                                              s->GetFillColor(), s->GetWidth());
    }
    case OGLShape::EllipseKind: {
        auto *s = static_cast<OGLEllipse *>(source);
        const QPoint a = toBase(s->GetTopLeft() + d), b = toBase(s->GetBottomRight() + d);
        return std::make_unique<OGLEllipse>(this, a.x(), a.y(), b.x(), b.y(), s->GetFillStyle(), s->GetPenColor(),
                                            s->GetFillColor(), s->GetWidth());
    }
    case OGLShape::SemiEllipseKind: {
        auto *s = static_cast<OGLSemiEllipse *>(source);
        const QPoint a = toBase(s->GetStartPoint() + d), b = toBase(s->GetEndPoint() + d);
        return std::make_unique<OGLSemiEllipse>(this, a.x(), a.y(), b.x(), b.y(), s->GetFillStyle(), s->GetPenColor(),
                                                s->GetFillColor(), s->GetWidth());
    }
    case OGLShape::TextKind: {
        auto *s = static_cast<OGLTexture *>(source);
        const QPoint p = toBase(QPoint(s->GetX(), s->GetY()) + d);
        // The copy takes the zoom-1 font height and size because addCreated zooms it again.
        return std::make_unique<OGLTexture>(this, s->GetText(), p.x(), p.y(), s->GetCharset(), s->GetFontColor(),
                                            s->baseFontHeight, s->GetFontName(), s->baseFontSize, s->GetFontStyle());
    }
    }
    return nullptr;
}

void Drawing::PasteShapes() {
    // Pasting replaces the selection with the copies.
    for (auto &s : shapes_) {
        if (s->selected && !s->hidden)
            s->selected = false;
    }
    // Picking ends only when something will be pasted.
    if (pickedShown && !clipboard_.empty())
        PutPickedBack();
    std::vector<OGLShape *> copies;
    for (OGLShape *source : clipboard_) {
        std::unique_ptr<OGLShape> copy = pasteCopy(source);
        copy->selected = true;
        // Through addCreated each copy is zoomed, remembered as the last of its kind, marks the
        // drawing modified and lands below the pinned shapes.
        copies.push_back(addCreated(std::move(copy)));
    }
    if (!copies.empty())
        currentIndex = indexOf(copies.back());
    // The clipboard now refers to the copies, so the next paste copies those and lands a further
    // pasteOffset away.
    clipboard_ = std::move(copies);
    notify();
}

namespace {

// Key points of a shape for snapping a moved selection.
std::vector<QPoint> keyPoints(OGLShape *shape) {
    // Corners are normalised first, and the points go clockwise from the top-left: four corners
    // and four edge middles.
    auto box = [](QPoint a, QPoint b) {
        const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
        const int t = std::min(a.y(), b.y()), bo = std::max(a.y(), b.y());
        const int mx = (l + r) / 2, my = (t + bo) / 2;
        return std::vector<QPoint>{{l, t}, {mx, t}, {r, t}, {r, my}, {r, bo}, {mx, bo}, {l, bo}, {l, my}};
    };
    switch (shape->kind()) {
    case OGLShape::LineKind: {
        auto *s = static_cast<OGLLine *>(shape);
        return {s->GetStartPoint(), s->GetEndPoint()};
    }
    case OGLShape::RectangleKind: {
        auto *s = static_cast<OGLRectangle *>(shape);
        return box(s->GetTopLeft(), s->GetBottomRight());
    }
    case OGLShape::EllipseKind: {
        auto *s = static_cast<OGLEllipse *>(shape);
        return box(s->GetTopLeft(), s->GetBottomRight());
    }
    case OGLShape::SemiEllipseKind: {
        auto *s = static_cast<OGLSemiEllipse *>(shape);
        return {s->GetStartPoint(), s->GetEndPoint()};
    }
    // Text shapes have no key points, so a selection of text alone never snaps.
    case OGLShape::TextKind: break;
    }
    return {};
}

} // namespace

// Search order is selected shapes in list order, then each of their key points, then targets in
// list order; the first target whose NearHitTest accepts the point wins.
bool Drawing::FindSnapPoint(QPoint &snapFrom, QPoint &snapTo) {
    for (auto &moved : shapes_) {
        if (!moved->selected || moved->hidden)
            continue;
        for (const QPoint &p : keyPoints(moved.get())) {
            for (auto &target : shapes_) {
                // Selected shapes are not targets, so a selection cannot snap to itself.
                if (target->selected || target->hidden || !target->NearHitTest(p.x(), p.y()))
                    continue;
                snapFrom = p;
                snapTo = target->SnapPoint(p.x(), p.y());
                return true;
            }
        }
    }
    return false;
}

bool Drawing::SelectInRect(QPoint corner1, QPoint corner2) {
    const int left = std::min(corner1.x(), corner2.x()), right = std::max(corner1.x(), corner2.x());
    const int top = std::min(corner1.y(), corner2.y()), bottom = std::max(corner1.y(), corner2.y());
    // A snapshot of the selection is taken so the result can report whether anything changed.
    std::vector<bool> before(shapes_.size());
    for (size_t i = 0; i < shapes_.size(); ++i)
        before[i] = shapes_[i]->selected;
    // Read before PutPickedBack clears it, so ending a pick alone counts as a change.
    const bool picked = pickedShown;
    DeselectAll();
    PutPickedBack();
    for (auto &s : shapes_) {
        if (s->hidden || !s->IntersectsRect(left, top, right, bottom))
            continue;
        s->selected = true;
        // The whole group is selected, including members outside the rectangle; hidden members
        // stay unselected.
        if (s->grouped) {
            for (auto &member : shapes_) {
                if (member->grouped && !member->hidden && member->groupId == s->groupId)
                    member->selected = true;
            }
        }
    }
    int count = 0, last = -1;
    for (int i = 0; i < shapeCount(); ++i) {
        if (shapes_[size_t(i)]->selected && !shapes_[size_t(i)]->hidden) {
            ++count;
            last = i;
        }
    }
    // A selection of exactly one shape makes it current; otherwise currentIndex keeps its old
    // value.
    if (count == 1)
        currentIndex = last;
    notify();
    for (size_t i = 0; i < shapes_.size(); ++i) {
        if (before[i] != shapes_[i]->selected)
            return true;
    }
    return picked;
}

// ---- Groups and order -----------------------------------------------------

bool Drawing::GroupSelected() {
    // This check runs before any change, so a refusal leaves every shape as it was.
    for (auto &s : shapes_) {
        if (s->selected && !s->hidden && s->grouped)
            return false;
    }
    for (auto &s : shapes_) {
        if (s->selected && !s->hidden) {
            s->grouped = true;
            s->groupId = groupCounter;
            // The drawing file keeps the grouping.
            modified = true;
        }
    }
    // The counter advances even when nothing was selected, and the call still returns true.
    ++groupCounter;
    notify();
    return true;
}

void Drawing::UngroupSelected() {
    // Only the group of the first selected grouped shape in list order is dissolved; other
    // selected groups stay.
    auto first = std::find_if(shapes_.begin(), shapes_.end(),
                              [](const auto &s) { return s->selected && !s->hidden && s->grouped; });
    if (first == shapes_.end())
        return;
    const int g = (*first)->groupId;
    for (auto &s : shapes_) {
        if (s->grouped && !s->hidden && s->groupId == g) {
            s->grouped = false;
            s->groupId = -1;
        }
    }
    modified = true;
    notify();
}

void Drawing::BringToTop() {
    if (currentIndex < 0 || currentIndex >= shapeCount() || shapes_[size_t(currentIndex)]->hidden)
        return;
    modified = true;
    // A shape already in the pinned block only moves to its end: with 6 shapes, 2 pinned and
    // current 1, pinnedCount becomes 3 and the shape goes to index 5.
    const bool alreadyPinned = currentIndex >= shapeCount() - pinnedCount;
    if (!alreadyPinned)
        ++pinnedCount;
    std::unique_ptr<OGLShape> s = std::move(shapes_[size_t(currentIndex)]);
    shapes_.erase(shapes_.begin() + currentIndex);
    shapes_.push_back(std::move(s));
    currentIndex = shapeCount() - 1;
    notify();
}

// ---- The shape menu's list ------------------------------------------------

Drawing::ShapeCounts Drawing::MarkShapesAt(int x, int y) {
    ShapeCounts counts;
    for (auto &s : shapes_)
        s->marked = false;
    // The scan runs from the end of the list, which is the top of the painting order.
    for (auto it = shapes_.rbegin(); it != shapes_.rend(); ++it) {
        OGLShape *s = it->get();
        if (s->hidden || !s->HitTest(x, y))
            continue;
        s->marked = true;
        switch (s->kind()) {
        case OGLShape::TextKind: ++counts.texts; break;
        case OGLShape::LineKind: ++counts.lines; break;
        case OGLShape::RectangleKind: ++counts.rectangles; break;
        case OGLShape::EllipseKind: ++counts.ellipses; break;
        case OGLShape::SemiEllipseKind: ++counts.semiEllipses; break;
        }
    }
    return counts;
}

bool Drawing::pick(OGLShape::Kind kind, int n) {
    DeselectAll();
    int count = 0;
    for (int i = shapeCount() - 1; i >= 0; --i) {
        OGLShape *s = shapes_[size_t(i)].get();
        // Matches are counted from the top, so n = 1 is the topmost; n of 0 or less never matches
        // and leaves everything deselected.
        if (!s->marked || s->hidden || s->kind() != kind || ++count != n)
            continue;
        // Only the picked shape stays marked.
        for (auto &other : shapes_)
            other->marked = false;
        currentIndex = i;
        s->selected = true;
        s->marked = true;
        // This makes PaintShapes draw the shape last, above its place in the order.
        pickedShown = true;
        notify();
        return true;
    }
    notify();
    return false;
}

// ---- Zoom and crop --------------------------------------------------------

void Drawing::SetZoomFactor(double factor) {
    // The negated comparison rejects NaN as well as zero and negative values.
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    zoomFactor = factor;
    for (auto &s : shapes_)
        s->ZoomShape(factor);
}

void Drawing::TranslateBy(int x1, int y1, int x2, int y2) {
    for (auto &s : shapes_)
        s->TranslateBy(x1, y1, x2, y2);
}

void Drawing::SetBaseBounds(const Bounds &b) {
    // Non-finite values fall back to 0 for the origin and 1 for the size before clamping, so a
    // width of 0 becomes 1 and 20000 becomes 16384.
    auto finite = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
    baseBounds.left = std::clamp(finite(b.left, 0), -1e6, 1e6);
    baseBounds.top = std::clamp(finite(b.top, 0), -1e6, 1e6);
    baseBounds.width = std::clamp(finite(b.width, 1), 1.0, 16384.0);
    baseBounds.height = std::clamp(finite(b.height, 1), 1.0, 16384.0);
}

// ---- Painting -------------------------------------------------------------

void Drawing::PaintShapes(ShapeCanvas &canvas, const std::function<bool(const OGLShape *)> &skip) {
    OGLShape *picked = pickedShape();
    for (auto &s : shapes_) {
        // The picked shape is skipped in the loop and drawn after it.
        if (s->hidden || s.get() == picked || (skip && skip(s.get())))
            continue;
        if (s->selected)
            s->DrawSelected(canvas);
        else
            s->Draw(canvas);
    }
    if (picked && !picked->hidden && !(skip && skip(picked)))
        picked->DrawSelected(canvas);
}

// ---- Files ----------------------------------------------------------------

int Drawing::writtenPinnedCount() const {
    // Hidden shapes are not saved, so only visible shapes in the pinned block count; 3 pinned with
    // one hidden gives 2.
    const int pinned = std::clamp(pinnedCount, 0, shapeCount());
    int count = 0;
    for (int i = shapeCount() - pinned; i < shapeCount(); ++i) {
        if (!shapes_[size_t(i)]->hidden)
            ++count;
    }
    return count;
}

void Drawing::replaceShapes(std::vector<std::unique_ptr<OGLShape>> shapes, int pinned) {
    for (auto &s : shapes)
        s->owner = this;
    takeShapes(std::move(shapes), pinned);
}

void Drawing::takeShapes(std::vector<std::unique_ptr<OGLShape>> shapes, int pinned) {
    // The clipboard and last-of-kind pointers refer into the old list, which the move assignment
    // below destroys.
    clipboard_.clear();
    lastLine = nullptr;
    lastRectangle = nullptr;
    lastEllipse = nullptr;
    lastSemiEllipse = nullptr;
    lastText = nullptr;
    shapes_ = std::move(shapes);
    pinnedCount = std::clamp(pinned, 0, shapeCount());
    // Set to 0 even for an empty list.
    currentIndex = 0;
    pickedShown = false;
    // A new group never takes the number of one the shapes came with.
    groupCounter = 0;
    // Loaded group ids can have gaps; the counter goes one past the highest.
    for (const auto &s : shapes_)
        if (s->grouped && s->groupId >= groupCounter)
            groupCounter = s->groupId + 1;
    // Like new shapes in addCreated, the loaded shapes are brought to the current zoom.
    if (zoomFactor != 1.0) {
        for (auto &s : shapes_)
            s->ZoomShape(zoomFactor);
    }
    // The last shape of each kind, found from the end.
    int unseen = 5;
    // The loop stops as soon as all five kinds have been found.
    for (auto it = shapes_.rbegin(); it != shapes_.rend() && unseen > 0; ++it) {
        OGLShape *s = it->get();
        const bool first = (s->kind() == OGLShape::LineKind && !lastLine) ||
                           (s->kind() == OGLShape::RectangleKind && !lastRectangle) ||
                           (s->kind() == OGLShape::EllipseKind && !lastEllipse) ||
                           (s->kind() == OGLShape::SemiEllipseKind && !lastSemiEllipse) ||
                           (s->kind() == OGLShape::TextKind && !lastText);
        if (first) {
            remember(s);
            --unseen;
        }
    }
}

bool Drawing::SaveToFile(const QString &fileName, QString *error) {
    // The shapes are deselected even when the write fails; modified is not cleared here.
    DeselectAll();
    const QByteArray bytes = DrawingFile::Write(*this);
    QString why;
    if (!ReplaceFile::Write(fileName, bytes, &why)) {
        if (error)
            *error = QStringLiteral("不能保存图形文件“%1”：%2").arg(fileName, why);
        return false;
    }
    if (error)
        error->clear();
    notify();
    return true;
}

bool Drawing::LoadFromFile(const QString &fileName, QString *error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不能打开图形文件“%1”：%2").arg(fileName, file.errorString());
        return false;
    }
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > DrawingFile::MaxFileSize) {
        if (error)
            *error = QStringLiteral("图形文件“%1”已损坏：文件太大。").arg(fileName);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("不能读取图形文件“%1”：%2").arg(fileName, file.errorString());
        return false;
    }
    DrawingFile::Contents contents;
    QString reason;
    // Read fills only contents, and the drawing's fields are assigned after it succeeds, so a
    // damaged file changes nothing.
    if (!DrawingFile::Read(bytes, this, contents, &reason)) {
        if (error)
            *error = QStringLiteral("图形文件“%1”已损坏：%2").arg(fileName, reason);
        return false;
    }
    surfaceLeft = contents.left;
    surfaceTop = contents.top;
    surfaceWidth = contents.width;
    surfaceHeight = contents.height;
    baseBounds = contents.baseBounds;
    cropped = contents.cropped;
    // The reader built the shapes with this drawing as their owner.
    takeShapes(std::move(contents.shapes), contents.pinnedCount);
    // Cleared after takeShapes, because its zooming runs through the shapes.
    modified = false;
    if (error)
        error->clear();
    notify();
    return true;
}
