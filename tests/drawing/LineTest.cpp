/*
 * Tests of OGLLine on drawings from testDrawing. They cover the hit band around a segment,
 * constrained and plain moves measured from the drag origin, zoom worked out from base
 * coordinates, snapping, rectangle selection, and handle hits and drags. Selection drawing is
 * checked through the pen, colour and points of the calls a RecordingCanvas records.
 */
#include "DrawingTestSupport.h"
#include "OGLLine.h"

#include <gtest/gtest.h>

namespace {

// A segment from a to b, a probe point, and whether HitTest on the probe should report a hit.
struct HitCase {
    const char *name;
    QPoint a, b;
    QPoint probe;
    bool hit;
};

// Horizontal and vertical lines hit within 2 pixels across and miss at 3. At 45 degrees, a
// vertical offset of 3 (about 2.1 across) hits and 4 (about 2.8 across) misses. A probe one pixel
// past the end misses, and a zero-length line behaves as a horizontal one.
TEST(LineTest, HitTestBands) {
    const HitCase cases[] = {
        {"horizontal above by 2", {0, 50}, {100, 50}, {50, 48}, true},
        {"horizontal below by 2", {0, 50}, {100, 50}, {50, 52}, true},
        {"horizontal above by 3", {0, 50}, {100, 50}, {50, 47}, false},
        {"horizontal below by 3", {0, 50}, {100, 50}, {50, 53}, false},
        {"horizontal past the end", {0, 50}, {100, 50}, {101, 50}, false},
        {"vertical beside by 2", {50, 0}, {50, 100}, {52, 50}, true},
        {"vertical beside by 3", {50, 0}, {50, 100}, {47, 50}, false},
        {"45 degrees inside the band", {0, 0}, {100, 100}, {50, 53}, true},
        {"45 degrees outside the band", {0, 0}, {100, 100}, {50, 54}, false},
        {"45 degrees other side", {0, 0}, {100, 100}, {53, 50}, true},
        {"falling 45 degrees", {0, 100}, {100, 0}, {50, 53}, true},
        {"falling 45 degrees outside", {0, 100}, {100, 0}, {50, 54}, false},
        {"zero length as horizontal", {10, 10}, {10, 10}, {10, 12}, true},
    };
    auto d = testDrawing();
    for (const HitCase &c : cases) {
        OGLLine line(d.get(), c.a.x(), c.a.y(), c.b.x(), c.b.y(), 0, 1.0f);
        EXPECT_EQ(line.HitTest(c.probe.x(), c.probe.y()), c.hit) << c.name;
    }
}

// Each MoveConstrained offset is measured from the position before the drag, not from the previous
// result. After the diagonal move, a drag of (-100, 0) lands at (-100, 0) rather than (-40, 60).
TEST(LineTest, MoveConstrainedThirtyDegreeRule) {
    auto d = testDrawing();
    OGLLine line(d.get(), 0, 0, 10, 0, 0, 1.0f);
    // 29.7 degrees from the vertical: along the axis.
    line.MoveConstrained(0, 0, 57, 100);
    EXPECT_EQ(line.pt1, QPoint(0, 100));
    // 31 degrees: diagonal by the smaller offset.
    line.MoveConstrained(0, 0, 60, 100);
    EXPECT_EQ(line.pt1, QPoint(60, 60));
    EXPECT_EQ(line.pt2, QPoint(70, 60));
    line.MoveConstrained(0, 0, -100, 0);
    EXPECT_EQ(line.pt1, QPoint(-100, 0));
    // Back to the start: the origin.
    line.MoveConstrained(5, 5, 5, 5);
    EXPECT_EQ(line.pt1, QPoint(0, 0));
    EXPECT_EQ(line.pt2, QPoint(10, 0));
}

TEST(LineTest, ZoomIsAbsoluteAndExact) {
    auto d = testDrawing();
    OGLLine line(d.get(), 7, 13, 101, 57, 0, 2.5f);
    line.ZoomShape(1.2);
    EXPECT_EQ(line.pt1, QPoint(8, 15));
    line.ZoomShape(1.2);
    EXPECT_EQ(line.pt1, QPoint(8, 15));
    line.ZoomShape(1.0);
    EXPECT_EQ(line.pt1, QPoint(7, 13));
    EXPECT_EQ(line.pt2, QPoint(101, 57));
    EXPECT_EQ(line.width, 2.5f);
    // A factor <= 0 keeps the geometry and re-anchors the drag origin.
    line.MoveConstrained(0, 0, 10, 0);
    // After the 10-pixel move, pt1 is (17, 13). Zoom 0 leaves it there and sets origin1 to it, so
    // later drags start from the moved position.
    line.ZoomShape(0);
    EXPECT_EQ(line.pt1, QPoint(17, 13));
    EXPECT_EQ(line.origin1, QPoint(17, 13));
}

// At zoom 2, screen (20, 20) is base (10, 10), and a 10-pixel screen move shifts the base by 5.
// Back at zoom 1, the screen point equals the base (15, 10).
TEST(LineTest, MoveAtZoomTwoMovesBaseByHalf) {
    auto d = testDrawing();
    d->SetZoomFactor(2.0);
    OGLLine *line = d->CreateLine({20, 20}, {60, 20}, 0, 1.0f);
    EXPECT_EQ(line->base1, QPoint(10, 10));
    line->MoveBy(0, 0, 10, 0);
    EXPECT_EQ(line->base1, QPoint(15, 10));
    d->SetZoomFactor(1.0);
    EXPECT_EQ(line->pt1, QPoint(15, 10));
}

TEST(LineTest, SnapOntoFlatObliqueLine) {
    auto d = testDrawing();
    OGLLine line(d.get(), 0, 0, 100, 50, 0, 1.0f);
    // The line falls 50 over 100, so at x = 40 it lies at y = 20. A probe 6 below is within the
    // band and takes the line's y while keeping its x. A probe 40 away is returned unchanged.
    EXPECT_EQ(line.SnapPoint(40, 26), QPoint(40, 20));
    EXPECT_EQ(line.SnapPoint(40, 60), QPoint(40, 60));  // outside the band
}

TEST(LineTest, IntersectsRectCrossingVersusBesideExtension) {
    auto d = testDrawing();
    OGLLine line(d.get(), 0, 0, 100, 100, 0, 1.0f);
    // The rectangle from (40, 30) to (60, 70) straddles the diagonal with neither end inside. The
    // second rectangle lies on the diagonal's continuation beyond (100, 100), which is not part of
    // the line.
    EXPECT_TRUE(line.IntersectsRect(40, 30, 60, 70));    // crossed, no end inside
    EXPECT_FALSE(line.IntersectsRect(140, 130, 160, 170)); // on the extension
    EXPECT_TRUE(line.IntersectsRect(90, 90, 120, 120));  // end inside
}

// The line colour is complemented only when it equals backColor: 0xFFFFFF minus 0x00FF00 is
// 0xFF00FF. Any other colour, such as 0x0000FF, is drawn as is.
TEST(LineTest, SelectionColourComplementedOnlyOnBackground) {
    auto d = testDrawing();
    d->backColor = 0x00FF00;
    RecordingCanvas canvas;
    OGLLine same(d.get(), 0, 0, 100, 0, 0x00FF00, 1.0f);
    same.DrawSelected(canvas);
    EXPECT_EQ(canvas.of(CanvasCall::LineTo).front().pen.color, 0xFF00FFu);
    canvas.calls.clear();
    OGLLine other(d.get(), 0, 0, 100, 0, 0x0000FF, 1.0f);
    other.DrawSelected(canvas);
    EXPECT_EQ(canvas.of(CanvasCall::LineTo).front().pen.color, 0x0000FFu);
}

// At zoom 1.2 with width 4, the drawn handle reaches 4 pixels from the end, with a pen of width 2.
// HandleHitTest still answers within 3 pixels: (103, 3) hits the end handle at (100, 0), and (104,
// 0) misses.
TEST(LineTest, WideLineHandlesAtZoom) {
    auto d = testDrawing();
    d->SetZoomFactor(1.2);
    OGLLine line(d.get(), 0, 0, 100, 0, 0, 4.0f);
    RecordingCanvas canvas;
    line.DrawSelected(canvas);
    const auto handles = canvas.of(CanvasCall::Rectangle);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0].points[0], QPoint(-4, -4));
    EXPECT_EQ(handles[0].points[1], QPoint(4, 4));
    EXPECT_EQ(handles[0].pen.width, 2);
    // The handle test keeps half-size 3.
    line.HitTest(50, 0);
    EXPECT_EQ(line.HandleHitTest(103, 3), OGLShape::crSizeNWSE);
    EXPECT_EQ(line.HandleHitTest(104, 0), OGLShape::crNo);
    // Start handle wins where both overlap.
    OGLLine dot(d.get(), 5, 5, 6, 5, 0, 1.0f);
    EXPECT_EQ(dot.HandleHitTest(5, 5), OGLShape::crSizeNESW);
    EXPECT_EQ(dot.activeHandle, 1);
}

