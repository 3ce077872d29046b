/*
 * Tests of the Drawing model on its own: each test builds a drawing with testDrawing, which
 * measures text at 10 pixels per character, adds shapes through its Create calls and checks their
 * flags, order and points. Picking runs MarkShapesAt, then PickLine, then an edit. Clipboard tests
 * run CutSelected or CopySelected, then PasteShapes. A deleted shape keeps its place in the list
 * with hidden set. Zoom tests check that screen points (pt) and base points (base) keep the ratio
 * of the zoom factor.
 */
#include "DrawingTestSupport.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLTexture.h"

#include <gtest/gtest.h>

namespace {

// Adds a line of colour 0 and width 1 between the two points and returns what CreateLine returns.
OGLLine *line(Drawing &d, int x1, int y1, int x2, int y2) {
    return d.CreateLine({x1, y1}, {x2, y2}, 0, 1.0f);
}

// Deleted shapes stay in the list with hidden set, so shapeCount alone would count them too.
int visibleCount(const Drawing &d) {
    int n = 0;
    for (int i = 0; i < d.shapeCount(); ++i)
        n += d.shape(i)->hidden ? 0 : 1;
    return n;
}

TEST(DrawingTest, DeleteWhilePickedDeletesThatShape) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 0, 50, 100, 50);
    OGLLine *b = line(*d, 50, 0, 50, 100);
    OGLLine *other = line(*d, 0, 200, 100, 200);
    other->selected = true;
    // Both crossing lines pass through (50,50); the line at y 200 is not marked.
    EXPECT_EQ(d->MarkShapesAt(50, 50).lines, 2);
    // Picks count from the top, so index 2 is the line created first.
    ASSERT_TRUE(d->PickLine(2));  // the lower one: a
    EXPECT_EQ(d->pickedShape(), a);
    // Picking clears the selection made before it.
    EXPECT_FALSE(other->selected);
    // Cleared so that the last check shows the deletion itself sets modified.
    d->modified = false;
    d->DeleteSelected();
    EXPECT_TRUE(a->hidden);
    EXPECT_FALSE(b->hidden);
    EXPECT_FALSE(other->hidden);
    EXPECT_FALSE(d->pickedShown);
    EXPECT_TRUE(d->modified);
}

TEST(DrawingTest, CutOfThePickedShapePutsItBack) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 0, 50, 100, 50);
    line(*d, 50, 0, 50, 100);
    d->MarkShapesAt(50, 50);
    ASSERT_TRUE(d->PickLine(2));
    d->CutSelected();
    EXPECT_TRUE(a->hidden);
    EXPECT_FALSE(d->pickedShown);
    ASSERT_EQ(d->clipboard().size(), 1u);
    d->PasteShapes();
    // Pasted five pixels right and down of the cut line's (0,50), after the two existing shapes.
    EXPECT_EQ(static_cast<OGLLine *>(d->shape(2))->pt1, QPoint(5, 55));
}

TEST(DrawingTest, CutPastePasteAgain) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 10, 10, 30, 10);
    a->selected = true;
    d->CutSelected();
    EXPECT_TRUE(a->hidden);
    d->PasteShapes();
    ASSERT_EQ(d->shapeCount(), 2);
    auto *first = static_cast<OGLLine *>(d->shape(1));
    // Each paste moves five pixels further from the source: (10,10), then (15,15), then (20,20).
    EXPECT_EQ(first->pt1, QPoint(15, 15));
    EXPECT_TRUE(first->selected);
    d->PasteShapes();
    auto *second = static_cast<OGLLine *>(d->shape(2));
    EXPECT_EQ(second->pt1, QPoint(20, 20));
    EXPECT_EQ(d->lastLine, second);
    EXPECT_FALSE(first->selected);
}

TEST(DrawingTest, CopyAfterCutLeavesClipboardEmpty) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 10, 10, 30, 10);
    a->selected = true;
    d->CutSelected();
    // With the cut line hidden nothing is selected, so the copy leaves an empty clipboard and the
    // paste adds nothing.
    d->CopySelected();
    EXPECT_TRUE(d->clipboard().empty());
    d->PasteShapes();
    EXPECT_EQ(d->shapeCount(), 1);
}

TEST(DrawingTest, BandOverOneMemberSelectsTheGroup) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 0, 0, 10, 0);
    OGLLine *b = line(*d, 100, 100, 110, 100);
    OGLLine *c = line(*d, 200, 200, 210, 200);
    a->selected = b->selected = true;
    ASSERT_TRUE(d->GroupSelected());
    d->DeselectAll();
    // The band covers only b's (100,100)-(110,100), yet a comes along as b's group member.
    d->SelectInRect({95, 95}, {120, 120});
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_FALSE(c->selected);
    // A deleted member is not selected with its group.
    d->DeselectAll();
    a->hidden = true;
    d->SelectInRect({95, 95}, {120, 120});
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(d->HasSingleSelection());
    // Only b, at index 1, remains selected once a is hidden.
    EXPECT_EQ(d->currentIndex, 1);
}

