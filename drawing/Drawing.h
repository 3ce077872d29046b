#pragma once
// The drawing document of the drawing editor: the shape list in drawing
// order (deleted shapes stay in it with hidden set until the next load), the
// selection, groups, the shape clipboard, pinning, picking, zoom and the
// drawing file and picture exports. Nothing here paints by itself; the
// operations the surface repaints after at once call the change handler.

#include "OGLShape.h"
#include "ShapeFont.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class OGLLine;
class OGLRectangle;
class OGLEllipse;
class OGLSemiEllipse;
class OGLTexture;
class TextMetrics;

class Drawing {
public:
    // left, top, width, height of the surface at zoom 1.
    struct Bounds {
        double left = 0, top = 0, width = 1, height = 1;
        bool operator==(const Bounds &) const = default;
    };
    // The visible shapes under a point, counted by kind.
    struct ShapeCounts {
        int texts = 0, lines = 0, rectangles = 0, ellipses = 0, semiEllipses = 0;
        int total() const { return texts + lines + rectangles + ellipses + semiEllipses; }
    };

    Drawing() = default;
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    // -- The shape list --------------------------------------------------
    int shapeCount() const { return int(shapes_.size()); }
    OGLShape *shape(int index) const { return shapes_[size_t(index)].get(); }
    int indexOf(const OGLShape *shape) const;
    // The shape is in the drawing and not deleted.
    static bool isVisible(const OGLShape *shape) { return !shape->hidden; }

    // Puts a new shape just below the pinned shapes; the drawing owns it.
    OGLShape *InsertShape(std::unique_ptr<OGLShape> shape);
    // New shapes from surface coordinates at the current zoom: built at zoom 1
    // (coordinates divided by the zoom, truncated), shown at the zoom,
    // remembered as the last of their kind, inserted; modified is set.
    OGLLine *CreateLine(QPoint a, QPoint b, quint32 penColor, float width);
    OGLRectangle *CreateRectangle(QPoint a, QPoint b, quint8 fillStyle, quint32 penColor, quint32 fillColor, float width);
    OGLEllipse *CreateEllipse(QPoint a, QPoint b, quint8 fillStyle, quint32 penColor, quint32 fillColor, float width);
    OGLSemiEllipse *CreateSemiEllipse(QPoint a, QPoint b, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                                      float width);
    // Commits a typed text at pos (surface coordinates) in font; an empty
    // text creates nothing (null).
    OGLTexture *CommitText(const QString &text, QPoint pos, const ShapeFont &font) {
        return CommitTextAt(text, toBase(pos), font);
    }
    // The same at a zoom-1 position.
    OGLTexture *CommitTextAt(const QString &text, QPoint basePos, const ShapeFont &font);

    // -- Selection -------------------------------------------------------
    bool HasSelection() const;
    bool HasSingleSelection() const;
    bool HitAnyShape(int x, int y);
    void DeselectAll();
    // Soft-deletes the selection (or the picked shape).
    void DeleteSelected();
    void CutSelected();
    void CopySelected();
    // The copies become the selection, the last one the current shape.
    void PasteShapes();
    const std::vector<OGLShape *> &clipboard() const { return clipboard_; }
    // A key point of the selection within snap distance of another visible
    // shape: the first pair found.
    bool FindSnapPoint(QPoint &snapFrom, QPoint &snapTo);
    // Selects the visible shapes the rectangle touches, whole groups; true
    // when the selection changed.
    bool SelectInRect(QPoint corner1, QPoint corner2);

    // -- Groups and order ------------------------------------------------
    // Groups the selected visible shapes; false (and nothing changed) when
    // one of them is already grouped. A grouping marks the drawing modified.
    bool GroupSelected();
    // Dissolves the group of the first selected grouped shape (modified).
    void UngroupSelected();
    // Moves the current shape to the top and pins it there.
    void BringToTop();

    // -- The shape menu's list -------------------------------------------
    // Marks the visible shapes hit at (x, y), counted by kind from the top.
    ShapeCounts MarkShapesAt(int x, int y);
    // Picks the n-th (1 = topmost) marked shape of a kind: it becomes the
    // current shape and the only selection and is drawn last.
    bool PickText(int n) { return pick(OGLShape::TextKind, n); }
    bool PickLine(int n) { return pick(OGLShape::LineKind, n); }
    bool PickRectangle(int n) { return pick(OGLShape::RectangleKind, n); }
    bool PickEllipse(int n) { return pick(OGLShape::EllipseKind, n); }
    bool PickSemiEllipse(int n) { return pick(OGLShape::SemiEllipseKind, n); }
    // Puts the picked shape back into the drawing order.
    void PutPickedBack();
    // The picked shape, or null.
    OGLShape *pickedShape() const;

