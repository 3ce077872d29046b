// What the clerk sees is what the commands act on: the worksheet commands
// reach only the sheet shown on the page in front, a preview shows the
// workbook as saved, the next worksheet takes over after Ctrl+F4, the bar
// keeps its buttons whole, a read-only project says so, and a click in the
// tree leaves the keys there.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"
#include "WorksheetFactory.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// A key as the clerk presses it: to whatever has the keyboard.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    QCoreApplication::processEvents();
}

void ClickNode(Workbench &bench, double pt, bool twice = false) {
    QTreeWidget *tree = bench.tree();
    QTreeWidgetItem *node = NodeOf(tree, pt);
    ASSERT_NE(node, nullptr);
    tree->scrollToItem(node);
    const QPoint at = tree->visualItemRect(node).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

void ClickTab(Workbench &bench, int index) {
    QTabBar *tabs = bench.navigator()->PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    QCoreApplication::processEvents();
}

// The worksheet commands within reach but the save, which a project's
// save needs on every window, seen or not.
QStringList SheetCommands(TformMain *main) {
    QStringList commands = ReachableWorksheetCommands(main);
    commands.removeAll(QStringLiteral("保存当前工作表(&D)"));
    commands.removeAll(main->ToolButtonSaveDoc->toolTip());
    return commands;
}

void Activate(Workbench &bench) {
    bench.main->activateWindow();
    QApplication::setActiveWindow(bench.main.get());
}

// The PDF files a print wrote.
QStringList PrintWith(TformMain *main, const QString &folder) {
    ScopedEnv printTo("PALVEN_PRINT_TO", folder.toUtf8());
    main->ToolButtonPrintDoc->trigger();
    return QDir(folder).entryList({QStringLiteral("*.pdf")});
}

} // namespace

// Two roads to a sheet nobody sees: the first project's worksheet saved and
// closed with Ctrl+F4 (its preview in front), then a second project made;
// or the worksheet open with an unsaved entry, then the second project's
// tab and a folder of its tree clicked. Either way no worksheet command is
// within reach, the title names no sheet and a print prints nothing; back
// on the first page with its node clicked, they act on it again.
TEST(SheetInFront, TheWorksheetCommandsReachOnlyTheSheetOnThePageInFront) {
    enum Road { SavedClosedThenNewProject, UnsavedThenOtherPagesFolder };
    for (const Road road : {SavedClosedThenNewProject, UnsavedThenOtherPagesFolder}) {
        SCOPED_TRACE(road);
        Workbench bench;
        Activate(bench);
        ASSERT_NE(bench.NewProject(QStringLiteral("甲"), 0x1), nullptr);
        const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲一"));
        ASSERT_GT(ws, 0);
        IDocumentWindow *doc = WindowOf(bench, ws);
        ASSERT_NE(doc, nullptr);
        const QPoint at = EmptyEditableCell(doc->GetDocCell());
        ASSERT_GT(at.x(), 0);
        if (road == SavedClosedThenNewProject) {
            // Closed, then clicked twice: the first click previews it.
            doc->GetDocCell()->setFocus();
            Press(Qt::Key_F4, Qt::ControlModifier);
            ASSERT_EQ(WindowOf(bench, ws), nullptr);
            ClickNode(bench, ws, true);
            doc = WindowOf(bench, ws);
            ASSERT_NE(doc, nullptr);
            TypeIntoCell(doc->GetDocCell(), at.x(), at.y(), QStringLiteral("17"));
            Press(Qt::Key_S, Qt::ControlModifier);
            ASSERT_FALSE(doc->IsDocModified());
            Press(Qt::Key_F4, Qt::ControlModifier);
            ASSERT_EQ(WindowOf(bench, ws), nullptr);
            // The preview in front shows the worksheet as saved.
            IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(bench.main->ActiveEditWindow(), static_cast<IEditWindow *>(preview));
            EXPECT_TRUE(preview->GetDocCell()->isVisible());
            EXPECT_EQ(preview->GetDocCell()->GetCellString(at.x(), at.y(), 0), QStringLiteral("17"));
            ASSERT_FALSE(SheetCommands(bench.main.get()).isEmpty());
            ASSERT_NE(bench.NewProject(QStringLiteral("乙"), 0x1), nullptr);
        } else {
            TypeIntoCell(doc->GetDocCell(), at.x(), at.y(), QStringLiteral("17"));
            ASSERT_TRUE(doc->IsDocModified());
            ASSERT_NE(bench.NewProject(QStringLiteral("乙"), 0x1), nullptr);
            ClickTab(bench, 0);
            ClickNode(bench, ws);
            ASSERT_TRUE(doc->GetDocCell()->isVisible());
            ASSERT_FALSE(SheetCommands(bench.main.get()).isEmpty());
            ClickTab(bench, 1);
            ClickNode(bench, TjFolder);
        }
        EXPECT_EQ(SheetCommands(bench.main.get()), QStringList());
        EXPECT_FALSE(bench.main->windowTitle().contains(QStringLiteral("甲一"))) << bench.main->windowTitle().toStdString();
        QTemporaryDir printed;
        EXPECT_EQ(PrintWith(bench.main.get(), printed.path()), QStringList());

        // Back on the first page, a click on the node brings the sheet back
        // with its commands.
        ClickTab(bench, 0);
        ClickNode(bench, ws);
        EXPECT_TRUE(SheetCommands(bench.main.get()).contains(QStringLiteral("打印工作表(&P)")));
        EXPECT_EQ(PrintWith(bench.main.get(), printed.path()).size(), 1);
        bench.CloseWithoutSaving();
    }
}

