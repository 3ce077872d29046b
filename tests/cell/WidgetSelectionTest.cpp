// Selecting in the widget by mouse and keys, the selected-cell walk, and
// where cells lie in widget coordinates when scrolled and zoomed.
#include "TestHome.h"
#include "WidgetFixture.h"

#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace WidgetFixture;

namespace {

// Returns the selection's corners in the order c1, r1, c2, r2, so a failing comparison prints all
// four numbers at once.
QList<int> selectRange(const TCell &t) {
    int c1, r1, c2, r2;
    t.GetSelectRange(c1, r1, c2, r2);
    return {c1, r1, c2, r2};
}

// GetFirstSelectedCell and GetNextSelectedCell return 0 while they still hand back a cell, so the
// loop gathers cells until the first nonzero result. The order is block by block in the order the
// blocks were made, and column by column within a block.
QList<QPair<int, int>> walk(TCell &t) {
    QList<QPair<int, int>> seen;
    int c, r;
    for (int more = t.GetFirstSelectedCell(c, r); more == 0; more = t.GetNextSelectedCell(c, r))
        seen.append({c, r});
    return seen;
}

// The move event is built by hand so that its buttons state carries the held left button, as a
// real drag would, between the press and the release.
void drag(TCell &t, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(&t, Qt::LeftButton, mods, from);
    QMouseEvent move(QEvent::MouseMove, to, t.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(&t, &move);
    QTest::mouseRelease(&t, Qt::LeftButton, mods, to);
}

} // namespace

TEST(WidgetSelection, MouseDragShiftAndCtrlMakeBlocksAndTheWalkVisitsEachCellOnce) {
    auto t = shownCell();
    EventLog log(*t);
    t->MergeCells(3, 3, 4, 4);
    drag(*t, centre(*t, 2, 2), centre(*t, 3, 3)); // touches the merge: grows over it
    EXPECT_EQ(selectRange(*t), QList<int>({2, 2, 4, 4}));
    EXPECT_EQ(t->GetCurrentCol(), 2);
    EXPECT_EQ(t->GetCurrentRow(), 2);
    // Sel entries read "Sel from>to" for the current cell. The drag moves the current cell once,
    // from 1,1 to 2,2, and growing the block over the merge adds no entry.
    EXPECT_EQ(log.only({QStringLiteral("Sel")}), QStringList({QStringLiteral("Sel 1,1>2,2")}));

    click(*t, 1, 1, Qt::ShiftModifier); // extends from the current cell
    EXPECT_EQ(selectRange(*t), QList<int>({1, 1, 2, 2}));
    // The Shift click changes only the block; the current cell stays at 2,2.
    EXPECT_EQ(t->GetCurrentCol(), 2);

    click(*t, 3, 3, Qt::ControlModifier); // a second block, the merged one
    // GetSelectRange reports only the newest block, and because it is the merged cell it spans 3,3
    // to 4,4.
    EXPECT_EQ(selectRange(*t), QList<int>({3, 3, 4, 4}));
    EXPECT_EQ(t->GetCurrentCol(), 3);
    drag(*t, centre(*t, 2, 5), centre(*t, 3, 6), Qt::ControlModifier);
    // The first block 1,1-2,2 is walked column by column. The merged block yields only its
    // top-left cell 3,3, once. The block dragged last comes at the end, so nine cells are visited
    // and none twice.
    const QList<QPair<int, int>> expected = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 3}, {2, 5}, {2, 6}, {3, 5}, {3, 6}};
    EXPECT_EQ(walk(*t), expected);
    EXPECT_EQ(selectRange(*t), QList<int>({2, 5, 3, 6}));

    click(*t, 5, 5); // a plain click: one cell again
    EXPECT_EQ(walk(*t), (QList<QPair<int, int>>{{5, 5}}));
}