// At zoom 0.5 with width 0.1, drawing the selection must still finish and show dashes. A 3-pixel
// line of width 2 is shorter than one dash step, so only its two handle rectangles appear.
TEST(LineTest, DashesAdvanceForThinLines) {
    auto d = testDrawing();
    d->SetZoomFactor(0.5);
    OGLLine line(d.get(), 0, 0, 40, 0, 0, 0.1f);
    RecordingCanvas canvas;
    line.DrawSelected(canvas);  // must end
    EXPECT_FALSE(canvas.of(CanvasCall::LineTo).empty());
    // A line shorter than one dash step shows only its handles.
    OGLLine shortLine(d.get(), 0, 0, 3, 0, 0, 2.0f);
    canvas.calls.clear();
    shortLine.DrawSelected(canvas);
    EXPECT_TRUE(canvas.of(CanvasCall::LineTo).empty());
    EXPECT_EQ(canvas.of(CanvasCall::Rectangle).size(), 2u);
}

// HandleHitTest at (100, 0) picks the end handle. MoveBy shifts both ends to (10, 10) and (110,
// 10), then DragHandle moves only the end by 5, to (115, 10).
TEST(LineTest, DragHandleAfterMoveKeepsTheMove) {
    auto d = testDrawing();
    OGLLine line(d.get(), 0, 0, 100, 0, 0, 1.0f);
    ASSERT_EQ(line.HandleHitTest(100, 0), OGLShape::crSizeNWSE);
    line.MoveBy(0, 0, 10, 10);
    line.DragHandle(0, 0, 5, 0);
    EXPECT_EQ(line.pt1, QPoint(10, 10));
    EXPECT_EQ(line.pt2, QPoint(115, 10));
}

} // namespace
