// Rectangle and ellipse shapes.
#include "DrawingTestSupport.h"
#include "OGLEllipse.h"
#include "OGLRectangle.h"

#include <gtest/gtest.h>

namespace {

// All four corner orders, both diagonals each way, give top-left (10,20) and bottom-right (50,80).
// Handle 3 is the right middle: x 50, y (20+80)/2 = 50.
TEST(RectangleTest, CornersNormalisedFromEveryOrder) {
    auto d = testDrawing();
    const QPoint corners[4][2] = {{{10, 20}, {50, 80}}, {{50, 80}, {10, 20}}, {{50, 20}, {10, 80}}, {{10, 80}, {50, 20}}};
    for (const auto &c : corners) {
        OGLRectangle r(d.get(), c[0].x(), c[0].y(), c[1].x(), c[1].y(), 0, 0, 0, 1.0f);
        EXPECT_EQ(r.GetTopLeft(), QPoint(10, 20));
        EXPECT_EQ(r.GetBottomRight(), QPoint(50, 80));
        EXPECT_EQ(r.GetHandles()[3], QPoint(50, 50));
    }
}

// Fill style 2 with pen width 5 stores width 1.
TEST(RectangleTest, StyleTwoStoresWidthOne) {
    auto d = testDrawing();
    OGLRectangle r(d.get(), 0, 0, 10, 10, 2, 0, 0, 5.0f);
    EXPECT_EQ(r.GetWidth(), 1.0f);
    EXPECT_TRUE(r.HitTest(-0, 10));
    // x 11 is one beyond the right edge at 10 and misses.
    EXPECT_FALSE(r.HitTest(11, 5));
}

// With width 1 on a 0..100 by 0..60 box, y 2 hits and y 3 misses, so the outline's hit band
// reaches two pixels inside the edge. Inside, only the filled style hits.
TEST(RectangleTest, OutlineVersusFilledHit) {
    auto d = testDrawing();
    OGLRectangle outline(d.get(), 0, 0, 100, 60, 0, 0, 0, 1.0f);
    OGLRectangle filled(d.get(), 0, 0, 100, 60, 1, 0, 0, 1.0f);
    EXPECT_TRUE(outline.HitTest(50, 2));
    EXPECT_FALSE(outline.HitTest(50, 3));
    EXPECT_FALSE(outline.HitTest(50, 30));
    EXPECT_TRUE(filled.HitTest(50, 30));
    // A fill style from a damaged file hits as filled and draws nothing.
    OGLRectangle odd(d.get(), 0, 0, 100, 60, 7, 0, 0, 1.0f);
    EXPECT_TRUE(odd.HitTest(50, 30));
    RecordingCanvas canvas;
    odd.Draw(canvas);
    EXPECT_TRUE(canvas.calls.empty());
}

// (0,20) is the left-middle handle, y being half of 40; it gives the west-east cursor and active
// handle 8. Dragging it to x 100, past the right edge at 50, turns the box over: left becomes 50
// and right 100, and base1 follows.
TEST(RectangleTest, HandleDraggedAcrossTurnsTheBoxOver) {
    auto d = testDrawing();
    OGLRectangle r(d.get(), 0, 0, 50, 40, 0, 0, 0, 1.0f);
    ASSERT_EQ(r.HandleHitTest(0, 20), OGLShape::crSizeWE);
    EXPECT_EQ(r.activeHandle, 8);
    r.DragHandle(0, 20, 100, 20);
    EXPECT_EQ(r.GetTopLeft(), QPoint(50, 0));
    EXPECT_EQ(r.GetBottomRight(), QPoint(100, 40));
    EXPECT_EQ(r.base1, QPoint(50, 0));
}

// After the shift the corners show at (10,10) and (90,50), so (90,50) hits the bottom-right
// handle. Moving it 4 right gives (94,50), and base1 (5,5) is the shown top-left halved at zoom 2.
TEST(RectangleTest, HandlesFollowACropShift) {
    auto d = testDrawing();
    d->SetZoomFactor(2.0);
    OGLRectangle *r = d->CreateRectangle({20, 20}, {100, 60}, 0, 0, 0, 1.0f);
    d->TranslateBy(0, 0, 10, 10);
    EXPECT_EQ(r->GetHandles()[0], QPoint(10, 10));
    ASSERT_EQ(r->HandleHitTest(90, 50), OGLShape::crSizeNWSE);
    r->DragHandle(90, 50, 94, 50);
    EXPECT_EQ(r->GetTopLeft(), QPoint(10, 10));
    EXPECT_EQ(r->GetBottomRight(), QPoint(94, 50));
    EXPECT_EQ(r->base1, QPoint(5, 5));
}

// With a white fill the handles get a black pen and white brush. rects[0] is the fill and rects[1]
// the first handle.
TEST(RectangleTest, WhiteFillGivesBlackHandles) {
    auto d = testDrawing();
    OGLRectangle r(d.get(), 0, 0, 50, 40, 1, 0x0000FF, 0xFFFFFF, 1.0f);
    RecordingCanvas canvas;
    r.DrawSelected(canvas);
    const auto rects = canvas.of(CanvasCall::Rectangle);
    ASSERT_EQ(rects.size(), 9u);  // fill, then eight handles
    EXPECT_EQ(rects[1].pen.color, 0u);
    EXPECT_EQ(rects[1].brush.color, 0xFFFFFFu);
}

TEST(RectangleTest, BandInsideOutlineSelectsIt) {
    auto d = testDrawing();
    OGLRectangle r(d.get(), 0, 0, 100, 100, 0, 0, 0, 1.0f);
    // An outline-only rectangle is still selected by a band lying wholly inside it.
    EXPECT_TRUE(r.IntersectsRect(40, 40, 60, 60));
    EXPECT_FALSE(r.IntersectsRect(120, 40, 160, 60));
    EXPECT_TRUE(r.IntersectsRect(-10, 40, 110, 60));  // crosses both sides
}

// The centre is the box midpoint (150,125), the radii half the width, 50, and half the height, 25.
// Draw adds a cross of arms 4 pixels long each way, in the outline colour.
TEST(EllipseTest, CentreRadiiAndCross) {
    auto d = testDrawing();
    OGLEllipse e(d.get(), 100, 100, 200, 150, 0, 0x112233, 0, 1.0f);
    EXPECT_EQ(e.GetCenter(), QPoint(150, 125));
    EXPECT_EQ(e.GetRadiusX(), 50);
    EXPECT_EQ(e.GetRadiusY(), 25);
    RecordingCanvas canvas;
    e.Draw(canvas);
    const auto moves = canvas.of(CanvasCall::MoveTo);
    const auto lines = canvas.of(CanvasCall::LineTo);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].points[0], QPoint(146, 125));
    EXPECT_EQ(lines[0].points[0], QPoint(154, 125));
    EXPECT_EQ(moves[1].points[0], QPoint(150, 121));
    EXPECT_EQ(lines[1].points[0], QPoint(150, 129));
    EXPECT_EQ(lines[0].pen.color, 0x112233u);
}

