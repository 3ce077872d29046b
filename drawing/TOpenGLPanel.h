#pragma once
// The drawing surface: a child widget of the host panel that owns one
// Drawing, paints it, and turns mouse gestures into shapes (the drawing
// tools), selections and moves (the select tool), crop and zoom rectangles.
// Previews and rubber bands are state the paint draws.

#include "Drawing.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMenu;
class TCanvasPanel;

class TOpenGLPanel : public QWidget {
    Q_OBJECT
public:
    enum Tool { ToolSelect = 0, ToolText, ToolLine, ToolRectangle, ToolEllipse, ToolSemiCircle, ToolCrop, ToolZoom };

    explicit TOpenGLPanel(TCanvasPanel *host);
    ~TOpenGLPanel() override;

    Drawing &drawing() { return drawing_; }
    TCanvasPanel *host() const { return host_; }

    // Sets the tool; the select tool also forgets the tool to resume. A text
    // being typed is committed first.
    void SetDrawTool(int value);
    // Repaints after a change of the shapes, also in the middle of a drag.
    void refresh();
    // Background of the surface and of the drawing's pictures; another
    // colour than the present one marks the drawing modified.
    void SetBackColor(quint32 color);

    // -- The drawing's operations, repainting where they show ------------
    bool HasSelection() const { return drawing_.HasSelection(); }
    bool HasSingleSelection() const { return drawing_.HasSingleSelection(); }
    void DeselectAll();
    // Deletes the selection; the select tool goes back to the drawing tool
    // the shape menu interrupted.
    void DeleteSelected();
    void CutSelected();
    void CopySelected();
    void PasteShapes();
    void SelectAll();
    void SelectInRect(QPoint a, QPoint b);
    bool FindSnapPoint(QPoint &from, QPoint &to) { return drawing_.FindSnapPoint(from, to); }
    // Groups the selection; a refusal is told to the user.
    void GroupSelected();
    void UngroupSelected();
    void BringToTop();
    double GetZoomFactor() const { return drawing_.GetZoomFactor(); }
    bool modified() const { return drawing_.modified; }
    void setModified(bool value) { drawing_.modified = value; }

    // -- View --------------------------------------------------------------
    // Zooms about the surface's centre (1.0 returns to the base bounds);
    // refused at <= 0 and above 10 unless smaller.
    void ZoomTo(double factor);
    // Zooms so that the rectangle fills the host; rectangles under 2 px on a
    // side are ignored and the factor is held at 10.8.
    void ZoomToRect(int x1, int y1, int x2, int y2);
    // Crops the surface to the rectangle; false (nothing changed) when it is
    // too small or leaves the surface.
    bool CropToRect(int x1, int y1, int x2, int y2);
    // Crops to the crop tool's rectangle; cropped is set in any case, and
    // modified whenever the surface or that mark changed.
    void CropToSelection();
    bool cropped() const { return drawing_.cropped; }
    // Applies the base bounds of the drawing to the surface at zoom 1.
    void ApplyBaseBounds();

    // -- Files (zoom and position restored afterwards) --------------------
    bool SaveToFile(const QString &name, QString *error = nullptr);
    // Loads a drawing; the text box and the gesture are dropped.
    bool LoadFromFile(const QString &name, QString *error = nullptr);
    bool SaveToMetafile(const QString &name, QString *error = nullptr);
    bool SaveToBitmap(const QString &name, QString *error = nullptr);

    // -- Shape menu and text box --------------------------------------------
    // Builds and pops up the shape menu for the point (surface coordinates).
    void ShowShapeMenu(int x, int y);
    // The menu ShowShapeMenu would show (the caller owns it).
    QMenu *BuildShapeMenu(int x, int y);
    // Enter commits a non-empty text, Esc drops it; true when handled.
    bool TextEditKeyDown(int key);
    // Commits the pending text box when it holds text; hides it.
    void CommitPendingText();
    QLineEdit *textEditor() const { return textEdit; }
    // Puts a shown text box over its text at the current zoom and position.
    void placeTextBox();

    static QPoint ConstrainLine(QPoint a, QPoint p);
    static QPoint ConstrainSquare(QPoint a, QPoint p);

    // Moves the mouse pointer (global coordinates); tests record it.
    static std::function<void(QPoint)> &cursorMover();

    // The shape menu pops up through this (tests run it without a loop).
    std::function<void(QMenu *, QPoint)> popupMenu;

    // View state
    quint32 backColor = 0xFFFFFF;
    QPoint anchorPoint, currentPoint, previewPoint;
    QPointer<QLineEdit> textEdit;
    OGLTexture *editedText = nullptr;
    int resumeTool = 0;
    int tool = 0;
    bool mouseDown = false, dragged = false, draggingShape = false, draggingHandle = false;
    bool cropRectValid = false;
    bool snapped = false;
    QPoint snapFrom, snapTo;
    quint8 fillStyle = 0;
    quint32 penColor = 0;
    int penWidth = 1;
    quint32 brushColor = 0xFFFFFF;
    ShapeFont font;
    int polylineStep = 50;
    bool shiftDown = false, ctrlDown = false, aKeyDown = false;
    Drawing::Bounds scaledBounds;

signals:
    void OnPaint();
    void OnMouseDown(Qt::MouseButton button, int x, int y);
    void OnMouseUp(Qt::MouseButton button, int x, int y);
    void OnMouseMove(int x, int y);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The host's own popup shows only when the shape menu had nothing.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A text box at the surface point, in the font given.
    void openTextBox(QPoint at, const ShapeFont &f, int width);
    void setTextBox(QPoint at, const ShapeFont &f, int width);
    void hideTextBox();
    void resumeDrawingTool();
    void putPickedBack();
    // The select tool's parts of a gesture.
    void selectPress(int x, int y);
    void selectDrag(int x, int y);
    void selectClick(int x, int y);
    void updateCursor(int x, int y);
    bool underPointer(OGLShape *s, int x, int y) const;
    // The topmost visible shape hit at the point, or null.
    OGLShape *topHit(int x, int y) const;
    // The current shape, or null.
    OGLShape *currentShape() const;
    void testCurrentForDrag(int x, int y);
    // The shape moves with the drag under way.
    bool moves(const OGLShape *s) const;
    void setCursorNumber(int cr);
    // Scroll-bar rule and edge pull after a zoom.
    void fitToHost();
    void setSurfaceGeometry(const Drawing::Bounds &b);
    template <class Save>
    bool atZoomOne(Save save);

    void paintBackground(ShapeCanvas &canvas);
    TCanvasPanel *host_;
    bool shapeMenuShown_ = false;
    // During a drag: the background and the shapes that stay, painted once.
    QImage dragCache_;
    // Where a new text's box stands, at zoom 1.
    QPoint textBase_;
    // A move with Shift held is under way since constrainFrom_.
    bool constraining_ = false;
    QPoint constrainFrom_;
    Drawing drawing_;
};