    // -- Zoom and crop ---------------------------------------------------
    double GetZoomFactor() const { return zoomFactor; }
    // Sets the zoom (> 0) and zooms every shape to it.
    void SetZoomFactor(double factor);
    // Crop shift of every shape from origin (x1, y1) to (x2, y2).
    void TranslateBy(int x1, int y1, int x2, int y2);
    // Sets baseBounds, kept within what a drawing file may hold.
    void SetBaseBounds(const Bounds &bounds);
    // The zoom-1 point of a surface point (each coordinate divided by the
    // zoom, truncated).
    QPoint toBase(QPoint p) const;

    // -- Painting --------------------------------------------------------
    // Paints the visible shapes in order (selected ones in the selected
    // style), the picked shape last; those skip answers true for are left
    // out.
    void PaintShapes(ShapeCanvas &canvas, const std::function<bool(const OGLShape *)> &skip = {});

    // -- Files -------------------------------------------------------------
    // Writes the drawing file (temporary file renamed over the old one).
    // Deselects every shape; the zoom and modified stay as they are.
    bool SaveToFile(const QString &fileName, QString *error = nullptr);
    // Replaces the drawing by the one in the file; a damaged or unreadable
    // file leaves the drawing as it was.
    bool LoadFromFile(const QString &fileName, QString *error = nullptr);
    // The picture at zoom 1: a placeable WMF for ".wmf" (any case), an EMF
    // for every other name.
    bool SaveToMetafile(const QString &fileName, QString *error = nullptr);
    // The picture at zoom 1 as a BMP file.
    bool SaveToBitmap(const QString &fileName, QString *error = nullptr);

    // Text measurement for the text shapes (the installed fonts by default).
    TextMetrics &textMetrics();
    void setTextMetrics(std::shared_ptr<TextMetrics> metrics);

    // Called after the operations whose result shows at once.
    std::function<void()> changed;

    // Replaces the whole content (used by loading).
    void replaceShapes(std::vector<std::unique_ptr<OGLShape>> shapes, int pinned);
    // Pinned count among the shapes a save writes (deleted ones left out).
    int writtenPinnedCount() const;

    int pinnedCount = 0;
    // The number the next group takes: past those of the groups loaded.
    int groupCounter = 0;
    int currentIndex = 0;
    bool pickedShown = false;
    int pasteOffset = 5;
    OGLLine *lastLine = nullptr;
    OGLRectangle *lastRectangle = nullptr;
    OGLEllipse *lastEllipse = nullptr;
    OGLSemiEllipse *lastSemiEllipse = nullptr;
    OGLTexture *lastText = nullptr;
    // Set by every change the drawing file or the picture keeps; cleared by
    // loading.
    bool modified = false;
    double zoomFactor = 1.0;
    int handleSize = 3;
    int snapTolerance = 20;
    quint32 backColor = 0;
    Bounds baseBounds;
    bool cropped = false;
    // The zoom-1 surface rectangle read from a drawing file (left, top,
    // width, height).
    int surfaceLeft = 0, surfaceTop = 0, surfaceWidth = 1, surfaceHeight = 1;

private:
    // replaceShapes for shapes whose owner is this drawing.
    void takeShapes(std::vector<std::unique_ptr<OGLShape>> shapes, int pinned);
    bool pick(OGLShape::Kind kind, int n);
    void notify();
    // Copy of a shape for paste, offset by pasteOffset at the current zoom.
    std::unique_ptr<OGLShape> pasteCopy(OGLShape *source);
    void remember(OGLShape *shape);
    // Shows a new zoom-1 shape at the current zoom.
    OGLShape *addCreated(std::unique_ptr<OGLShape> shape);
    // A new shape from surface corners a and b at the current zoom.
    template <class Shape, class... Args>
    Shape *create(QPoint a, QPoint b, Args... args);

    std::vector<std::unique_ptr<OGLShape>> shapes_;
    std::vector<OGLShape *> clipboard_;
    std::shared_ptr<TextMetrics> metrics_;
};
