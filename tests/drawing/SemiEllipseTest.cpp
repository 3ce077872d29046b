/*
 * Tests of OGLSemiEllipse, a half circle on the diameter between its two end points. The tests
 * cover the angle table from SemiEllipseAngles, which side the arc bulges to, hits and the body
 * cursor, band selection, and zoom from base points. They also check that centre, radius and
 * angles, current and base, stay in step with every edit, and that thin outlines can be drawn
 * selected.
 */
#include "DrawingTestSupport.h"
#include "OGLSemiEllipse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

namespace {

// In each table row the end angle is the start plus 180. For (0, 0) to (100, 50), the direction of
// about 26.6 degrees gives end 26 and start -154.
TEST(SemiEllipseTest, AnglesTable) {
    struct Case {
        QPoint a, b;
        int start, end;
    } cases[] = {
        {{0, 0}, {100, 50}, -154, 26},   {{0, 50}, {100, 0}, 154, 334},  {{0, 100}, {200, 100}, -180, 0},
        {{100, 0}, {0, 50}, -26, 154},   {{100, 50}, {0, 0}, 26, 206},   {{200, 100}, {0, 100}, 0, 180},
        {{100, 0}, {100, 200}, -90, 90}, {{100, 200}, {100, 0}, 90, 270}, {{5, 5}, {5, 5}, 11, 22},
    };
    for (const Case &c : cases) {
        // Seeding with 11 and 22 shows that coincident ends, (5, 5) to (5, 5), leave both outputs
        // untouched.
        int start = 11, end = 22;
        SemiEllipseAngles(c.a.x(), c.a.y(), c.b.x(), c.b.y(), start, end);
        EXPECT_EQ(start, c.start) << c.a.x() << "," << c.a.y() << " " << c.b.x() << "," << c.b.y();
        EXPECT_EQ(end, c.end);
    }
}

// A left-to-right diameter draws one open arc from -180 to 0, through -90, so it bulges upward.
// Reversing the ends bulges it down, and a downward vertical diameter bulges right. The centre of
// (-3, 0) and (0, 0) is -1.5, which drops its fraction to -1. With the style value 2, the width
// reads back as 1 though 3 was passed.
TEST(SemiEllipseTest, ExampleDiameters) {
    auto d = testDrawing();
    OGLSemiEllipse up(d.get(), 0, 100, 200, 100, 0, 0, 0, 1.0f);
    EXPECT_EQ(up.GetCenter(), QPoint(100, 100));
    EXPECT_EQ(up.GetRadius(), 100.0);
    RecordingCanvas canvas;
    up.Draw(canvas);
    const auto arcs = canvas.of(CanvasCall::Arc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0].points[0], QPoint(100, 100));
    EXPECT_EQ(arcs[0].radius, 100.0);
    EXPECT_EQ(arcs[0].angles, std::make_pair(-180, 0));  // through -90: up
    EXPECT_FALSE(arcs[0].closed);
    OGLSemiEllipse down(d.get(), 200, 100, 0, 100, 0, 0, 0, 1.0f);
    EXPECT_EQ(down.GetStartAngle(), 0);
    EXPECT_TRUE(down.HitTest(100, 200));
    OGLSemiEllipse right(d.get(), 100, 0, 100, 200, 0, 0, 0, 1.0f);
    EXPECT_TRUE(right.HitTest(200, 100));
    EXPECT_FALSE(right.HitTest(0, 100));
    OGLSemiEllipse odd(d.get(), -3, 0, 0, 0, 0, 0, 0, 1.0f);
    EXPECT_EQ(odd.GetCenter().x(), -1);
    OGLSemiEllipse fillOnly(d.get(), 0, 0, 10, 0, 2, 0, 0, 3.0f);
    EXPECT_EQ(fillOnly.GetWidth(), 1.0f);
}

