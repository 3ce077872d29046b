/*
 * Drives a TOpenGLPanel surface inside a HostFixture with real QTest mouse and key events, then
 * reads the results back from the Drawing and the surface: shape counts, endpoints, selection
 * flags, zoom factor, geometry and scroll bars. Each shape keeps surface points (pt1, pt2) and
 * zoom-one base points (base1, base2), and several tests check both after a zoom. The paint tests
 * compare a grab of the surface with an image that paintedInOnePass draws through a PainterCanvas,
 * so both must lay down the same background first. The zoom, crop and layout tests call setSurface
 * first to fix the base bounds and mark the drawing cropped.
 */
#include "EditorTestSupport.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLTexture.h"
#include "PainterCanvas.h"
#include "ScriptedAnswerer.h"

#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QMenu>
#include <QScrollBar>
#include <gtest/gtest.h>

// A press and release at one spot adds nothing, but a drag of a single pixel already creates a
// line and marks the drawing modified.
TEST(EditorSurface, ClickCreatesNothingAndAOnePixelDragAShape) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.click({20, 20});
    EXPECT_EQ(f.drawing().shapeCount(), 0);
    f.drag({20, 20}, {21, 20});
    ASSERT_EQ(f.drawing().shapeCount(), 1);
    EXPECT_EQ(f.drawing().shape(0)->kind(), OGLShape::LineKind);
    EXPECT_TRUE(f.drawing().modified);
}

TEST(EditorSurface, ShapesAreBuiltAtZoomOne) {
    HostFixture f;
    // At zoom 2 the surface points are halved into base points: (10,10) gives (5,5), and (31,20)
    // gives (15.5,10), which is stored as (15,10), so the fraction is dropped rather than rounded
    // up.
    f.surface().ZoomTo(2);
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    // The surface moved with the zoom; positions are its own.
    f.drag({10, 10}, {31, 20});
    ASSERT_EQ(f.drawing().shapeCount(), 1);
    auto *line = static_cast<OGLLine *>(f.drawing().shape(0));
    EXPECT_EQ(line->base1, QPoint(5, 5));
    EXPECT_EQ(line->base2, QPoint(15, 10));
}

// ConstrainLine moves the end onto the nearest horizontal, vertical or 45-degree line, using the
// shorter side for a diagonal. ConstrainSquare takes the shorter side for both axes and keeps
// their signs, so (100,0) collapses to (0,0) and (10,100) becomes (10,10).
TEST(EditorSurface, ConstrainLineAndSquare) {
    struct Case {
        QPoint p, line, square;
    } cases[] = {
        {{100, 0}, {100, 0}, {0, 0}},      // an axis stays
        {{10, 100}, {0, 100}, {10, 10}},   // near vertical
        {{100, 10}, {100, 0}, {10, 10}},   // near horizontal
        {{50, 40}, {40, 40}, {40, 40}},    // diagonal with the shorter side
        {{-30, 30}, {-30, 30}, {-30, 30}}, // equal sides: the diagonal
        {{-40, -50}, {-40, -40}, {-40, -40}},
    };
    for (const Case &c : cases) {
        // Streaming the input point names the failing case in the message.
        EXPECT_EQ(TOpenGLPanel::ConstrainLine({0, 0}, c.p), c.line) << c.p.x() << "," << c.p.y();
        EXPECT_EQ(TOpenGLPanel::ConstrainSquare({0, 0}, c.p), c.square) << c.p.x() << "," << c.p.y();
    }
}

TEST(EditorSurface, ShiftDrawsStraightLinesAndSquares) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    // dx 100 against dy 10 is nearer horizontal, so pt2 drops to y = 10.
    f.drag({10, 10}, {110, 20}, Qt::ShiftModifier);
    auto *line = static_cast<OGLLine *>(f.drawing().shape(0));
    EXPECT_EQ(line->pt2, QPoint(110, 10));
    f.surface().SetDrawTool(TOpenGLPanel::ToolRectangle);
    // dx 60 and dy 30 give a 30-pixel square. A QRect built from two corners counts both of them,
    // so its size is 31 by 31.
    f.drag({200, 200}, {260, 230}, Qt::ShiftModifier);
    auto *rect = static_cast<OGLRectangle *>(f.drawing().shape(1));
    EXPECT_EQ(rect->GetWidth(), 1.0f);
    EXPECT_EQ(QRect(rect->base1, rect->base2).normalized().size(), QSize(31, 31));
}

