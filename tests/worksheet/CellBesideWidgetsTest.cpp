// What stands beside the current cell (the calendar of a date cell, the
// "评语..." and "示范..." buttons) stays with the cell while the sheet
// scrolls under the wheel, zooms or the window is resized, and leaves when
// the cell does; a day picked goes into the cell the calendar was opened
// for and nowhere else.

#include "WorksheetTestSupport.h"

#include "TCell.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// The block of cell (c, r) in the window's coordinates.
QRect BlockInWindow(TformDocument *doc, int c, int r) {
    int c1 = c, r1 = r, c2 = c, r2 = r;
    doc->docCell->GetMergeRange(c, r, c1, r1, c2, r2);
    int left, top, right, bottom, unused;
    doc->docCell->GetCellRect(c1, r1, left, top, unused, unused);
    doc->docCell->GetCellRect(c2, r2, unused, unused, right, bottom);
    return QRect(doc->docCell->mapTo(doc, QPoint(left, top)), doc->docCell->mapTo(doc, QPoint(right - 1, bottom - 1)));
}

// The part of the sheet's cells the widget shows, in the window's coordinates.
QRect ShownCells(TformDocument *doc) {
    const QRect data = doc->docCell->viewGeometry().dataRect();
    return QRect(doc->docCell->mapTo(doc, data.topLeft()), data.size());
}

// A widget that touches one side of the block and does not cover it.
bool Beside(const QRect &widget, const QRect &block) {
    if (widget.intersects(block))
        return false;
    const bool across = widget.left() <= block.right() && widget.right() >= block.left();
    const bool along = widget.top() <= block.bottom() && widget.bottom() >= block.top();
    return (across && (widget.top() == block.bottom() + 1 || widget.bottom() + 1 == block.top())) ||
           (along && (widget.left() == block.right() + 1 || widget.right() + 1 == block.left()));
}

// A person's click at a point of a widget, through its window, the pointer
// moving there first.
void PointerClickAt(QWidget *widget, QPoint at) {
    QWindow *window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint global = widget->mapToGlobal(at);
    QCursor::setPos(global);
    QTest::mouseClick(window, Qt::LeftButton, {}, window->mapFromGlobal(global));
}

void ClickCell(TformDocument *doc, int c, int r) {
    PointerClickAt(doc, BlockInWindow(doc, c, r).center());
}

// Turns the mouse wheel over the sheet by notches (positive: down the sheet).
void TurnWheel(TCell *cell, int notches) {
    const QPoint at = cell->viewGeometry().dataRect().center();
    QCursor::setPos(cell->mapToGlobal(at));
    QWheelEvent wheel(at, cell->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(cell, &wheel);
}

// Clicks day of the month the calendar shows.
void PickDay(QCalendarWidget *calendar, int day) {
    auto *view = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel *days = view->model();
    for (int row = 1; row < days->rowCount(); ++row)
        for (int col = 0; col < days->columnCount(); ++col) {
            const QModelIndex index = days->index(row, col);
            if (days->data(index).toInt() == day) {
                PointerClickAt(view->viewport(), view->visualRect(index).center());
                return;
            }
        }
    FAIL() << "no day " << day;
}

// What the main window's zoom command makes of the screen zoom after steps
// of 10 %: four give 146 %, seven 195 %.
double ZoomSteps(int steps) {
    double zoom = 1;
    for (int i = 0; i < steps; ++i)
        zoom *= 1.1;
    return zoom;
}

class CellBesideWidgetsTest : public BlankWorksheetTest {
protected:
    void SetUp() override {
        OpenWorksheet(true);
        if (HasFatalFailure())
            return;
        env.main.widget->resize(900, 700);
        QCoreApplication::processEvents();
        // A sheet long enough to scroll a few screens.
        cell->InsertRow(cell->GetRows(S) - 1, 60, S);
        ASSERT_GT(cell->GetRows(S), 80);
    }
    QString Text(int c, int r) { return cell->GetCellString(c, r, S); }
};

} // namespace