TEST(DrawingTest, PickListCountsFromTheTop) {
    auto d = testDrawing();
    OGLLine *lower = line(*d, 0, 50, 100, 50);
    ShapeFont font;
    font.height = -12;
    // Ten characters at 10 px make the text span x 40 to 140, so it covers (50,50).
    d->CommitText(QStringLiteral("abcdefghij"), {40, 45}, font);
    OGLLine *upper = line(*d, 50, 0, 50, 100);
    // A rectangle far from the point, so the rectangle count stays zero.
    d->CreateRectangle({300, 300}, {400, 400}, 0, 0, 0, 1.0f);
    const Drawing::ShapeCounts counts = d->MarkShapesAt(50, 50);
    EXPECT_EQ(counts.texts, 1);
    EXPECT_EQ(counts.lines, 2);
    EXPECT_EQ(counts.rectangles, 0);
    ASSERT_TRUE(d->PickLine(1));
    EXPECT_EQ(d->pickedShape(), upper);
    EXPECT_TRUE(upper->selected);
    EXPECT_FALSE(lower->marked);
    // The picked shape is drawn last, selected.
    RecordingCanvas canvas;
    d->PaintShapes(canvas);
    EXPECT_EQ(canvas.calls.back().op, CanvasCall::Rectangle);  // its handle
    // The rectangle's first corner is three pixels left of and above the upper line's end at
    // (50,100).
    EXPECT_EQ(canvas.calls.back().points[0], QPoint(47, 97));
}

TEST(DrawingTest, GroupRefusedWhenAMemberIsGrouped) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 0, 0, 10, 0);
    OGLLine *b = line(*d, 0, 10, 10, 10);
    OGLLine *c = line(*d, 0, 20, 10, 20);
    a->selected = b->selected = true;
    ASSERT_TRUE(d->GroupSelected());
    c->selected = true;
    // Refused because a and b already belong to a group; the counter stays at its one group.
    EXPECT_FALSE(d->GroupSelected());
    EXPECT_FALSE(c->grouped);
    EXPECT_EQ(d->groupCounter, 1);
    d->UngroupSelected();
    EXPECT_FALSE(a->grouped);
    EXPECT_EQ(a->groupId, -1);
}

TEST(DrawingTest, InsertionGoesBelowPinnedShapes) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 0, 0, 1, 0);
    OGLLine *b = line(*d, 0, 1, 1, 1);
    OGLLine *p1 = line(*d, 0, 2, 1, 2);
    OGLLine *p2 = line(*d, 0, 3, 1, 3);
    d->currentIndex = 2;
    // BringToTop moves the shape at index 2 to the top and pins it.
    d->BringToTop();  // a, b, p2, p1
    d->currentIndex = 2;
    d->BringToTop();  // a, b, p1, p2
    ASSERT_EQ(d->pinnedCount, 2);
    // A new shape goes in just below the two pinned shapes, at index 2.
    OGLLine *c = line(*d, 0, 4, 1, 4);
    const OGLShape *expected[] = {a, b, c, p1, p2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d->shape(i), expected[i]) << i;
}

TEST(DrawingTest, BringingAPinnedShapeToTopAgainKeepsTheCount) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 0, 0, 1, 0);
    line(*d, 0, 1, 1, 1);
    d->currentIndex = 0;
    // Bringing the already pinned line up again adds no second pin.
    d->BringToTop();
    d->BringToTop();
    d->BringToTop();
    EXPECT_EQ(d->pinnedCount, 1);
    // Inserted below the single pinned line, at index 1.
    OGLLine *c = line(*d, 0, 4, 1, 4);
    EXPECT_EQ(d->shape(1), c);
    EXPECT_EQ(d->shape(2), a);
    EXPECT_LE(d->pinnedCount, d->shapeCount());
}

TEST(DrawingTest, FindSnapPoint) {
    auto d = testDrawing();
    ShapeFont font;
    OGLTexture *t = d->CommitText(QStringLiteral("abc"), {0, 0}, font);
    OGLLine *target = line(*d, 0, 100, 200, 100);
    t->selected = true;
    QPoint from(-1, -1), to(-1, -1);
    // With only a text selected no snap is found, and from and to are left as they were.
    EXPECT_FALSE(d->FindSnapPoint(from, to));
    EXPECT_EQ(from, QPoint(-1, -1));
    OGLRectangle *r = d->CreateRectangle({50, 40}, {90, 96}, 0, 0, 0, 1.0f);
    r->selected = true;
    ASSERT_TRUE(d->FindSnapPoint(from, to));
    // The rectangle's corner (90,96) lies 4 pixels above the line at y 100.
    EXPECT_EQ(from, QPoint(90, 96));  // bottom-right comes before bottom-middle
    EXPECT_EQ(to, QPoint(90, 100));
    (void)target;
}