// The endpoint follows only the unmodified move. Neither the Ctrl move nor the release at (90,90)
// changes pt2.
TEST(EditorSurface, CtrlHeldDoesNotFollowTheDrag) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    QTest::mousePress(&f.surface(), Qt::LeftButton, {}, {10, 10});
    f.move({50, 10});
    // Moves with Ctrl held are not followed.
    f.move({90, 90}, Qt::ControlModifier);
    QTest::mouseRelease(&f.surface(), Qt::LeftButton, {}, {90, 90});
    ASSERT_EQ(f.drawing().shapeCount(), 1);
    EXPECT_EQ(static_cast<OGLLine *>(f.drawing().shape(0))->pt2, QPoint(50, 10));
}

TEST(EditorSurface, PendingTextIsKeptWhenTheToolChanges) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolText);
    f.click({30, 40});
    ASSERT_TRUE(f.surface().textEditor());
    // typeText is used for the non-Latin string, and keyClicks for the plain letters in the other
    // tests.
    typeText(f.surface().textEditor(), QStringLiteral("标题"));
    // Switching tools and clicking commits the pending text at the point where the text tool was
    // clicked, (30,40), not at the later click.
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.click({200, 200});
    ASSERT_EQ(f.drawing().shapeCount(), 1);
    auto *text = static_cast<OGLTexture *>(f.drawing().shape(0));
    EXPECT_EQ(text->GetText(), QStringLiteral("标题"));
    EXPECT_EQ(QPoint(text->GetX(), text->GetY()), QPoint(30, 40));
}

TEST(EditorSurface, RightPressDropsTypedText) {
    HostFixture f;
    // popupMenu is replaced with a no-op, so the right click opens no real menu during the test.
    f.surface().popupMenu = [](QMenu *, QPoint) {};
    f.surface().SetDrawTool(TOpenGLPanel::ToolText);
    f.click({30, 40});
    QTest::keyClicks(f.surface().textEditor(), QStringLiteral("abc"));
    // The right press hides the editor and throws its text away, so the later click has nothing to
    // commit.
    QTest::mouseClick(&f.surface(), Qt::RightButton, {}, {100, 100});
    EXPECT_FALSE(f.surface().textEditor()->isVisible());
    f.click({300, 300});
    EXPECT_EQ(f.drawing().shapeCount(), 0);
}

TEST(EditorSurface, EnterCommitsAndEscDropsTheTextBox) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolText);
    f.click({30, 40});
    QTest::keyClicks(f.surface().textEditor(), QStringLiteral("abc"));
    QTest::keyClick(f.surface().textEditor(), Qt::Key_Return);
    EXPECT_EQ(f.drawing().shapeCount(), 1);
    EXPECT_FALSE(f.surface().textEditor()->isVisible());
    f.click({30, 140});
    QTest::keyClicks(f.surface().textEditor(), QStringLiteral("x"));
    // Esc closes the second box without committing, so the count stays at the one shape Return
    // produced.
    QTest::keyClick(f.surface().textEditor(), Qt::Key_Escape);
    f.click({300, 300});
    EXPECT_EQ(f.drawing().shapeCount(), 1);
}

TEST(EditorSurface, TextBoxHoldsAtMost254Bytes) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolText);
    f.click({30, 40});
    typeText(f.surface().textEditor(), QString(200, QChar(u'字')));
    // 200 such characters are cut to 127. With the test's 254-byte limit, each of them counts as
    // two bytes: 127 × 2 = 254.
    EXPECT_EQ(f.surface().textEditor()->text().size(), 127);
}

TEST(ShapeMenu, ListsTheShapesUnderThePoint) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    // The two lines cross at (100,50), and the text placed at (95,40) also covers that point, so
    // the menu gets three shape entries.
    f.drag({10, 50}, {200, 50});
    f.drag({100, 10}, {100, 200});
    f.drawing().CommitText(QStringLiteral("ab"), {95, 40}, ShapeFont{});
    // BuildShapeMenu hands its menu to the caller, so the unique_ptr deletes it. Its shape entries
    // sit in submenus of the top-level actions.
    std::unique_ptr<QMenu> menu(f.surface().BuildShapeMenu(100, 50));
    QStringList items;
    for (QAction *a : menu->actions())
        if (a->menu())
            for (QAction *sub : a->menu()->actions())
                items << sub->text();
    EXPECT_EQ(items, (QStringList{"文字 1", "线段 1", "线段 2"}));
    // The menu switched to the select tool and will resume the line tool.
    EXPECT_EQ(f.surface().tool, TOpenGLPanel::ToolSelect);
    EXPECT_EQ(f.surface().resumeTool, TOpenGLPanel::ToolLine);
    // A click on empty paper ends the menu's select mode and brings back the tool saved in
    // resumeTool.
    f.click({400, 300});
    EXPECT_EQ(f.surface().tool, TOpenGLPanel::ToolLine);
}