TEST(WidgetSelection, HeadingsSelectWholeColumnsAndRows) {
    auto t = shownCell();
    EventLog log(*t);
    const int rows = t->GetRows(0), cols = t->GetCols(0);
    // The x of column 3 at y 10 lies in the column headings, and the y of row 4 at x 10 lies in
    // the row headings.
    const QPoint colHead(centre(*t, 3, 1).x(), 10), rowHead(10, centre(*t, 1, 4).y());
    clickAt(*t, colHead);
    // A column heading selects rows 1 to rows-1, and the current cell becomes the column's first
    // row.
    EXPECT_EQ(selectRange(*t), QList<int>({3, 1, 3, rows - 1}));
    EXPECT_EQ(t->GetCurrentCol(), 3);
    EXPECT_EQ(t->GetCurrentRow(), 1);
    // The heading click reaches the host as two LClick entries at row 0, the first with a last
    // field of 0 and the second with 1.
    EXPECT_EQ(log.only({QStringLiteral("LClick")}),
              QStringList({QStringLiteral("LClick 3,0 0"), QStringLiteral("LClick 3,0 1")}));
    drag(*t, colHead, QPoint(centre(*t, 5, 1).x(), 10));
    EXPECT_EQ(selectRange(*t), QList<int>({3, 1, 5, rows - 1}));
    clickAt(*t, rowHead);
    EXPECT_EQ(selectRange(*t), QList<int>({1, 4, cols - 1, 4}));
    clickAt(*t, QPoint(10, centre(*t, 1, 6).y()), Qt::ShiftModifier);
    EXPECT_EQ(selectRange(*t), QList<int>({1, 4, cols - 1, 6}));
    clickAt(*t, QPoint(5, 5)); // the corner
    EXPECT_EQ(selectRange(*t), QList<int>({1, 1, cols - 1, rows - 1}));
}

TEST(WidgetSelection, KeysMoveExtendAndJump) {
    auto t = shownCell();
    EventLog log(*t);
    t->MergeCells(2, 1, 3, 2);
    for (int r = 3; r <= 6; ++r)
        t->S(1, r, 0, QStringLiteral("v"));
    t->S(1, 10, 0, QStringLiteral("w"));
    t->MoveToCell(1, 1);
    log.clear();
    key(*t, Qt::Key_Right); // into the merged block: its first cell
    key(*t, Qt::Key_Right); // over it
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("Sel 1,1>2,1"), QStringLiteral("Sel 2,1>4,1")}));
    // Worked through: the current cell is 4,1. Shift Down makes the block 4,1-4,2, and Shift Left
    // reaches column 3, which lies inside the merge 2,1-3,2. The block therefore grows to 2,1-4,2.
    key(*t, Qt::Key_Down, Qt::ShiftModifier);
    key(*t, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selectRange(*t), QList<int>({2, 1, 4, 2})); // grown over the merge
    EXPECT_EQ(t->GetCurrentCol(), 4);
    EXPECT_EQ(log.lines.size(), 2); // extending moves no current cell

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int col, row;
    } jumps[] = {
        {Qt::Key_Home, Qt::NoModifier, 1, 1},  {Qt::Key_Down, Qt::ControlModifier, 1, 3},
        {Qt::Key_Down, Qt::ControlModifier, 1, 6}, {Qt::Key_Down, Qt::ControlModifier, 1, 10},
        {Qt::Key_Down, Qt::ControlModifier, 1, 30}, {Qt::Key_Up, Qt::ControlModifier, 1, 10},
        {Qt::Key_Home, Qt::ControlModifier, 1, 1}, {Qt::Key_End, Qt::ControlModifier, 1, 10},
    };
    for (const auto &j : jumps) {
        key(*t, j.key, j.mods);
        // Streaming j.key names the key that failed.
        EXPECT_EQ(QPoint(t->GetCurrentCol(), t->GetCurrentRow()), QPoint(j.col, j.row)) << j.key;
    }
    key(*t, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectRange(*t), QList<int>({1, 1, t->GetCols(0) - 1, t->GetRows(0) - 1}));
}

