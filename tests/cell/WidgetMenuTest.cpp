// The context menu the host fills through OnMenuStart / AddPopMenu and the
// choice it gets back through OnMenuCommand; the host's own shortcuts.
#include "ScriptedAnswerer.h"
#include "WidgetFixture.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace WidgetFixture;

namespace {

// Name that each scripted answer is matched against for the custom modal that shows the popup.
const QString MenuQuestion = QStringLiteral("TCell.PopupMenu");

// The host of the tests: three items and a separator for every area.
void addItems(TCell &t, int, int, int area) {
    t.AddPopMenu(1201, QStringLiteral("复制(&C)"), 0);
    // An empty text under id 1004; the tests treat this item as the separator and expect choosing
    // it to deliver nothing.
    t.AddPopMenu(1004, QString(), 0);
    // The id carries the area, so the delivered command shows which area opened the menu; area 2
    // gives 1002.
    t.AddPopMenu(1000 + area, QStringLiteral("区域%1").arg(area), 0);
}

} // namespace

TEST(WidgetMenu, EachAreaAsksTheHostAndDeliversTheChosenId) {
    auto t = shownCell();
    t->InsertSheet(1, 1);
    t->SetCurSheet(0);
    t->MoveToCell(2, 2);
    EventLog log(*t);
    log.onMenuStart = addItems;
    ScriptedAnswerer answers;
    // Each case holds a point to right-click, the MenuStart and MenuCommand lines expected, and
    // the id the scripted menu answers with. The second point lies in the row header at x 10 and
    // the third in the column header at y 8, which is why their logged cell has column 0 or row 0.
    const struct {
        QPoint at;
        QString start, command;
        int id;
    } cases[] = {
        {centre(*t, 4, 5), QStringLiteral("MenuStart 4,5 1"), QStringLiteral("MenuCommand 4,5 1201"), 1201},
        {QPoint(10, centre(*t, 1, 6).y()), QStringLiteral("MenuStart 0,6 2"), QStringLiteral("MenuCommand 0,6 1002"), 1002},
        {QPoint(centre(*t, 3, 1).x(), 8), QStringLiteral("MenuStart 3,0 3"), QStringLiteral("MenuCommand 3,0 1003"), 1003},
    };
    for (const auto &c : cases) {
        // One answer is queued before each click, because the right-click raises the menu question
        // inside the click.
        answers.expect(Modal::Kind::Custom).named(MenuQuestion).reply(c.id);
        log.clear();
        clickAt(*t, c.at, Qt::NoModifier, Qt::RightButton);
        // Filtering drops the RClick lines, leaving only the menu round trip to compare.
        const QStringList menu = log.only({QStringLiteral("MenuStart"), QStringLiteral("MenuCommand")});
        EXPECT_EQ(menu, QStringList({c.start, c.command}));
    }
    // A right-click moves no current cell, and the mouse events come before the menu.
    EXPECT_EQ(t->GetCurrentCol(), 2);
    // The log was last cleared before the third case, so these are its button press and release
    // lines, with updn 0 and then 1, ahead of the menu lines.
    EXPECT_EQ(log.lines.first(), QStringLiteral("RClick 3,0 0"));
    EXPECT_EQ(log.lines.at(1), QStringLiteral("RClick 3,0 1"));
    ASSERT_EQ(answers.questions().size(), 3);
    // Each item is sent as id, tab, text, one per line, with the separator's text left empty; the
    // first menu came from area 1, so its last item is 1001.
    EXPECT_EQ(answers.questions().first().text, QStringLiteral("1201\t复制(&C)\n1004\t\n1001\t区域1"));
    EXPECT_EQ(answers.questions().first().value, QStringLiteral("1"));
}