TEST(ShapeMenu, GroupUngroupAndTheRefusal) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.drag({10, 50}, {200, 50});
    f.drag({10, 80}, {200, 80});
    auto captions = [&] {
        // (400,300) is off both lines, so only the top-level group or ungroup actions can appear.
        std::unique_ptr<QMenu> menu(f.surface().BuildShapeMenu(400, 300));
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->text();
        return out;
    };
    // With nothing selected there is no group action at all; after SelectAll only the group item
    // is offered, and after grouping only the ungroup item.
    EXPECT_TRUE(captions().isEmpty());
    f.surface().SelectAll();
    EXPECT_EQ(captions(), QStringList{"组合"});
    f.surface().GroupSelected();
    EXPECT_EQ(captions(), QStringList{"取消组合"});
    // Grouping a selection that already forms a group shows a message box. ScriptedAnswerer
    // requires this exact text, caption and icon and gives the scripted reply, so the call returns
    // instead of blocking.
    ScriptedAnswerer answers;
    answers.expectMessageBox(QStringLiteral("当前已经有图形被组合，不允许同一个图形组合在两个组中！"))
        .caption(QStringLiteral("系统提示"))
        .icon(0x30)
        .reply(1);
    f.surface().GroupSelected();
}

TEST(SelectTool, ClicksSelectShapesGroupsAndToggle) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.drag({10, 50}, {200, 50});
    f.drag({10, 80}, {200, 80});
    f.drag({10, 120}, {200, 120});
    Drawing &d = f.drawing();
    d.shape(0)->selected = d.shape(1)->selected = true;
    // The grouping is done on the Drawing directly, so no mouse events are needed before the
    // select tool is tested.
    d.GroupSelected();
    d.DeselectAll();
    f.surface().SetDrawTool(TOpenGLPanel::ToolSelect);
    // Nothing selected: a group member brings its whole group.
    f.click({100, 50});
    EXPECT_TRUE(d.shape(0)->selected && d.shape(1)->selected);
    EXPECT_FALSE(d.shape(2)->selected);
    // With a selection: the clicked shape alone.
    f.click({100, 120});
    EXPECT_FALSE(d.shape(0)->selected || d.shape(1)->selected);
    EXPECT_TRUE(d.shape(2)->selected);
    // Ctrl toggles, and Ctrl on paper keeps the selection.
    f.click({100, 50}, Qt::ControlModifier);
    EXPECT_TRUE(d.shape(0)->selected && d.shape(2)->selected);
    f.click({100, 50}, Qt::ControlModifier);
    EXPECT_FALSE(d.shape(0)->selected);
    f.click({400, 300}, Qt::ControlModifier);
    EXPECT_TRUE(d.shape(2)->selected);
    // Empty paper without Ctrl deselects.
    f.click({400, 300});
    EXPECT_FALSE(d.HasSelection());
}

TEST(SelectTool, DragMovesTheSelectionAndRubberBandSelects) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.drag({100, 100}, {200, 100});
    f.surface().SetDrawTool(TOpenGLPanel::ToolSelect);
    // The drag starts on empty paper and runs up and to the left, and the band still selects the
    // line lying inside it.
    f.drag({300, 300}, {50, 50});
    auto *line = static_cast<OGLLine *>(f.drawing().shape(0));
    EXPECT_TRUE(line->selected);
    // A drag that starts on the selected line moves it by the pointer offset (0,30).
    f.drag({150, 100}, {150, 130});
    EXPECT_EQ(line->pt1, QPoint(100, 130));
    EXPECT_EQ(line->pt2, QPoint(200, 130));
    // Shift: constrained from the press point, no snapping.
    f.drag({150, 130}, {190, 135}, Qt::ShiftModifier);
    EXPECT_EQ(line->pt1, QPoint(140, 130));
}

