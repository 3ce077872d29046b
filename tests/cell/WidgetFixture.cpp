/*
 * Builds shown TCell grids for the widget tests, records their signals as readable lines, and
 * drives mouse and keys at cell positions. EventLog hooks every host-facing signal of one TCell,
 * appends one line per emission in arrival order, and writes its public answer fields into the
 * signals' out-parameters so a test can approve or refuse edits and deletes. centre turns a cell
 * into a widget point, and click, doubleClick, type and key send their input there or into the
 * open editor. fillSampleSheet puts a two-sheet sample workbook into a grid so tests have merged,
 * typed, coloured and pictured cells to act on.
 */
#include "WidgetFixture.h"

#include "CellEditor.h"
#include "CellFixture.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QTest>
#include <QImage>

namespace WidgetFixture {

// Every lambda captures this but is tied only to t's lifetime, so the log must stay alive for as
// long as t can still emit. The approve out-parameters get the current values of the answer fields
// at the moment each signal fires.
EventLog::EventLog(TCell &t) : t_(t) {
    QObject::connect(&t, &TCell::OnAllowEditCell, &t, [this](int c, int r, int &approve) {
        lines << QStringLiteral("AllowEdit %1,%2").arg(c).arg(r);
        approve = allowEdit;
    });
    QObject::connect(&t, &TCell::OnEditFinish, &t, [this](QString &text, int &approve) {
        // The line records the text as it arrived, before any rewrite, so a test sees both what
        // the grid offered and what it kept.
        lines << QStringLiteral("EditFinish '%1'").arg(text);
        if (rewrite)
            text = rewrite(text);
        approve = editFinishApprove;
    });
    QObject::connect(&t, &TCell::OnChangeCell, &t, [this](int c, int r, const QString &text) {
        lines << QStringLiteral("Change %1,%2 '%3'").arg(c).arg(r).arg(text);
    });
    QObject::connect(&t, &TCell::OnAllowDelCell, &t, [this](int c, int r, int &approve) {
        lines << QStringLiteral("AllowDel %1,%2").arg(c).arg(r);
        approve = allowDelete;
    });
    QObject::connect(&t, &TCell::OnSelChanged, &t, [this](int oc, int orow, int nc, int nr) {
        lines << QStringLiteral("Sel %1,%2>%3,%4").arg(oc).arg(orow).arg(nc).arg(nr);
    });
    QObject::connect(&t, &TCell::OnDropCellSelected, &t, [this](int c, int r) {
        lines << QStringLiteral("DropSelected %1,%2").arg(c).arg(r);
    });
    QObject::connect(&t, &TCell::OnMouseLClick, &t, [this](int c, int r, int updn) {
        lines << QStringLiteral("LClick %1,%2 %3").arg(c).arg(r).arg(updn);
    });
    QObject::connect(&t, &TCell::OnMouseRClick, &t, [this](int c, int r, int updn) {
        lines << QStringLiteral("RClick %1,%2 %3").arg(c).arg(r).arg(updn);
    });
    QObject::connect(&t, &TCell::OnExit, &t, [this] { lines << QStringLiteral("Exit"); });
    QObject::connect(&t, &TCell::OnMenuStart, &t, [this](int c, int r, int area) {
        lines << QStringLiteral("MenuStart %1,%2 %3").arg(c).arg(r).arg(area);
        // Runs after the MenuStart line is logged, so a callback that adds items still leaves the
        // log in signal order.
        if (onMenuStart)
            onMenuStart(t_, c, r, area);
    });
    QObject::connect(&t, &TCell::OnMenuCommand, &t, [this](int c, int r, int id) {
        lines << QStringLiteral("MenuCommand %1,%2 %3").arg(c).arg(r).arg(id);
    });
}

// Keeps lines whose text up to the first space is one of kinds, in their original order; a line
// with no space, such as "Exit", is matched as a whole, and "Sel 1,1>2,1" is matched by "Sel".
QStringList EventLog::only(const QStringList &kinds) const {
    QStringList out;
    for (const QString &l : lines)
        if (kinds.contains(l.section(u' ', 0, 0)))
            out << l;
    return out;
}

std::unique_ptr<TCell> shownCell(int width, int height) {
    auto t = std::make_unique<TCell>();
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(12);
    t->setFont(f);
    t->resize(width, height);
    t->show();
    // Handles the events queued by show before returning, so cell rectangles and the first paint
    // are in place when the test measures or clicks.
    QApplication::processEvents();
    return t;
}

QPoint centre(const TCell &t, int c, int r) {
    int left, top, right, bottom;
    t.GetCellRect(c, r, left, top, right, bottom);
    // Integer midpoint of the cell rectangle; left 10 and right 57 give x 33.
    return QPoint((left + right) / 2, (top + bottom) / 2);
}

void clickAt(TCell &t, QPoint p, Qt::KeyboardModifiers mods, Qt::MouseButton button) {
    QTest::mouseClick(&t, button, mods, p);
}

void click(TCell &t, int c, int r, Qt::KeyboardModifiers mods, Qt::MouseButton button) {
    clickAt(t, centre(t, c, r), mods, button);
}

void doubleClick(TCell &t, int c, int r) {
    const QPoint p = centre(t, c, r);
    // A plain click at the same point comes first, followed by the double-click.
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(&t, Qt::LeftButton, Qt::NoModifier, p);
}

QWidget *keyTarget(TCell &t) {
    // When the grid reports editing but has no CellEditor child, keys still go to the grid itself.
    if (t.isEditing())
        if (auto *e = t.findChild<CellEditor *>())
            return e;
    return &t;
}

void type(TCell &t, const QString &text) {
    // The target is looked up again for each character, so once a key opens the editor the
    // remaining characters go into it. Characters with no Latin-1 form, such as Chinese text, are
    // sent as the key 'x'.
    for (const QChar ch : text)
        QTest::keyClick(keyTarget(t), ch.toLatin1() ? ch.toLatin1() : 'x', Qt::NoModifier);
}

void key(TCell &t, Qt::Key k, Qt::KeyboardModifiers mods) { QTest::keyClick(keyTarget(t), k, mods); }

void fillSampleSheet(TCell &t, const QString &dir) {
    // Indexed by column number; the loop starts at 1, so entry 0 never reaches a column.
    const int widths[] = {0, 48, 110, 70, 70, 50, 76};
    for (int c = 1; c <= 6; ++c)
        t.SetColWidth(1, widths[c], c, 0);
    t.SetSheetLabel(0, QStringLiteral("第1页"));
    // A second sheet is added at index 1 and the first is made current again, so every call below
    // that names sheet 0 lands on the first tab.
    t.InsertSheet(1, 1);
    t.SetSheetLabel(1, QStringLiteral("附表"));
    t.SetCurSheet(0);

    // The title cells are merged before text and formatting are set on the top-left cell 1,1 that
    // carries them.
    t.MergeCells(1, 1, 6, 1);
    t.S(1, 1, 0, QStringLiteral("检验批质量验收记录"));
    t.SetCellFont(1, 1, 0, t.FindFontIndex(QStringLiteral("黑体"), 1));
    t.SetCellFontSize(1, 1, 0, 14);
    t.SetCellFontStyle(1, 1, 0, 2);
    t.SetCellAlign(1, 1, 0, 4 | 32);
    t.SetRowHeight(1, 36, 1, 0);

    t.S(1, 2, 0, QStringLiteral("工程名称"));
    t.MergeCells(2, 2, 4, 2);
    t.S(2, 2, 0, QStringLiteral("某某住宅楼"));
    t.S(5, 2, 0, QStringLiteral("编号"));
    t.S(6, 2, 0, QStringLiteral("001"));
    for (int c : {1, 5})
        t.SetCellInput(c, 2, 0, 5);

    const char *heads[] = {"序号", "检查项目", "允许偏差", "实测值", "合格", "结果"};
    const int blue = t.FindColorIndex(0xF5E6D2, 1);
    for (int c = 1; c <= 6; ++c) {
        t.S(c, 3, 0, QString::fromUtf8(heads[c - 1]));
        t.SetCellBackColor(c, 3, 0, blue);
        t.SetCellAlign(c, 3, 0, 4 | 32);
        t.SetCellInput(c, 3, 0, 5);
    }
    const char *items[] = {"轴线位置", "垂直度", "标高"};
    for (int i = 0; i < 3; ++i) {
        const int r = 4 + i;
        // Rows 4 to 6 take items i = 0, 1 and 2; the numbers go in through D and the measured
        // values as text, so row 4 holds 1, 5 and "2.5".
        t.D(1, r, 0, i + 1);
        t.S(2, r, 0, QString::fromUtf8(items[i]));
        t.D(3, r, 0, 5 + i);
        t.S(4, r, 0, QString::number(2.5 + i));
        t.SetCellType(5, r, 0, 4);
        // Only the middle row, row 5, gets "0" and the opposite drop-down choice, giving one row
        // that differs from the others.
        t.S(5, r, 0, i == 1 ? QStringLiteral("0") : QStringLiteral("1"));
        // The choices are separated by CR LF, so the list offers three entries.
        t.SetDroplistCell(6, r, 0, QStringLiteral("合格\r\n不合格\r\n/"), 0);
        t.S(6, r, 0, i == 1 ? QStringLiteral("不合格") : QStringLiteral("合格"));
        t.SetCellAlign(1, r, 0, 4);
    }
    t.SetCellTextColor(4, 5, 0, t.FindColorIndex(0x0000FF, 1));

    t.MergeCells(1, 7, 6, 8);
    t.SetCellTextStyle(1, 7, 0, 2);
    t.SetCellAlign(1, 7, 0, 1 | 8);
    t.S(1, 7, 0, QStringLiteral("检查结论：\r\n主控项目全部合格，一般项目满足规范要求。"));
    t.S(1, 9, 0, QStringLiteral("签字"));
    t.SetCellInput(1, 9, 0, 5);
    // The picture is written into dir first, and the index AddImage returns is what SetCellImage
    // places in cell 2,9.
    const int pic = t.AddImage(CellFixture::writePicture(dir, QStringLiteral("seal.png"), 24, 16, 0xCC2222, "PNG"));
    t.SetCellImage(2, 9, 0, pic, 1 | 2, 2, 2);

    t.DrawGridLine(1, 1, 6, 9, 0, 2, -1);
    t.DrawGridLine(1, 1, 6, 9, 1, 3, -1);
    t.DrawGridLine(3, 9, 3, 9, 6, 2, -1);
    t.SetRdonlyCellColor(0xEEEEEE);
    // Leaves the current cell on the first item row, column 2.
    t.MoveToCell(2, 4);
}

} // namespace WidgetFixture