// Ctrl+F4 on the maximized worksheet in front: the one opened before it is
// active, still maximized, and the keys go to it: its Ctrl+S saves, and a
// second Ctrl+F4 closes it too.
TEST(SheetInFront, AfterCtrlF4TheNextWorksheetStaysMaximizedAndTakesTheKeys) {
    Workbench bench;
    Activate(bench);
    ASSERT_NE(bench.NewProject(QStringLiteral("丙"), 0x1), nullptr);
    QList<double> sheets;
    for (const QString &title : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")})
        sheets.append(bench.AddWorksheet(ExcavationTemplate, title));
    IDocumentWindow *last = WindowOf(bench, sheets.at(2));
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->GetWindow()->isMaximized());
    last->GetDocCell()->setFocus();

    const auto tookOver = [&bench](IDocumentWindow *next) {
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(bench.main->ActiveEditWindow(), static_cast<IEditWindow *>(next));
        EXPECT_TRUE(next->GetWindow()->isMaximized());
        EXPECT_TRUE(next->GetDocCell()->isVisible());
        ASSERT_TRUE(next->GetWindow()->isAncestorOf(QApplication::focusWidget()));
    };
    Press(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_EQ(WindowOf(bench, sheets.at(2)), nullptr);
    IDocumentWindow *next = WindowOf(bench, sheets.at(1));
    tookOver(next);

    // The closed sheet, previewed in front, goes as a worksheet goes.
    bench.tree()->expandAll();
    ClickNode(bench, sheets.at(2));
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->GetWindow()->isMaximized());
    preview->GetDocCell()->setFocus();
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_FALSE(preview->GetWindow()->isVisible());
    EXPECT_EQ(ProgramGlobals::formDocumentPreview(), preview);
    tookOver(next);

    const QPoint at = EmptyEditableCell(next->GetDocCell());
    TypeIntoCell(next->GetDocCell(), at.x(), at.y(), QStringLiteral("5"));
    ASSERT_TRUE(next->IsDocModified());
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(next->IsDocModified());
    Press(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(WindowOf(bench, sheets.at(1)), nullptr);
    IDocumentWindow *first = WindowOf(bench, sheets.at(0));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->GetWindow()->isMaximized());
    EXPECT_TRUE(first->GetWindow()->isAncestorOf(QApplication::focusWidget()));
}

// However many worksheets are open, every button of the bar, with its
// name and mark, lies whole above the bar's scroll bar.
TEST(SheetInFront, TheBarKeepsEveryButtonWhole) {
    Workbench bench;
    bench.main->showNormal();
    bench.main->resize(1000, 700);
    ASSERT_NE(bench.NewProject(QStringLiteral("丁"), 0x1), nullptr);
    for (int i = 1; i <= 14; ++i)
        ASSERT_GT(bench.AddWorksheet(ExcavationTemplate, QStringLiteral("第%1层基础土方开挖").arg(i)), 0);
    QCoreApplication::processEvents();
    QScrollArea *scroller = bench.main->docsScroller;
    ASSERT_TRUE(scroller->horizontalScrollBar()->isVisible());
    const QRect shown = scroller->viewport()->rect();
    int buttons = 0;
    for (const QPointer<QxSpeedButton> &button : bench.main->centerController->windowButtons) {
        ASSERT_FALSE(button.isNull());
        const QPoint top = button->mapTo(scroller->viewport(), QPoint(0, 0));
        EXPECT_GE(top.y(), shown.top());
        EXPECT_LE(top.y() + button->height(), shown.bottom() + 1) << button->text().toStdString();
        ++buttons;
    }
    EXPECT_EQ(buttons, 14);
    bench.CloseWithoutSaving();
}