TEST(DrawingTest, DeletedShapesAreOutOfSelectionAndHits) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 0, 50, 100, 50);
    a->selected = true;
    d->DeleteSelected();
    // After deletion the shape is left out of hits, selection, bands, marks and picks, even with a
    // stale selected flag.
    EXPECT_FALSE(d->HitAnyShape(50, 50));
    a->selected = true;  // a stale flag on a deleted shape
    EXPECT_FALSE(d->HasSelection());
    d->SelectInRect({0, 0}, {200, 200});
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(d->MarkShapesAt(50, 50).total(), 0);
    EXPECT_FALSE(d->PickLine(1));
}

TEST(DrawingTest, PasteAtZoomKeepsPlaceAfterSave) {
    auto d = testDrawing();
    d->SetZoomFactor(2.0);
    // At zoom 2, screen (20,20) is base (10,10).
    OGLLine *a = d->CreateLine({20, 20}, {60, 20}, 0, 1.0f);  // base (10,10)-(30,10)
    ShapeFont font;
    font.height = -12;
    font.size = 9;
    OGLTexture *t = d->CommitText(QStringLiteral("abc"), {40, 40}, font);
    a->selected = t->selected = true;
    d->CopySelected();
    d->PasteShapes();
    auto *copy = static_cast<OGLLine *>(d->shape(2));
    // The copy lands 2 base units (4 screen pixels) from the original at this zoom.
    EXPECT_EQ(copy->pt1, QPoint(24, 24));
    EXPECT_EQ(copy->base1, QPoint(12, 12));
    auto *textCopy = static_cast<OGLTexture *>(d->shape(3));
    EXPECT_EQ(textCopy->baseFontSize, 9);
    EXPECT_EQ(textCopy->baseFontHeight, -12);
    // The base size 9 shown at zoom 2.
    EXPECT_EQ(textCopy->GetFontSize(), 18);
    d->SetZoomFactor(1.0);
    // At zoom 1 the screen points equal the copy's base points, (12,12) and (32,12).
    EXPECT_EQ(copy->pt1, QPoint(12, 12));
    EXPECT_EQ(copy->pt2, QPoint(32, 12));
}

TEST(DrawingTest, ShapesCreatedAtZoomAreBuiltAtZoomOne) {
    auto d = testDrawing();
    d->SetZoomFactor(2.0);
    // Base points are screen points halved and truncated: 31 becomes 15. pt2 is then rebuilt from
    // base as (30,20).
    OGLLine *l = d->CreateLine({10, 10}, {31, 20}, 0, 1.0f);
    EXPECT_EQ(l->base1, QPoint(5, 5));
    EXPECT_EQ(l->base2, QPoint(15, 10));
    EXPECT_EQ(l->pt2, QPoint(30, 20));
    EXPECT_TRUE(d->modified);
    EXPECT_EQ(d->lastLine, l);
}

TEST(DrawingTest, ZoomIsPerDrawing) {
    auto first = testDrawing();
    // The zoom of the first drawing leaves the second at 1, where base equals screen.
    first->SetZoomFactor(3.0);
    auto second = testDrawing();
    EXPECT_EQ(second->GetZoomFactor(), 1.0);
    OGLLine *l = second->CreateLine({30, 30}, {60, 30}, 0, 1.0f);
    EXPECT_EQ(l->base1, QPoint(30, 30));
}

TEST(DrawingTest, ZoomAndCropTakeThePickedShape) {
    auto d = testDrawing();
    OGLLine *a = line(*d, 10, 50, 100, 50);
    d->MarkShapesAt(50, 50);
    ASSERT_TRUE(d->PickLine(1));
    // Zoom 2 doubles the picked line's (10,50) to (20,100).
    d->SetZoomFactor(2.0);
    EXPECT_EQ(a->pt1, QPoint(20, 100));
    // Shifts by (-10,-20) on screen: (20,100) becomes (10,80) and base (5,40).
    d->TranslateBy(0, 0, 10, 20);
    EXPECT_EQ(a->pt1, QPoint(10, 80));
    EXPECT_EQ(a->base1, QPoint(5, 40));
    EXPECT_EQ(visibleCount(*d), 1);
}

} // namespace
