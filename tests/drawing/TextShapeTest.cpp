/*
 * Tests text shapes (OGLTexture) made by Drawing::CommitText on a test drawing whose metrics give
 * 10 px per character at any font size. Each text's width is that measure plus a slant allowance
 * of int(0.36397 × font height). The tests cover hit boxes, zoom scaling and its exact reversal,
 * committing edits with Enter, the byte limits on text and font names, the bounds of the base font
 * size, and how a selected text is drawn.
 */
#include "DrawingTestSupport.h"
#include "Gb18030.h"
#include "OGLTexture.h"

#include <gtest/gtest.h>

namespace {

// Height -12 and size 9 at (10, 20) are the defaults every test builds on.
OGLTexture *addText(Drawing &d, const QString &text, int height = -12, int size = 9) {
    ShapeFont font;
    font.height = height;
    font.size = size;
    return d.CommitText(text, QPoint(10, 20), font);
}

TEST(TextShapeTest, WidthHasSlantAllowance) {
    auto d = testDrawing();
    OGLTexture *t = addText(*d, QStringLiteral("0123456789"));  // 100 px with the stub
    // 100 px plus int(0.36397 × 12) = 4 gives 104.
    EXPECT_EQ(t->GetTextWidth(), 104);
    // The hit box runs from x 10 to 114 and from y 20 to 32, with both ends included, so one pixel
    // past either edge misses.
    EXPECT_TRUE(t->HitTest(114, 32));
    EXPECT_FALSE(t->HitTest(115, 20));
    EXPECT_FALSE(t->HitTest(10, 33));
}

TEST(TextShapeTest, ZoomScalesPosHeightSizeAndBack) {
    auto d = testDrawing();
    OGLTexture *t = addText(*d, QStringLiteral("abc"));
    // At 1.2, size 9 becomes 10 (10.8 truncated), height -12 becomes -14 (-14.4), and the position
    // becomes (12, 24).
    d->SetZoomFactor(1.2);
    EXPECT_EQ(t->GetFontSize(), 10);
    EXPECT_EQ(t->GetFontHeight(), -14);
    EXPECT_EQ(t->pos, QPoint(12, 24));
    // The hit box follows the zoomed font.
    EXPECT_EQ(t->GetTextWidth(), 30 + 5);
    d->SetZoomFactor(1.0);
    EXPECT_EQ(t->GetFontSize(), 9);
    EXPECT_EQ(t->GetFontHeight(), -12);
    EXPECT_EQ(t->pos, QPoint(10, 20));
}

TEST(TextShapeTest, EnterCommitsOnlyNonEmptyEdits) {
    auto d = testDrawing();
    OGLTexture *t = addText(*d, QStringLiteral("old"));
    // A key other than Enter (13) returns false and leaves the text unchanged.
    EXPECT_FALSE(t->EditKeyDown(65, QStringLiteral("x")));
    EXPECT_EQ(t->GetText(), QStringLiteral("old"));
    // Enter with empty text is handled but keeps the old text.
    EXPECT_TRUE(t->EditKeyDown(13, QString()));
    EXPECT_EQ(t->GetText(), QStringLiteral("old"));
    EXPECT_TRUE(t->EditKeyDown(13, QStringLiteral("newer")));
    EXPECT_EQ(t->GetText(), QStringLiteral("newer"));
    // 50 px for five characters plus int(0.36397 × 12) = 4.
    EXPECT_EQ(t->GetTextWidth(), int(50 + 0.36397 * 12));
}

TEST(TextShapeTest, LongTextAndFontNamesAreCut) {
    auto d = testDrawing();
    const QString chinese = QString(150, QChar(0x6C49));  // 300 GB18030 bytes
    OGLTexture *t = addText(*d, chinese);
    // 300 bytes are cut to 254, which is 127 whole characters.
    EXPECT_EQ(Gb18030::byteLength(t->GetText()), 254);
    EXPECT_EQ(t->GetText(), QString(127, QChar(0x6C49)));
    t->EditKeyDown(13, QStringLiteral("a") + chinese);
    // With the leading "a", 1 + 2 × 126 = 253, because a second half of a character is never kept.
    EXPECT_EQ(Gb18030::byteLength(t->GetText()), 253);
    t->SetFontName(QString(40, QChar('f')));
    // Forty ASCII characters are cut to 31.
    EXPECT_EQ(t->GetFontName().size(), 31);
    t->SetFontName(QString(30, QChar(0x5B8B)));  // 60 bytes
    // Thirty two-byte characters are cut to 25.
    EXPECT_EQ(t->GetFontName(), QString(25, QChar(0x5B8B)));
}

TEST(TextShapeTest, SetFontSizeKeepsBaseWithinBounds) {
    auto d = testDrawing();
    d->SetZoomFactor(2.0);
    OGLTexture *t = addText(*d, QStringLiteral("abc"));
    // At zoom 2.0 the size given is the zoomed size, so the base is 30 / 2 = 15.
    t->SetFontSize(30);
    EXPECT_EQ(t->baseFontSize, 15);
    t->SetFontSize(5000);
    // The base is capped at 1000.
    EXPECT_EQ(t->baseFontSize, 1000);
    t->SetFontSize(1);
    // At 1 the base stays 1 instead of dropping to 0.5.
    EXPECT_EQ(t->baseFontSize, 1);
}

TEST(TextShapeTest, SelectedIsInverseVideo) {
    auto d = testDrawing();
    OGLTexture *t = addText(*d, QStringLiteral("abc"));
    RecordingCanvas canvas;
    t->DrawSelected(canvas);
    // A selected text is drawn in one opaque call: a solid black brush under white letters.
    ASSERT_EQ(canvas.calls.size(), 1u);
    const CanvasCall &c = canvas.calls[0];
    EXPECT_TRUE(c.opaque);
    EXPECT_TRUE(c.brush.solid);
    EXPECT_EQ(c.brush.color, 0u);
    EXPECT_EQ(c.font.color, 0xFFFFFFu);
    // A text shape has no handles, so dragging a handle does not move it.
    EXPECT_FALSE(t->NearHitTest(10, 20));
    t->DragHandle(0, 0, 50, 50);
    EXPECT_EQ(t->pos, QPoint(10, 20));
}

} // namespace