TEST(SelectTool, SeveralSelectedTakeTheTopmostVisibleShapeUnderThePointer) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.drag({10, 100}, {200, 100});
    // This second line lies exactly on the first and sits above it in the list.
    f.drag({10, 100}, {200, 100});
    f.drag({10, 200}, {200, 200});
    Drawing &d = f.drawing();
    d.shape(1)->hidden = true; // deleted, on top at the point
    f.surface().SetDrawTool(TOpenGLPanel::ToolSelect);
    d.shape(0)->selected = d.shape(2)->selected = true;
    // The hidden shape 1 is on top at (100,100), but the drag takes shape 0, the topmost visible
    // one. Both selected shapes move by 10, and the hidden one stays put.
    f.drag({100, 100}, {100, 110});
    EXPECT_EQ(d.currentIndex, 0);
    EXPECT_EQ(static_cast<OGLLine *>(d.shape(0))->pt1, QPoint(10, 110));
    EXPECT_EQ(static_cast<OGLLine *>(d.shape(1))->pt1, QPoint(10, 100));
}

TEST(SelectTool, SnapPullsThePointerThroughTheSeam) {
    HostFixture f;
    std::vector<QPoint> moved;
    auto saved = TOpenGLPanel::cursorMover();
    // cursorMover is a static hook. The test records the cursor moves instead of moving the real
    // pointer, and it keeps the previous hook to restore it afterwards.
    TOpenGLPanel::cursorMover() = [&](QPoint p) { moved.push_back(p); };
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.drag({100, 100}, {200, 100});
    f.drag({100, 150}, {200, 150});
    f.surface().SetDrawTool(TOpenGLPanel::ToolSelect);
    // The click at y = 150 selects only the second line, which is then dragged upward toward the
    // line at y = 100.
    f.click({150, 150});
    ASSERT_TRUE(f.drawing().shape(1)->selected);
    QTest::mousePress(&f.surface(), Qt::LeftButton, {}, {150, 150});
    f.move({150, 140});
    f.move({150, 110});
    // The last move leaves the pointer 9 pixels below the other line. The snap puts the dragged
    // line on it and moves the cursor through the hook.
    f.move({150, 109});
    QTest::mouseRelease(&f.surface(), Qt::LeftButton, {}, {150, 109});
    TOpenGLPanel::cursorMover() = saved;
    auto *line = static_cast<OGLLine *>(f.drawing().shape(1));
    EXPECT_TRUE(f.surface().snapped);
    EXPECT_NEAR(line->pt1.y(), 100, 1); // pulled onto the other line
    EXPECT_FALSE(moved.empty());
}

TEST(SelectTool, ClickOnASelectedTextEditsItInPlace) {
    HostFixture f;
    OGLTexture *text = f.drawing().CommitText(QStringLiteral("abc"), {50, 50}, ShapeFont{});
    f.surface().SetDrawTool(TOpenGLPanel::ToolSelect);
    // The first click only selects the text; a second click on the already selected text opens the
    // editor on its content.
    f.click({55, 55});
    ASSERT_TRUE(text->selected);
    f.click({55, 55});
    ASSERT_TRUE(f.surface().textEditor());
    EXPECT_TRUE(f.surface().textEditor()->isVisible());
    EXPECT_EQ(f.surface().textEditor()->text(), QStringLiteral("abc"));
    f.surface().textEditor()->setText(QStringLiteral("xyz"));
    // Return writes the new text into the existing shape, so no second shape is created.
    QTest::keyClick(f.surface().textEditor(), Qt::Key_Return);
    EXPECT_EQ(text->GetText(), QStringLiteral("xyz"));
    EXPECT_EQ(f.drawing().shapeCount(), 1);
}

TEST(SurfacePaint, ThePickedShapeIsPaintedLast) {
    HostFixture f;
    // Both rectangles cover (50,50). The test expects red there even though the other rectangle
    // lies over this one, so the picked shape is painted after the rest. By the same expectation,
    // 0x0000FF comes out red, meaning the low byte of these colour values is red.
    f.drawing().CreateRectangle({10, 10}, {100, 100}, 2, 0x0000FF, 0x0000FF, 1);
    f.drawing().CreateRectangle({10, 10}, {100, 100}, 2, 0x00FF00, 0x00FF00, 1);
    f.drawing().MarkShapesAt(50, 50);
    f.drawing().PickRectangle(2); // the lower, red one
    const QImage image = f.surface().grab().toImage();
    const QColor c = image.pixelColor(50, 50);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 50);
}