TEST(WidgetMenu, SheetTabsGiveArea5ForTheSheetMadeCurrent) {
    auto t = shownCell();
    t->InsertSheet(1, 1);
    t->SetCurSheet(0);
    t->repaint();
    EventLog log(*t);
    log.onMenuStart = addItems;
    ScriptedAnswerer answers;
    answers.expect(Modal::Kind::Custom).named(MenuQuestion).reply(1005);
    // A row between the bottom of the cell viewport and the bottom of the widget, where the sheet
    // tabs are drawn.
    const int y = (t->viewGeometry().viewport().bottom() + t->height()) / 2;
    int x = 34;
    // Steps right 4 pixels at a time until a left click makes sheet 1 current, giving up at half
    // the width; after the hit, x has already moved one step past the tab.
    for (; x < t->width() / 2 && t->GetCurSheet() == 0; x += 4)
        clickAt(*t, QPoint(x, y));
    ASSERT_EQ(t->GetCurSheet(), 1);
    t->SetCurSheet(0);
    log.clear();
    // x - 4 is the point that hit the second tab; the right-click there must make sheet 1 current,
    // and the logged column slot carries that sheet index.
    clickAt(*t, QPoint(x - 4, y), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(t->GetCurSheet(), 1);
    EXPECT_EQ(log.only({QStringLiteral("MenuStart"), QStringLiteral("MenuCommand")}),
              QStringList({QStringLiteral("MenuStart 1,0 5"), QStringLiteral("MenuCommand 1,0 1005")}));
}

TEST(WidgetMenu, NoItemsNoMenuAndOnlyRealItemsCanBeChosen) {
    auto t = shownCell();
    EventLog log(*t);
    {
        // With nothing expected, this answerer makes any question fail, so an empty menu must not
        // be shown at all.
        ScriptedAnswerer answers; // any question would fail the test
        click(*t, 3, 3, Qt::NoModifier, Qt::RightButton);
        // MenuStart is still raised, since the host gets the chance to add items even when it adds
        // none.
        EXPECT_EQ(log.only({QStringLiteral("MenuStart"), QStringLiteral("MenuCommand")}),
                  QStringList({QStringLiteral("MenuStart 3,3 1")}));
    }
    log.onMenuStart = addItems;
    ScriptedAnswerer answers;
    answers.expect(Modal::Kind::Custom).named(MenuQuestion).reply(1004); // the separator
    answers.expect(Modal::Kind::Custom).named(MenuQuestion).reply(4242); // not offered
    answers.expect(Modal::Kind::Custom).named(MenuQuestion).cancel();
    log.clear();
    // Three right-clicks take the three answers in order: the separator, an id never offered and a
    // cancel; none of them may produce a MenuCommand.
    for (int i = 0; i < 3; ++i)
        click(*t, 3, 3, Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(log.only({QStringLiteral("MenuCommand")}).isEmpty());
    EXPECT_TRUE(t->popMenuItems().isEmpty()); // nothing left over for the next menu

    // The Menu key asks for the current cell.
    t->MoveToCell(5, 6);
    answers.expect(Modal::Kind::Custom).named(MenuQuestion).reply(1201);
    log.clear();
    // A keyboard-reason event, with its position at the widget's corner; the expected lines show
    // the menu for the current cell 5,6 instead.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(0, 0), t->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::sendEvent(t.get(), &menuKey);
    // The whole log is compared because no mouse input is involved, so no RClick or Sel lines come
    // before the menu.
    EXPECT_EQ(log.lines, QStringList({QStringLiteral("MenuStart 5,6 1"), QStringLiteral("MenuCommand 5,6 1201")}));
}

TEST(WidgetMenu, PlainClipboardAndUndoKeysReachTheHost) {
    QWidget window;
    auto *t = new TCell(&window);
    (new QVBoxLayout(&window))->addWidget(t);
    QStringList triggered;
    for (const char *k : {"Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+Z", "Ctrl+Y"}) {
        auto *a = new QAction(&window);
        a->setShortcut(QKeySequence(QString::fromLatin1(k)));
        // Shortcuts that fire while focus is anywhere inside the window, including the grid.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(a, &QAction::triggered, [&triggered, k] { triggered << QString::fromLatin1(k); });
        window.addAction(a);
    }
    window.resize(500, 300);
    window.show();
    window.activateWindow();
    // Shortcuts only trigger in the active window, so the test waits for activation before sending
    // keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    t->setFocus();
    t->S(1, 1, 0, QStringLiteral("keep"));
    // Created after the text is set, so the log records only what the key presses cause.
    EventLog log(*t);
    for (Qt::Key k : {Qt::Key_C, Qt::Key_X, Qt::Key_V, Qt::Key_Z, Qt::Key_Y})
        QTest::keyClick(t, k, Qt::ControlModifier);
    EXPECT_EQ(triggered, QStringList({QStringLiteral("Ctrl+C"), QStringLiteral("Ctrl+X"), QStringLiteral("Ctrl+V"),
                                      QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Y")}));
    // The grid raised no event for these keys, and the unchanged "keep" shows that Ctrl+X and
    // Ctrl+V did not cut or paste in the grid.
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(t->GetCellString(1, 1, 0), QStringLiteral("keep"));

    // Keys the grid needs are its own even when the host has shortcuts on them.
    auto *del = new QAction(&window);
    del->setShortcut(QKeySequence(Qt::Key_Delete));
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window.addAction(del);
    bool hostDeleted = false;
    QObject::connect(del, &QAction::triggered, [&] { hostDeleted = true; });
    // The grid consumes Delete itself, clearing cell 1,1, so the host's action on the same key
    // does not fire.
    QTest::keyClick(t, Qt::Key_Delete);
    EXPECT_FALSE(hostDeleted);
    EXPECT_EQ(t->GetCellString(1, 1, 0), QString());
}