// The calendar opens beside its date cell; a wheel turn that keeps the cell
// in view takes the calendar along (it never stays beside the date cell
// that scrolled into its place), and the day clicked goes into its cell. A
// zoom and a smaller window keep it beside the cell; a wheel turn that
// takes the cell out of view, another sheet and a deleted row close it.
TEST_F(CellBesideWidgetsTest, TheCalendarStaysBesideItsCellAndItsDayGoesThere) {
    constexpr int C = 2, Opened = 5, Below = 8; // one notch of the wheel scrolls three rows
    SetCellNoteValue(cell, S, C, Opened, QStringLiteral("name"), QStringLiteral("日期1"));
    SetCellNoteValue(cell, S, C, Below, QStringLiteral("name"), QStringLiteral("日期2"));
    QCalendarWidget *calendar = doc->calPicker;

    ClickCell(doc, C, Opened);
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_TRUE(Beside(calendar->geometry(), BlockInWindow(doc, C, Opened)));
    const QRect before = calendar->geometry();
    TurnWheel(cell, 1);
    ASSERT_NE(BlockInWindow(doc, C, Opened).topLeft(), before.topLeft()) << "the sheet did not scroll";
    ASSERT_TRUE(ShownCells(doc).intersects(BlockInWindow(doc, C, Opened)));
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_TRUE(Beside(calendar->geometry(), BlockInWindow(doc, C, Opened)));
    EXPECT_FALSE(Beside(calendar->geometry(), BlockInWindow(doc, C, Below)));
    const QDate shown(calendar->yearShown(), calendar->monthShown(), 17);
    PickDay(calendar, 17);
    EXPECT_EQ(Text(C, Opened), TformDocument::DateCellText(shown));
    EXPECT_EQ(Text(C, Below), QString());
    EXPECT_FALSE(calendar->isVisible());

    // Zoomed to 195 %, in a smaller window: beside the cell, inside the sheet's panel.
    const struct {
        const char *what;
        std::function<void()> change;
    } moves[] = {
        {"zoomed", [&] { doc->SetScreenZoom(ZoomSteps(7)); }},
        {"in a smaller window", [&] { env.main.widget->resize(700, 500); }},
        {"zoomed back", [&] { doc->SetScreenZoom(1); }},
    };
    for (const auto &move : moves) {
        SCOPED_TRACE(move.what);
        TurnWheel(cell, -20);
        ClickCell(doc, 1, 1);
        ClickCell(doc, C, Opened);
        ASSERT_TRUE(calendar->isVisible());
        move.change();
        QCoreApplication::processEvents();
        ASSERT_TRUE(ShownCells(doc).intersects(BlockInWindow(doc, C, Opened)));
        EXPECT_TRUE(calendar->isVisible());
        EXPECT_TRUE(Beside(calendar->geometry(), BlockInWindow(doc, C, Opened)));
        EXPECT_TRUE(doc->pnlDoc->geometry().contains(calendar->geometry()));
    }

    // Out of view, on another sheet, or with its row gone: the calendar
    // closes, and a click it still delivers writes nothing.
    const struct {
        const char *what;
        std::function<void()> change;
    } leaves[] = {
        {"scrolled out of view", [&] { TurnWheel(cell, 4); }},
        {"another sheet", [&] { cell->SetCurSheet(0); }},
        {"a row above deleted", [&] { cell->DeleteRow(2, 1, S); }},
    };
    for (const auto &leave : leaves) {
        SCOPED_TRACE(leave.what);
        cell->SetCurSheet(S);
        TurnWheel(cell, -20);
        for (int r : {Opened - 1, Opened, Below})
            cell->S(C, r, S, QString());
        SetCellNoteValue(cell, S, C, Opened, QStringLiteral("name"), QStringLiteral("日期1"));
        ClickCell(doc, 1, 1);
        ClickCell(doc, C, Opened);
        ASSERT_TRUE(calendar->isVisible());
        const QString onFirstSheet = cell->GetCellString(C, Opened, 0);
        leave.change();
        EXPECT_FALSE(calendar->isVisible());
        doc->calPickerClick(QDate(2026, 12, 17));
        EXPECT_EQ(cell->GetCellString(C, Opened - 1, S), QString());
        EXPECT_EQ(cell->GetCellString(C, Opened, S), QString());
        EXPECT_EQ(cell->GetCellString(C, Opened, 0), onFirstSheet);
    }
}

// The remark and sample buttons stand in the bottom-right corner of their
// cell at any zoom (146 %, 195 %) and after a wheel turn, in the corner of
// the part shown of a cell wider than the view; they hide while the cell is
// out of view and come back with it.
TEST_F(CellBesideWidgetsTest, RemarkAndSampleButtonsStayInTheirCellsCorner) {
    constexpr int C = 3, R = 6;
    cell->SetColWidth(1, 140, C, S);
    cell->SetRowHeight(1, 36, R, S);
    SetCellNoteValue(cell, S, C, R, QStringLiteral("name"), QStringLiteral("评语"));
    doc->sampleFlags.insert({S, C, R});
    QPushButton *remarks = doc->btnRemarks, *sample = doc->btnCellSample;
    const auto inCorner = [&] {
        const QRect block = BlockInWindow(doc, C, R);
        EXPECT_TRUE(remarks->isVisible());
        EXPECT_TRUE(sample->isVisible());
        EXPECT_EQ(remarks->geometry().bottomRight(), block.bottomRight() + QPoint(0, 1));
        EXPECT_EQ(sample->geometry().right() + 1, remarks->geometry().left() - 1);
        EXPECT_EQ(sample->geometry().bottom(), remarks->geometry().bottom());
    };

    ClickCell(doc, C, R);
    inCorner();
    for (const int steps : {4, 7}) {
        SCOPED_TRACE(steps == 4 ? "at 146 %" : "at 195 %");
        doc->SetScreenZoom(ZoomSteps(steps));
        inCorner();
    }
    TurnWheel(cell, 1);
    ASSERT_TRUE(ShownCells(doc).contains(BlockInWindow(doc, C, R)));
    inCorner();
    TurnWheel(cell, 3);
    ASSERT_FALSE(ShownCells(doc).intersects(BlockInWindow(doc, C, R)));
    EXPECT_FALSE(remarks->isVisible());
    EXPECT_FALSE(sample->isVisible());
    TurnWheel(cell, -4);
    inCorner();
    env.main.widget->resize(760, 580);
    QCoreApplication::processEvents();
    inCorner();
    // A cell wider than the view: they stand in the corner of the part shown.
    cell->SetColWidth(1, 2000, C, S);
    const QRect part = BlockInWindow(doc, C, R) & ShownCells(doc);
    ASSERT_LT(part.right(), BlockInWindow(doc, C, R).right());
    EXPECT_TRUE(remarks->isVisible());
    EXPECT_TRUE(sample->isVisible());
    EXPECT_EQ(remarks->geometry().bottomRight(), part.bottomRight() + QPoint(0, 1));
    EXPECT_TRUE(part.adjusted(0, 0, 0, 1).contains(sample->geometry()));
    // Another cell takes them away.
    ClickCell(doc, 1, 1);
    EXPECT_FALSE(remarks->isVisible());
    EXPECT_FALSE(sample->isVisible());
}