TEST(WidgetSelection, CellRectsFollowScrollZoomAndHeadingsAndClicksHitThem) {
    auto t = shownCell(500, 300);
    // The extra 100 rows and 20 columns give the scroll values in the table room to take effect.
    t->InsertRow(t->GetRows(0), 100, 0);
    t->InsertCol(t->GetCols(0), 20, 0);
    const struct {
        double scale;
        bool headings;
        QPoint scroll;
    } views[] = {{1.0, true, {0, 0}}, {1.0, true, {130, 400}}, {1.5, true, {0, 0}},
                 {1.5, true, {77, 501}}, {0.75, false, {33, 20}}, {1.0, false, {0, 0}}};
    for (const auto &v : views) {
        t->SetScreenScale(0, v.scale);
        t->ShowTopLabel(v.headings, 0);
        t->ShowSideLabel(v.headings, 0);
        // The new scale and headings are applied before the scroll bars are set.
        // QScrollBar::setValue clamps to the bar's current range, so an old range could cut the
        // scroll short.
        QApplication::processEvents();
        t->repaint();
        t->findChild<QScrollBar *>(QStringLiteral("cellHScroll"))->setValue(v.scroll.x());
        t->findChild<QScrollBar *>(QStringLiteral("cellVScroll"))->setValue(v.scroll.y());
        const int hw = v.headings ? int(Sheet::HeadingColWidth * v.scale) : 0;
        const int hh = v.headings ? int(Sheet::HeadingRowHeight * v.scale) : 0;
        int left, top, right, bottom;
        t->GetCellRect(5, 12, left, top, right, bottom);
        // Columns 1 to 4 come before column 5. For scale 0.75 with no headings and a scroll of 33,
        // left is therefore int(4 * DefaultColWidth * 0.75) - 33. The top edge works the same way
        // with the 11 rows before row 12.
        EXPECT_EQ(left, hw + int(4 * Sheet::DefaultColWidth * v.scale) - v.scroll.x()) << v.scale;
        EXPECT_EQ(top, hh + int(11 * Sheet::DefaultRowHeight * v.scale) - v.scroll.y()) << v.scale;
        // The width and height may differ by up to 1 pixel, because each scaled edge is truncated
        // to an int on its own.
        EXPECT_NEAR(right - left, Sheet::DefaultColWidth * v.scale, 1.0);
        EXPECT_NEAR(bottom - top, Sheet::DefaultRowHeight * v.scale, 1.0);
        // Whatever visible cell a click hits is the one whose rectangle holds the point.
        const CellRange visible = t->viewGeometry().visibleCells();
        // Cells one step inside the visible edges are used, so a cell that is only partly shown is
        // never clicked.
        for (int c : {visible.c1 + 1, visible.c2 - 1})
            for (int r : {visible.r1 + 1, visible.r2 - 1}) {
                click(*t, c, r);
                EXPECT_EQ(QPoint(t->GetCurrentCol(), t->GetCurrentRow()), QPoint(c, r)) << v.scale;
            }
    }
}