// For the unfilled shape, the straight diameter is not a hit, yet BodyCursor still gives crSizeAll
// there. With style 1, the inside of the half is a hit, but the side beyond the diameter is not.
TEST(SemiEllipseTest, DiameterIsBodyButNotHit) {
    auto d = testDrawing();
    OGLSemiEllipse s(d.get(), 0, 100, 200, 100, 0, 0, 0, 1.0f);
    EXPECT_FALSE(s.HitTest(60, 100));
    EXPECT_EQ(s.BodyCursor(60, 100), OGLShape::crSizeAll);
    OGLSemiEllipse filled(d.get(), 0, 100, 200, 100, 1, 0, 0, 1.0f);
    EXPECT_TRUE(filled.HitTest(100, 50));
    EXPECT_FALSE(s.HitTest(100, 50));
    EXPECT_FALSE(filled.HitTest(100, 150));  // other side of the diameter
}

TEST(SemiEllipseTest, BandSelectionOfLeftToRightDiameter) {
    auto d = testDrawing();
    OGLSemiEllipse s(d.get(), 0, 100, 200, 100, 0, 0, 0, 1.0f);
    // The arc has centre (100, 100) and radius 100. At y = 5 it runs through x of about 69 and
    // 131, both inside 60..140. At y = 3 it runs through x of about 76 and 124, outside 90..110,
    // so only the rectangle's side edges meet the arc, and that is not a hit.
    EXPECT_TRUE(s.IntersectsRect(60, -10, 140, 5));  // the bottom edge crosses the arc
    EXPECT_FALSE(s.IntersectsRect(90, -5, 110, 3));  // only the side edges cross it
    EXPECT_TRUE(s.IntersectsRect(190, 90, 210, 110));   // an end inside
    EXPECT_FALSE(s.IntersectsRect(80, 150, 120, 250));  // the lower, missing half
}

// Zoom works from the base points, so 2 doubles (3, 7) and 1 restores the exact ends and the
// width.
TEST(SemiEllipseTest, ZoomTwoAndBack) {
    auto d = testDrawing();
    OGLSemiEllipse s(d.get(), 3, 7, 101, 55, 0, 0, 0, 2.5f);
    s.ZoomShape(2.0);
    EXPECT_EQ(s.pt1, QPoint(6, 14));
    s.ZoomShape(1.0);
    EXPECT_EQ(s.pt1, QPoint(3, 7));
    EXPECT_EQ(s.pt2, QPoint(101, 55));
    EXPECT_EQ(s.width, 2.5f);
}