// After a click on a template or a worksheet, previewed, the arrow keys
// move in the tree, not in the previewed sheet.
TEST(SheetInFront, AfterAClickOnANodeTheArrowKeysMoveInTheTree) {
    Workbench bench;
    Activate(bench);
    ASSERT_NE(bench.NewProject(QStringLiteral("戊"), 0x1), nullptr);
    const double open = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("开着"));
    const double closed = bench.AddWorksheet(BackfillTemplate, QStringLiteral("关着"));
    ASSERT_GT(open, 0);
    ASSERT_GT(closed, 0);
    WindowOf(bench, closed)->CloseWindow();
    QCoreApplication::processEvents();
    bench.tree()->expandAll();
    for (const double pt : {BackfillTemplate, closed}) {
        SCOPED_TRACE(pt);
        ClickNode(bench, pt);
        QTreeWidgetItem *clicked = bench.tree()->currentItem();
        ASSERT_EQ(GetNodeRec(clicked)->Pt, pt);
        QTreeWidgetItem *below = bench.tree()->itemBelow(clicked);
        ASSERT_NE(below, nullptr);
        Press(Qt::Key_Down);
        EXPECT_EQ(bench.tree()->currentItem(), below);
    }
}

// A project opened read-only says 只读 on its tab, in the title and in the
// status bar while its page is in front, with a worksheet maximized or
// not; Ctrl+S in its worksheet saves the worksheet and says what a save of
// the project says: the file is not written, 另存为 is offered.
TEST(SheetInFront, AProjectOpenedReadOnlySaysSoWhileItIsOpen) {
    ShellHome home;
    const QString file = home.file(QStringLiteral("共用.kpj"));
    {
        Workbench bench;
        bench.SaveAs(bench.NewProject(QStringLiteral("共用"), 0x1), file);
    }
    const QFileInfo info(file);
    ASSERT_TRUE(TestHome::writeBytes(info.absolutePath() + QStringLiteral("/.~") + info.fileName() +
                                         QStringLiteral(".lock"),
                                     "4242\npalven\n远方电脑\n0123456789abcdef0123456789abcdef\nboot-elsewhere\n"
                                     "user=张三\nsince=2026-12-01T08:30:00Z\n"));
    Workbench bench;
    Activate(bench);
    ASSERT_NE(bench.NewProject(QStringLiteral("己"), 0x1), nullptr);
    {
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog)
            .textContains(QStringLiteral("已经在另一个运行中的程序中打开"))
            .reply(mrYes); // 只读打开
        ASSERT_TRUE(bench.navigator()->OpenProject(file));
    }
    ProjectFile *shared = bench.active();
    ASSERT_TRUE(shared->IsOpenedReadOnly());
    QTabBar *tabs = bench.navigator()->PageControl1->tabBar();
    const auto says = [&](bool readOnly) {
        EXPECT_EQ(tabs->tabText(1).contains(QStringLiteral("只读")), true);
        EXPECT_EQ(tabs->tabText(0).contains(QStringLiteral("只读")), false);
        EXPECT_EQ(bench.main->windowTitle().contains(QStringLiteral("只读")), readOnly) << bench.main->windowTitle().toStdString();
        EXPECT_EQ(bench.main->statusReadOnly->isVisible(), readOnly);
    };
    says(true);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("只读中"));
    IDocumentWindow *doc = WindowOf(bench, ws);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GetWindow()->isMaximized());
    says(true);
    ClickTab(bench, 0);
    says(false);
    ClickTab(bench, 1);
    ClickNode(bench, ws);
    says(true);
    EXPECT_TRUE(bench.main->windowTitle().contains(QStringLiteral("只读中")));

    const QByteArray before = Bytes(file);
    const QPoint at = EmptyEditableCell(doc->GetDocCell());
    TypeIntoCell(doc->GetDocCell(), at.x(), at.y(), QStringLiteral("9"));
    {
        ScriptedAnswerer answers;
        answers.expect(Modal::Kind::MessageDialog)
            .textContains(QStringLiteral("本工程是只读打开的，不能保存到这个文件"))
            .reply(mrNo);
        Press(Qt::Key_S, Qt::ControlModifier);
    }
    EXPECT_FALSE(doc->IsDocModified());
    EXPECT_EQ(Bytes(file), before);
}