TEST(WidgetSelection, MovesScrollTheCurrentCellIntoViewAndTheWheelScrolls) {
    auto t = shownCell(400, 260);
    t->InsertRow(t->GetRows(0), 200, 0);
    const QRect data = t->viewGeometry().dataRect();
    // The right and bottom edges from GetCellRect lie outside the cell, hence the -1. A cell
    // counts as visible only if all of it lies inside the data area.
    auto visible = [&](int c, int r) {
        int left, top, right, bottom;
        t->GetCellRect(c, r, left, top, right, bottom);
        return data.contains(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    };
    t->MoveToCell(3, 150);
    EXPECT_TRUE(visible(3, 150));
    key(*t, Qt::Key_End, Qt::ControlModifier);
    key(*t, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(visible(1, 1));
    for (int i = 0; i < 15; ++i)
        key(*t, Qt::Key_Down);
    EXPECT_TRUE(visible(1, 16));
    key(*t, Qt::Key_PageDown);
    EXPECT_GT(t->GetCurrentRow(), 16);
    EXPECT_TRUE(visible(1, t->GetCurrentRow()));

    auto *vbar = t->findChild<QScrollBar *>(QStringLiteral("cellVScroll"));
    const int before = vbar->value();
    QWheelEvent wheel(QPointF(100, 100), t->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(t.get(), &wheel);
    EXPECT_EQ(vbar->value(), before + 3 * Sheet::DefaultRowHeight);
}

TEST(WidgetSelection, SheetTabsSwitchTheSheet) {
    auto t = shownCell();
    t->InsertSheet(1, 2);
    t->SetSheetLabel(1, QStringLiteral("附表"));
    t->SetCurSheet(0);
    t->repaint();
    // The tabs lie in the strip under the cells, after the two scroll arrows.
    const QRect data = t->viewGeometry().viewport();
    // This y is halfway between the bottom of the viewport and the bottom of the widget, which is
    // the strip that holds the tabs.
    const int y = (data.bottom() + t->height()) / 2;
    for (int x = 2; x < 32; x += 4) // the scroll arrows: every tab fits, nothing scrolls
        clickAt(*t, QPoint(x, y));
    int sheetAt = -1;
    // The scan moves right in steps of 4 px and stops as soon as a click lands on the second tab.
    // Clicking the first tab leaves sheet 0 current.
    for (int x = 34; x < t->width() / 2 && sheetAt != 1; x += 4) {
        clickAt(*t, QPoint(x, y));
        sheetAt = t->GetCurSheet();
    }
    EXPECT_EQ(sheetAt, 1);
    t->ShowSheetLabel(0, 1); // no tabs on this sheet: the strip holds only the scroll bar
    t->repaint();
    // Where the tabs stood, clicks now land on the scroll bar, so the sheet stays 1.
    for (int x = 40; x < 120; x += 4)
        clickAt(*t, QPoint(x, y));
    EXPECT_EQ(t->GetCurSheet(), 1);
}

TEST(WidgetSelection, ScrollingByPixelCopiesPaintsWhatAFullRepaintPaints) {
    TestHome home;
    auto t = shownCell(420, 280);
    fillSampleSheet(*t, home.path());
    t->InsertRow(t->GetRows(0), 60, 0);
    t->InsertCol(t->GetCols(0), 10, 0);
    // Text in every third row and shown page-break lines give every strip that scrolls into view
    // something to paint.
    for (int r = 10; r < t->GetRows(0); r += 3)
        t->S(2, r, 0, QStringLiteral("行%1").arg(r));
    t->ShowPageBreak(1);
    QApplication::processEvents();
    auto *vbar = t->findChild<QScrollBar *>(QStringLiteral("cellVScroll"));
    auto *hbar = t->findChild<QScrollBar *>(QStringLiteral("cellHScroll"));
    auto screen = [&] { return t->screen()->grabWindow(t->winId()).toImage().convertToFormat(QImage::Format_RGB32); };
    // The steps mix small, odd, diagonal and negative offsets, so both bars move forward and back.
    const QPoint steps[] = {{0, 7}, {0, 33}, {50, 0}, {13, 21}, {-20, -5}, {0, -40}, {70, 90}};
    for (const QPoint &d : steps) {
        if (d == QPoint(-20, -5)) {
            t->MoveToCell(3, 8);
            key(*t, Qt::Key_F2); // from here on an open editor moves with its cell
            ASSERT_TRUE(t->isEditing());
        }
        hbar->setValue(hbar->value() + d.x());
        vbar->setValue(vbar->value() + d.y());
        QApplication::processEvents();
        // The first grab shows what the scroll alone left on screen. update() then forces a full
        // paint for the second grab, and the two grabs must match pixel for pixel.
        const QImage scrolled = screen();
        t->update();
        QApplication::processEvents();
        const QImage full = screen();
        ASSERT_FALSE(full.isNull());
        EXPECT_TRUE(scrolled == full) << "after scrolling by " << d.x() << "," << d.y();
    }
}