// The centre, radius and angles, current and base, after each edit are
// those of a new half circle on the same ends, whether or not they were
// asked for before the edit.
TEST(SemiEllipseTest, DerivedValuesFollowEveryEdit) {
    auto d = testDrawing();
    // Each shape starts at (20, 100)-(120, 60). Asking GetRadius first makes values worked out
    // before the edit visible if they were not refreshed.
    d->SetZoomFactor(2.0);  // base ends differ from the ends after an edit
    using Edit = std::function<void(OGLSemiEllipse &)>;
    const std::pair<const char *, Edit> edits[] = {
        {"MoveBy", [](OGLSemiEllipse &s) { s.MoveBy(0, 0, 13, -7); }},
        {"MoveConstrained", [](OGLSemiEllipse &s) { s.MoveConstrained(0, 0, 40, 3); }},
        {"DragHandle start", [](OGLSemiEllipse &s) {
             // HandleHitTest on pt1 makes the start the active handle for the drag.
             s.HandleHitTest(s.pt1.x(), s.pt1.y());
             s.DragHandle(0, 0, 150, 90);  // across the other end
         }},
        {"DragHandle end", [](OGLSemiEllipse &s) {
             s.HandleHitTest(s.pt2.x(), s.pt2.y());
             s.DragHandle(0, 0, -31, 77);
         }},
        {"ZoomShape 3", [](OGLSemiEllipse &s) { s.ZoomShape(3.0); }},
        {"ZoomShape 1 after a move", [](OGLSemiEllipse &s) {
             s.MoveBy(0, 0, 9, 9);
             s.ZoomShape(1.0);
         }},
        {"ZoomShape 0", [](OGLSemiEllipse &s) { s.ZoomShape(0.0); }},
        {"TranslateBy", [](OGLSemiEllipse &s) { s.TranslateBy(10, 20, 3, 5); }},
    };
    for (const auto &[name, edit] : edits) {
        for (bool askedBefore : {false, true}) {
            OGLSemiEllipse s(d.get(), 20, 100, 120, 60, 0, 0, 0, 1.0f);
            if (askedBefore)
                s.GetRadius();
            edit(s);
            // Reference shapes built on the edited current ends and on the base ends give the
            // expected derived values.
            const OGLSemiEllipse now(d.get(), s.pt1.x(), s.pt1.y(), s.pt2.x(), s.pt2.y(), 0, 0, 0, 1.0f);
            const OGLSemiEllipse base(d.get(), s.base1.x(), s.base1.y(), s.base2.x(), s.base2.y(), 0, 0, 0, 1.0f);
            SCOPED_TRACE(std::string(name) + (askedBefore ? ", asked before" : ""));
            EXPECT_EQ(s.GetCenter(), now.GetCenter());
            EXPECT_EQ(s.GetRadius(), now.GetRadius());
            EXPECT_EQ(s.GetStartAngle(), now.GetStartAngle());
            EXPECT_EQ(s.GetEndAngle(), now.GetEndAngle());
            EXPECT_EQ(s.GetBaseCenter(), base.GetCenter());
            EXPECT_EQ(s.GetBaseRadius(), base.GetRadius());
            EXPECT_EQ(s.GetBaseStartAngle(), base.GetStartAngle());
            EXPECT_EQ(s.GetBaseEndAngle(), base.GetEndAngle());
        }
    }
}

// Ends dragged together keep the angles they had, also on a shape whose
// angles were never asked for.
TEST(SemiEllipseTest, CoincidentEndsKeepTheirAngles) {
    auto d = testDrawing();
    const OGLSemiEllipse before(d.get(), 20, 100, 120, 60, 0, 0, 0, 1.0f);
    // The drag of (-100, 40) takes the end from (120, 60) onto the start at (20, 100). The radius
    // becomes 0, but both current and base angles stay at those of the original ends.
    ASSERT_EQ(before.GetStartAngle(), 159);
    for (bool askedBefore : {false, true}) {
        OGLSemiEllipse s(d.get(), 20, 100, 120, 60, 0, 0, 0, 1.0f);
        if (askedBefore)
            s.GetStartAngle();
        s.HandleHitTest(120, 60);
        s.DragHandle(0, 0, -100, 40);
        ASSERT_EQ(s.pt1, s.pt2);
        EXPECT_EQ(s.GetStartAngle(), before.GetStartAngle()) << askedBefore;
        EXPECT_EQ(s.GetEndAngle(), before.GetEndAngle());
        EXPECT_EQ(s.GetBaseStartAngle(), before.GetStartAngle());
        EXPECT_EQ(s.GetBaseEndAngle(), before.GetEndAngle());
        EXPECT_EQ(s.GetRadius(), 0.0);
    }
}

// With style 1, a 0.5 outline and fill 0xFFFFFF, the fill is one closed arc drawn with a clear
// pen. The last handle rectangle is outlined in colour 0. The drawing call must return even at
// this width.
TEST(SemiEllipseTest, SelectedDashesEndForThinWidths) {
    auto d = testDrawing();
    OGLSemiEllipse s(d.get(), 0, 100, 200, 100, 1, 0, 0xFFFFFF, 0.5f);
    RecordingCanvas canvas;
    s.DrawSelected(canvas);
    const auto fills = canvas.of(CanvasCall::Arc);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_TRUE(fills[0].closed);
    EXPECT_EQ(fills[0].pen.style, ShapeCanvas::PenClear);
    EXPECT_EQ(canvas.of(CanvasCall::Rectangle).back().pen.color, 0u);
}

} // namespace