TEST(EllipseTest, RingVersusFilledHit) {
    auto d = testDrawing();
    OGLEllipse ring(d.get(), 100, 100, 200, 150, 0, 0, 0, 1.0f);
    OGLEllipse filled(d.get(), 100, 100, 200, 150, 1, 0, 0, 1.0f);
    // A width-1 ring hits at 202 and at 198 around the right axis point 200, but not at the
    // centre. The filled ellipse hits at the centre but not exactly at (200,125).
    EXPECT_TRUE(ring.HitTest(202, 125));
    EXPECT_TRUE(ring.HitTest(198, 125));
    EXPECT_FALSE(ring.HitTest(150, 125));
    EXPECT_TRUE(filled.HitTest(150, 125));
    EXPECT_FALSE(filled.HitTest(200, 125));  // exactly on the outline's axis point
}

TEST(EllipseTest, SnapVerticalOnly) {
    auto d = testDrawing();
    OGLEllipse e(d.get(), 100, 100, 200, 150, 0, 0, 0, 1.0f);
    // Only y snaps: 104 near the top goes to 100 and 147 near the bottom goes to 150.
    EXPECT_EQ(e.SnapPoint(205, 125), QPoint(205, 125));  // q < 0
    EXPECT_EQ(e.SnapPoint(150, 104), QPoint(150, 100));
    EXPECT_EQ(e.SnapPoint(150, 147), QPoint(150, 150));
}

TEST(EllipseTest, BandSelection) {
    auto d = testDrawing();
    OGLEllipse e(d.get(), 100, 100, 200, 150, 0, 0, 0, 1.0f);
    EXPECT_TRUE(e.IntersectsRect(195, 120, 210, 130));   // the rightmost point
    EXPECT_FALSE(e.IntersectsRect(195, 145, 210, 160));  // a box corner outside the ellipse
}

// An ellipse given bottom-right first is normalised like its twin, so every probe and band answers
// the same.
TEST(EllipseTest, RightToLeftTestsLikeItsTwin) {
    auto d = testDrawing();
    OGLEllipse twin(d.get(), 100, 100, 200, 150, 0, 0, 0, 1.0f);
    OGLEllipse reversed(d.get(), 200, 150, 100, 100, 0, 0, 0, 1.0f);
    EXPECT_EQ(reversed.GetTopLeft(), twin.GetTopLeft());
    EXPECT_EQ(reversed.GetBottomRight(), twin.GetBottomRight());
    EXPECT_EQ(reversed.base1, twin.base1);
    EXPECT_EQ(reversed.origin1, twin.origin1);
    const QPoint probes[] = {{202, 125}, {150, 125}, {150, 99}, {150, 104}, {120, 140}, {100, 125}};
    for (const QPoint &p : probes) {
        EXPECT_EQ(reversed.HitTest(p.x(), p.y()), twin.HitTest(p.x(), p.y())) << p.x() << "," << p.y();
        EXPECT_EQ(reversed.NearHitTest(p.x(), p.y()), twin.NearHitTest(p.x(), p.y()));
        EXPECT_EQ(reversed.SnapPoint(p.x(), p.y()), twin.SnapPoint(p.x(), p.y()));
    }
    EXPECT_EQ(reversed.IntersectsRect(195, 120, 210, 130), true);
    EXPECT_EQ(reversed.IntersectsRect(90, 90, 210, 160), true);
}

// With this fill the exported cross's pen comes out 0.
TEST(EllipseTest, ExportCrossIsByteComplement) {
    auto d = testDrawing();
    OGLEllipse e(d.get(), 0, 0, 40, 40, 1, 0, 0x80000005, 1.0f);  // window colour (white)
    RecordingCanvas canvas;
    e.DrawToCanvas(canvas);
    EXPECT_EQ(canvas.of(CanvasCall::LineTo).front().pen.color, 0u);
}

} // namespace
