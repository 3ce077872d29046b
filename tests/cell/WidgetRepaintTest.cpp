// What the widget repaints after a change: only the changed cell's block
// when nothing else can show the change, the whole view when a formula or
// a page-break line may; either way the window then shows exactly what a
// full paint shows.
#include "WidgetFixture.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace WidgetFixture;

namespace {

// The union of the regions the widget painted.
class PaintedRegion : public QObject {
public:
    QRegion region;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

// Lets the platform paint what is pending (it paints at its next frame):
// waits until a whole frame passes without the widget painting, which a slow
// (sanitizer) build may take several frames to reach.
void settle(QWidget &w) {
    for (int frame = 0; frame < 50; ++frame) {
        PaintedRegion seen;
        w.installEventFilter(&seen);
        QTest::qWait(40);
        w.removeEventFilter(&seen);
        if (seen.region.isEmpty())
            return;
    }
}

QRect blockRect(const TCell &t, int c, int r) {
    int left, top, right, bottom;
    t.GetCellRect(c, r, left, top, right, bottom);
    return QRect(left, top, right - left, bottom - top);
}

// What the window shows now against a fresh paint of the whole widget.
void expectShowsFullPaint(TCell &t, const char *what) {
    const QImage shown = t.screen()->grabWindow(t.window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = t.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), full.size()) << what;
    EXPECT_TRUE(shown == full) << what;
}

enum class Repaint { Cell, Whole, Nothing };

struct Case {
    const char *what;
    bool formula;       // C3 holds =B3*2
    bool pageBreaks;    // page-break lines shown
    void (*change)(TCell &);
    Repaint repaint;
};

// B3 is the current cell.
void typeInB3(TCell &t) {
    type(t, QStringLiteral("21"));
    key(t, Qt::Key_Return);
}

} // namespace

TEST(WidgetRepaint, ChangesRepaintTheirCellOrEverythingThatShowsThem) {
    const Case cases[] = {
        {"typed entry", false, false, typeInB3, Repaint::Cell},
        {"program write", false, false, [](TCell &t) { t.S(2, 3, 0, QStringLiteral("x")); }, Repaint::Cell},
        {"number", false, false, [](TCell &t) { t.D(2, 3, 0, 7.5); }, Repaint::Cell},
        {"text colour", false, false, [](TCell &t) { t.SetCellTextColor(2, 3, 0, t.FindColorIndex(0x0000FF, 1)); },
         Repaint::Cell},
        {"note", false, false, [](TCell &t) { t.SetCellNote(2, 3, 0, QStringLiteral("max=[10]")); }, Repaint::Cell},
        {"other sheet", false, false, [](TCell &t) { t.S(2, 3, 1, QStringLiteral("x")); }, Repaint::Nothing},
        {"typed entry under a formula", true, false, typeInB3, Repaint::Whole},
        {"program write under a formula", true, false, [](TCell &t) { t.S(2, 3, 0, QStringLiteral("4")); }, Repaint::Whole},
        {"page breaks shown", false, true, [](TCell &t) { t.S(2, 3, 0, QStringLiteral("x")); }, Repaint::Whole},
    };
    for (const Case &c : cases) {
        auto t = shownCell();
        t->SetCurCellMoveDir(0);
        t->InsertSheet(1, 1);
        t->SetCurSheet(0);
        t->S(3, 2, 0, QStringLiteral("label"));
        if (c.formula)
            t->S(3, 3, 0, QStringLiteral("=B3*2"));
        t->ShowPageBreak(c.pageBreaks ? 1 : 0);
        t->MoveToCell(2, 3);
        settle(*t);
        PaintedRegion painted;
        t->installEventFilter(&painted);
        c.change(*t);
        settle(*t);
        t->removeEventFilter(&painted);
        const QRect cell = blockRect(*t, 2, 3);
        switch (c.repaint) {
        case Repaint::Cell: {
            EXPECT_TRUE(painted.region.contains(cell)) << c.what;
            // A typed entry also uncovers where its editor stood (a line of
            // a tall font may reach beyond the cell).
            QRegion allowed(cell.adjusted(-3, -3, 3, 3));
            if (const QWidget *editor = t->findChild<QWidget *>(QStringLiteral("cellEditor")))
                allowed += editor->geometry();
            EXPECT_TRUE((painted.region - allowed).isEmpty()) << c.what;
            break;
        }
        case Repaint::Whole:
            EXPECT_TRUE(painted.region.contains(t->rect().adjusted(0, 0, -20, -20))) << c.what;
            break;
        case Repaint::Nothing:
            EXPECT_TRUE(painted.region.isEmpty()) << c.what;
            break;
        }
        expectShowsFullPaint(*t, c.what);
    }
}

TEST(WidgetRepaint, FocusAloneRepaintsNothing) {
    auto t = shownCell();
    QWidget other;
    other.show();
    settle(*t);
    PaintedRegion painted;
    t->installEventFilter(&painted);
    t->setFocus();
    settle(*t);
    other.activateWindow();
    other.setFocus();
    settle(*t);
    EXPECT_TRUE(painted.region.isEmpty());
}