namespace {

// Shapes of every kind, some selected (their handles take the brush the
// shape before left).
void fillSurface(Drawing &d) {
    // A fixed seed gives the same 300 shapes on every run, so the exact image comparisons can be
    // repeated.
    QRandomGenerator rng(11);
    for (int i = 0; i < 300; ++i) {
        // Coordinates start at -20 and offsets reach ±90, so some shapes lie partly off the
        // surface or have reversed corners.
        const QPoint a(rng.bounded(-20, 500), rng.bounded(-20, 400));
        const QPoint b = a + QPoint(rng.bounded(-90, 90), rng.bounded(-90, 90));
        // Colours use the low 24 bits. The fill is the complement of the line colour within those
        // bits.
        const quint32 color = rng.generate() & 0xFFFFFF;
        const auto style = quint8(rng.bounded(3));
        const float width = float(1 + rng.bounded(4));
        // i % 5 cycles through the five kinds, 60 shapes of each.
        switch (i % 5) {
        case 0: d.CreateLine(a, b, color, width); break;
        case 1: d.CreateRectangle(a, b, style, color, ~color & 0xFFFFFF, width); break;
        case 2: d.CreateEllipse(a, b, style, color, ~color & 0xFFFFFF, width); break;
        case 3: d.CreateSemiEllipse(a, b, style, color, ~color & 0xFFFFFF, width); break;
        default: {
            ShapeFont font;
            font.size = 8 + rng.bounded(12);
            font.color = color;
            d.CommitText(QStringLiteral("施工 %1").arg(i), a, font);
        }
        }
        // bounded(8) == 0 selects roughly one shape in eight.
        d.shape(d.shapeCount() - 1)->selected = rng.bounded(8) == 0;
    }
}

// The surface's background and then the shapes through one canvas.
QImage paintedInOnePass(HostFixture &f, const std::function<void(PainterCanvas &)> &shapes) {
    QImage image(f.surface().size(), QImage::Format_RGB32);
    QPainter painter(&image);
    PainterCanvas canvas(painter);
    // A white fill with a two-pixel solid black outline over the whole image reproduces the
    // surface background. The grabbed image must match it exactly.
    canvas.brush = {true, 0xFFFFFF};
    canvas.pen = {0x000000, 2, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.rectangle({0, 0}, {image.width(), image.height()});
    shapes(canvas);
    return image;
}

} // namespace

TEST(SurfacePaint, ManyShapesPaintAsInOnePassStillAndWhileDragged) {
    HostFixture f;
    fillSurface(f.drawing());
    f.surface().repaint();
    const QImage still = paintedInOnePass(f, [&](PainterCanvas &c) { f.drawing().PaintShapes(c); });
    // The grab is converted to the format of the reference image before the whole-image
    // comparison.
    EXPECT_TRUE(f.surface().grab().toImage().convertToFormat(QImage::Format_RGB32) == still);

    // Dragging a selected shape: the staying shapes, then the moved ones on
    // a canvas of their own.
    f.drawing().DeselectAll();
    OGLLine *moved = f.drawing().CreateLine({200, 150}, {300, 150}, 0x0000FF, 3);
    moved->selected = true;
    f.drawing().currentIndex = f.drawing().indexOf(moved);
    QTest::mousePress(&f.surface(), Qt::LeftButton, {}, {250, 150});
    f.move({260, 170});
    // The grab is taken mid-drag, before the release, while the moved shape is still drawn apart
    // from the rest.
    const QImage during = f.surface().grab().toImage().convertToFormat(QImage::Format_RGB32);
    QTest::mouseRelease(&f.surface(), Qt::LeftButton, {}, {260, 170});
    // This is built after the release, with the line already moved by (10,20). The unselected
    // shapes come first, then DrawSelected paints the line on a second painter over the same
    // image.
    QImage expected = paintedInOnePass(f, [&](PainterCanvas &c) {
        for (int i = 0; i < f.drawing().shapeCount(); ++i)
            if (!f.drawing().shape(i)->selected)
                f.drawing().shape(i)->Draw(c);
    });
    {
        QPainter painter(&expected);
        PainterCanvas c(painter);
        moved->DrawSelected(c);
    }
    EXPECT_TRUE(during == expected);
}

// ---- Zoom, crop, scroll ------------------------------------------------------

namespace {
// Sets the base bounds to w by h at the origin, marks the drawing cropped and applies the bounds,
// so later host resizes leave the surface size alone.
void setSurface(HostFixture &f, int w, int h) {
    Drawing::Bounds b{0, 0, double(w), double(h)};
    f.drawing().SetBaseBounds(b);
    f.drawing().cropped = true;
    f.surface().ApplyBaseBounds();
}
} // namespace

TEST(SurfaceZoom, StepsOf1Point2StopAbove10) {
    HostFixture f;
    double z = 1;
    // 1.2 raised to the 13th power is about 10.699, which is still under the limit.
    for (int i = 0; i < 13; ++i) {
        z *= 1.2;
        f.surface().ZoomTo(z);
    }
    EXPECT_NEAR(f.surface().GetZoomFactor(), 10.699, 0.01);
    // 1.2 raised to the 14th power is about 12.84. ZoomTo ignores it rather than clamping, so the
    // factor stays 10.699. Zero and negative factors are ignored as well.
    f.surface().ZoomTo(z * 1.2);
    EXPECT_NEAR(f.surface().GetZoomFactor(), 10.699, 0.01);
    f.surface().ZoomTo(5);
    EXPECT_EQ(f.surface().GetZoomFactor(), 5);
    f.surface().ZoomTo(0);
    f.surface().ZoomTo(-1);
    EXPECT_EQ(f.surface().GetZoomFactor(), 5);
}

TEST(SurfaceZoom, ZoomKeepsTheCentreAndSetsTheBars) {
    HostFixture f(500, 400);
    setSurface(f, 400, 300);
    // The 400×300 surface grows to 800×600 around its old centre (200,150), so it moves to
    // (-200,-150). The bars span that range, and each value equals the distance shifted.
    f.surface().ZoomTo(2);
    EXPECT_EQ(f.surface().geometry(), QRect(-200, -150, 800, 600));
    QScrollBar *h = f.host.hScrollBar, *v = f.host.vScrollBar;
    EXPECT_TRUE(h->isEnabled());
    EXPECT_EQ(QList<int>({h->minimum(), h->maximum(), h->value()}), QList<int>({-200, 600, 200}));
    EXPECT_EQ(QList<int>({v->minimum(), v->maximum(), v->value()}), QList<int>({-150, 450, 150}));
    // At zoom 1 the surface fits the 500×400 host, so both bars are disabled.
    f.surface().ZoomTo(1.0);
    EXPECT_EQ(f.surface().geometry(), QRect(0, 0, 400, 300));
    EXPECT_FALSE(h->isEnabled());
    EXPECT_FALSE(v->isEnabled());
    // A thumb move of 40 moves the surface by 20 against it.
    f.surface().ZoomTo(2);
    h->setValue(h->value() + 40);
    EXPECT_EQ(f.surface().x(), -220);
}

TEST(SurfaceZoom, TinyRectanglesAreIgnoredAndTheFactorIsHeld) {
    struct Case {
        QRect r;
        bool zooms;
    } cases[] = {
        {QRect(QPoint(10, 10), QPoint(10, 50)), false}, // zero width
        {QRect(QPoint(10, 10), QPoint(11, 50)), false}, // one pixel
        {QRect(QPoint(10, 10), QPoint(12, 12)), true},  // held at 10.8
        {QRect(QPoint(10, 10), QPoint(110, 60)), true},
    };
    for (const Case &c : cases) {
        HostFixture f;
        f.surface().ZoomToRect(c.r.left(), c.r.top(), c.r.right(), c.r.bottom());
        const double z = f.surface().GetZoomFactor();
        EXPECT_EQ(z != 1.0, c.zooms);
        EXPECT_LE(z, 10.8);
        // The check for a finite factor guards the zero-width case, which must not produce an
        // infinite or NaN zoom.
        EXPECT_TRUE(std::isfinite(z));
    }
}

TEST(SurfaceCrop, TooSmallRectanglesAreRefused) {
    struct Case {
        double zoom;
        QPoint a, b;
        bool crops;
    } cases[] = {
        {1, {10, 10}, {10, 60}, false}, {1, {10, 10}, {11, 11}, true}, {2, {10, 10}, {11, 60}, false},
        {2, {10, 10}, {60, 10}, false}, {2, {10, 10}, {12, 12}, true}, {1, {10, 10}, {900, 60}, false},
    };
    for (const Case &c : cases) {
        HostFixture f;
        f.surface().ZoomTo(c.zoom);
        const QSize before = f.surface().size();
        EXPECT_EQ(f.surface().CropToRect(c.a.x(), c.a.y(), c.b.x(), c.b.y()), c.crops);
        if (!c.crops) {
            // A refused crop leaves the surface size unchanged.
            EXPECT_EQ(f.surface().size(), before);
        }
    }
}

TEST(SurfaceCrop, CropAtZoom2KeepsTheShapesInPlaceAndExports) {
    HostFixture f;
    f.surface().SetDrawTool(TOpenGLPanel::ToolLine);
    f.drag({20, 20}, {120, 20});
    f.surface().ZoomTo(2);
    // pt1 is recorded in host coordinates so the test can check that cropping leaves the line
    // where it appears on screen.
    const QPoint at = f.surface().mapTo(&f.host, static_cast<OGLLine *>(f.drawing().shape(0))->pt1);
    f.surface().SetDrawTool(TOpenGLPanel::ToolCrop);
    const QPoint origin = f.surface().mapFrom(&f.host, QPoint(0, 0));
    // The drag is 100×60 surface pixels from host point (10,10), which is 50×30 base pixels at
    // zoom 2.
    f.drag(origin + QPoint(10, 10), origin + QPoint(110, 70));
    ASSERT_TRUE(f.surface().cropRectValid);
    f.surface().CropToSelection();
    EXPECT_TRUE(f.surface().cropped());
    EXPECT_EQ(f.surface().size(), QSize(100, 60));
    EXPECT_EQ(f.drawing().baseBounds.width, 50);
    EXPECT_EQ(f.drawing().baseBounds.height, 30);
    EXPECT_EQ(f.surface().mapTo(&f.host, static_cast<OGLLine *>(f.drawing().shape(0))->pt1), at);
    QTemporaryDir dir;
    // The bitmap is written at base size, 50×30. Saving changes neither the zoom nor the surface
    // size.
    EXPECT_TRUE(f.surface().SaveToBitmap(dir.filePath("a.bmp")));
    EXPECT_EQ(QImage(dir.filePath("a.bmp")).size(), QSize(50, 30));
    EXPECT_EQ(f.surface().GetZoomFactor(), 2);
    EXPECT_EQ(f.surface().size(), QSize(100, 60));
}

// ---- Host keys --------------------------------------------------------------

TEST(HostKeys, KeypadExtendsThePolyline) {
    HostFixture f;
    f.host.setFocus();
    f.drawing().CreateLine({50, 100}, {100, 100}, 0, 1);
    // Keypad 6 adds a segment from the last line's pt2, running right with that line's length: 50
    // pixels from (100,100) to (150,100).
    QTest::keyClick(&f.host, Qt::Key_6, Qt::KeypadModifier);
    ASSERT_EQ(f.drawing().shapeCount(), 2);
    auto *l = static_cast<OGLLine *>(f.drawing().shape(1));
    EXPECT_EQ(l->pt1, QPoint(100, 100));
    EXPECT_EQ(l->pt2, QPoint(150, 100));
    QTest::keyClick(&f.host, Qt::Key_9, Qt::KeypadModifier);
    // Keypad 9 goes up and to the right by 50/√2 ≈ 35.36 on each axis. From (150,100) that is
    // (185.36,64.64), truncated to (185,64).
    EXPECT_EQ(static_cast<OGLLine *>(f.drawing().shape(2))->pt2, QPoint(185, 64));
    // Backspace takes segments back and marks the drawing.
    f.drawing().modified = false;
    QTest::keyClick(&f.host, Qt::Key_Backspace);
    QTest::keyClick(&f.host, Qt::Key_Backspace);
    // Two backspaces take back both added segments. The count checked is of visible shapes.
    EXPECT_EQ(f.visibleCount(), 1);
    EXPECT_TRUE(f.drawing().modified);
    // An auto-repeated key adds one segment only.
    QTest::keyPress(&f.host, Qt::Key_6, Qt::KeypadModifier);
    // The last constructor argument marks this release as auto-repeated. The segment count shows
    // that only the real press added a segment.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_6, Qt::KeypadModifier, QString(), true);
    QApplication::sendEvent(&f.host, &repeat);
    QTest::keyRelease(&f.host, Qt::Key_6, Qt::KeypadModifier);
    EXPECT_EQ(f.visibleCount(), 2);
}

TEST(HostKeys, KeypadAtZoom2AndWithoutALine) {
    HostFixture f;
    // With no line in the drawing, the keypad key adds nothing.
    QTest::keyClick(&f.host, Qt::Key_6, Qt::KeypadModifier);
    EXPECT_EQ(f.drawing().shapeCount(), 0);
    f.surface().ZoomTo(2);
    f.drawing().CreateLine({100, 100}, {200, 100}, 0, 1);
    QTest::keyClick(&f.host, Qt::Key_6, Qt::KeypadModifier);
    auto *l = static_cast<OGLLine *>(f.drawing().shape(1));
    // The 100-pixel segment is added in surface points, and its base point is half of them:
    // (150,50).
    EXPECT_EQ(l->pt2, QPoint(300, 100));
    EXPECT_EQ(l->base2, QPoint(150, 50));
}

TEST(HostKeys, SelectAllArrowsAndFocusOut) {
    HostFixture f;
    f.drawing().CreateLine({10, 10}, {100, 10}, 0, 1);
    f.drawing().CreateLine({10, 50}, {100, 50}, 0, 1);
    f.drawing().shape(1)->hidden = true;
    f.drawing().modified = false;
    // An arrow with nothing selected marks the drawing as well.
    QTest::keyClick(&f.host, Qt::Key_Right);
    EXPECT_TRUE(f.drawing().modified);
    QTest::keyPress(&f.host, Qt::Key_Control, Qt::ControlModifier);
    // Ctrl+A skips the hidden shape, and the Down arrow then moves the selection by one pixel.
    QTest::keyClick(&f.host, Qt::Key_A, Qt::ControlModifier);
    QTest::keyRelease(&f.host, Qt::Key_Control);
    EXPECT_TRUE(f.drawing().shape(0)->selected);
    EXPECT_FALSE(f.drawing().shape(1)->selected);
    QTest::keyClick(&f.host, Qt::Key_Down);
    EXPECT_EQ(static_cast<OGLLine *>(f.drawing().shape(0))->pt1, QPoint(10, 11));
    // Ctrl released while another window has the focus does not stay down.
    QTest::keyPress(&f.host, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(f.surface().ctrlDown);
    QFocusEvent out(QEvent::FocusOut);
    // Losing focus clears ctrlDown, so a Ctrl release delivered to another window cannot leave it
    // set.
    QApplication::sendEvent(&f.host, &out);
    EXPECT_FALSE(f.surface().ctrlDown);
}

TEST(HostLayout, ResizeFitsAnUncroppedSurfaceOnly) {
    HostFixture f(500, 400);
    // An uncropped surface fills the host minus 16 pixels each way, and the base bounds follow
    // each resize.
    EXPECT_EQ(f.surface().geometry(), QRect(0, 0, 484, 384));
    f.host.resize(600, 500);
    EXPECT_EQ(f.surface().size(), QSize(584, 484));
    EXPECT_EQ(f.drawing().baseBounds.width, 584);
    setSurface(f, 100, 80);
    // After setSurface marks the drawing cropped, a resize keeps the surface at 100×80.
    f.host.resize(300, 300);
    EXPECT_EQ(f.surface().size(), QSize(100, 80));
}

TEST(SurfacePaint, AMovedShapeLeavesItsOldPlaceDuringEveryDrag) {
    HostFixture f;
    f.drawing().CreateLine({100, 100}, {200, 100}, 0, 3);
    f.drawing().CreateLine({100, 300}, {200, 300}, 0, 3);
    f.drawing().shape(0)->selected = true;
    f.drawing().currentIndex = 0;
    auto dark = [](const QImage &image, int x, int y) { return image.pixelColor(x, y).lightness() < 128; };
    int from = 100;
    // Two drags in a row, from 100 to 130 and from 130 to 160, each start from the line's latest
    // place.
    for (int to : {130, 160}) {
        QTest::mousePress(&f.surface(), Qt::LeftButton, {}, {150, from});
        f.move({150, to});
        const QImage during = f.surface().grab().toImage();
        // "Dark" means lightness below 128. During each drag the new place is drawn, the old place
        // is clear and the other line at y = 300 still shows.
        EXPECT_TRUE(dark(during, 150, to)) << to;
        EXPECT_FALSE(dark(during, 150, from)) << to;
        EXPECT_TRUE(dark(during, 150, 300)) << to;
        QTest::mouseRelease(&f.surface(), Qt::LeftButton, {}, {150, to});
        from = to;
    }
}
