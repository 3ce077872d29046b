// The order of worksheets among their siblings: "向上移动" and "向下移动".

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "KeyTyping.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "SiblingKeys.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <stdexcept>

using namespace shelltest;

namespace {

QStringList SiblingTitles(QTreeWidgetItem *node) {
    QStringList titles;
    for (int i = 0; node && i < node->childCount(); ++i)
        titles.append(node->child(i)->text(0));
    return titles;
}

// Moving down exchanges the records' keys: the order survives a save and a
// reopening, and an open window still saves into its own record. Moving the
// first node up changes nothing.
TEST(SiblingOrder, MoveDownHoldsAfterReopening) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("次序"), 0x1);
    TformContent *nav = bench.navigator();
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("乙"));
    QTreeWidgetItem *templateNode = NodeOf(bench.tree(), ExcavationTemplate);
    ASSERT_EQ(templateNode->childCount(), 2);
    const QString firstTitle = templateNode->child(0)->text(0), secondTitle = templateNode->child(1)->text(0);
    const double a = GetNodeRec(templateNode->child(0))->Pt, b = GetNodeRec(templateNode->child(1))->Pt;
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), a);
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(bench.Select(a));
    nav->mnuMoveUpClick();
    EXPECT_EQ(SiblingTitles(templateNode), (QStringList{firstTitle, secondTitle}));

    nav->mnuMoveDownClick();
    EXPECT_EQ(SiblingTitles(templateNode), (QStringList{secondTitle, firstTitle}));
    EXPECT_EQ(bench.tree()->currentItem()->text(0), firstTitle);
    EXPECT_EQ(GetNodeRec(templateNode->child(1))->Pt, b);
    EXPECT_EQ(RecordField(project, b, QStringLiteral("Title")).toString(), firstTitle);
    EXPECT_EQ(RecordField(project, a, QStringLiteral("Title")).toString(), secondTitle);
    EXPECT_EQ(window->GetPt(), b);
    const QString firstFile = RecordField(project, b, QStringLiteral("FileName")).toString();

    // The window saves into the record that is now under key b.
    IDocumentWindow *document = window->AsDocument();
    document->GetDocCell()->SetCellString(1, 1, 0, QStringLiteral("改"));
    document->SetDocModified(true);
    document->SaveDocument(false);
    EXPECT_EQ(RecordField(project, b, QStringLiteral("FileName")).toString(), firstFile);
    EXPECT_EQ(RecordField(project, b, QStringLiteral("Title")).toString(), firstTitle);

    const QString file = bench.home.file(QStringLiteral("次序.kpj"));
    bench.SaveAs(project, file);
    bench.CloseWithoutSaving();
    ASSERT_TRUE(nav->OpenProject(file));
    EXPECT_EQ(SiblingTitles(NodeOf(bench.tree(), ExcavationTemplate)), (QStringList{secondTitle, firstTitle}));
}

// The move items are offered on worksheets only, not on templates or
// folders.
TEST(SiblingOrder, OfferedOnWorksheetsOnly) {
    Workbench bench;
    bench.NewProject(QStringLiteral("菜单"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
    const struct {
        double pt;
        bool offered;
    } cases[] = {{ws, true}, {ExcavationTemplate, false}, {TjFolder, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pt);
        ASSERT_TRUE(bench.Select(c.pt));
        nav->projectPopupPopup();
        EXPECT_EQ(nav->mnuMoveUp->isVisible(), c.offered);
        EXPECT_EQ(nav->mnuMoveDown->isVisible(), c.offered);
    }
}

// A failure in the middle of the exchange leaves every record as it was.
TEST(SiblingOrder, FailedExchangeChangesNothing) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("失败"), 0x1);
    const double a = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
    const double b = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("乙"));
    EXPECT_FALSE(ExchangeSiblingKeys(project->table.get(), a, b, [] { throw std::runtime_error("injected"); }));
    EXPECT_EQ(RecordField(project, a, QStringLiteral("Title")).toString(), QStringLiteral("甲"));
    EXPECT_EQ(RecordField(project, b, QStringLiteral("Title")).toString(), QStringLiteral("乙"));
    EXPECT_FALSE(RecordField(project, -1, QStringLiteral("Title")).isValid());
    EXPECT_TRUE(ExchangeSiblingKeys(project->table.get(), a, b));
    EXPECT_EQ(RecordField(project, a, QStringLiteral("Title")).toString(), QStringLiteral("乙"));
}

// A move while other work holds a transaction on the tree table (an
// import) changes nothing and never rolls that transaction back: the work
// commits all it did.
TEST(SiblingOrder, AnotherWorksTransactionIsLeftAlone) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("导入中"), 0x1);
    TformContent *nav = bench.navigator();
    const double a = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
    const double b = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("乙"));
    TTable *table = project->table.get();
    table->StartTransaction();
    ASSERT_TRUE(table->FindKey({b}));
    table->Edit();
    table->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("乙（导入）"));
    table->Post();

    ScriptedAnswerer answers;
    answers.expectMessageDialog(QStringLiteral("工作表的位置没有改变。")).reply(mrOk);
    ASSERT_TRUE(bench.Select(a));
    nav->mnuMoveDownClick();
    EXPECT_TRUE(table->InTransaction());
    table->Commit();
    EXPECT_EQ(RecordField(project, a, QStringLiteral("Title")).toString(), QStringLiteral("甲"));
    EXPECT_EQ(RecordField(project, b, QStringLiteral("Title")).toString(), QStringLiteral("乙（导入）"));
    EXPECT_EQ(SiblingTitles(NodeOf(bench.tree(), ExcavationTemplate)),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

// Zoom keeps Ctrl+= and Ctrl+-, the tree's moves have keys of their own
// that no other command of the program has. With the tree focused and a
// worksheet open, Ctrl+= zooms and moves nothing; Alt+PgDn and Alt+PgUp
// move the selected worksheet, also after a menu that did not offer them.
TEST(SiblingOrder, MoveKeysAreTheirOwn) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("按键"), 0x1);
    TformContent *nav = bench.navigator();
    const double a = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
    const double b = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("乙"));

    QHash<QString, QStringList> owners; // key -> the actions that have it
    for (QAction *action : bench.main->findChildren<QAction *>())
        for (const QKeySequence &key : action->shortcuts())
            owners[key.toString()].append(action->objectName());
    const struct {
        QKeySequence key;
        QString action;
    } keys[] = {{QKeySequence(QStringLiteral("Ctrl+=")), QStringLiteral("actionZoomIn")},
                {QKeySequence(QStringLiteral("Ctrl+-")), QStringLiteral("actionZoomOut")},
                {QKeySequence(Qt::ALT | Qt::Key_PageUp), QStringLiteral("mnuMoveUp")},
                {QKeySequence(Qt::ALT | Qt::Key_PageDown), QStringLiteral("mnuMoveDown")}};
    for (const auto &k : keys)
        EXPECT_EQ(owners.value(k.key.toString()), QStringList{k.action}) << k.key.toString().toStdString();

    QTreeWidget *tree = bench.tree();
    QTreeWidgetItem *templateNode = NodeOf(tree, ExcavationTemplate);
    bench.main->activateWindow();
    tree->setFocus();
    QCoreApplication::processEvents();
    if (!tree->hasFocus())
        GTEST_SKIP() << "no keyboard focus on this platform";
    // The menu on a template offers no moves; the keys still work after it.
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->projectPopup->popup(tree->mapToGlobal(QPoint(5, 5)));
    EXPECT_FALSE(nav->mnuMoveDown->isVisible());
    nav->projectPopup->hide();
    ASSERT_TRUE(bench.Select(a));
    // The zoom of the active worksheet, the one of the two that changes.
    const auto zooms = [&] {
        double sum = 0;
        for (const double pt : {a, b})
            if (IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt))
                sum += window->AsDocument()->GetScreenZoom();
        return sum;
    };
    const double zoom = zooms();
    QTest::keyClick(tree, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_GT(zooms(), zoom);
    EXPECT_EQ(SiblingTitles(templateNode), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    QTest::keyClick(tree, Qt::Key_PageDown, Qt::AltModifier);
    EXPECT_EQ(SiblingTitles(templateNode), (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
    QTest::keyClick(tree, Qt::Key_PageUp, Qt::AltModifier);
    EXPECT_EQ(SiblingTitles(templateNode), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

// A click on a worksheet's node brings the worksheet forward with the
// keyboard; Alt+PgDn and Alt+PgUp still move that node. While a cell is
// being typed they move nothing and the typing goes on.
TEST(SiblingOrder, MoveKeysWorkFromTheWorksheetTheNodeBroughtForward) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("按键"), 0x1);
    const double a = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("甲"));
    bench.AddWorksheet(ExcavationTemplate, QStringLiteral("乙"));
    QTreeWidget *tree = bench.tree();
    QTreeWidgetItem *templateNode = NodeOf(tree, ExcavationTemplate);
    bench.main->show();
    bench.main->activateWindow();
    if (!QTest::qWaitForWindowActive(bench.main.get()))
        GTEST_SKIP() << "no active window on this platform";
    const auto click = [&](double pt) {
        tree->scrollToItem(NodeOf(tree, pt));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(NodeOf(tree, pt)).center());
        QCoreApplication::processEvents();
    };
    const auto press = [](Qt::Key key) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, Qt::AltModifier);
    };
    const QStringList ab{QStringLiteral("甲"), QStringLiteral("乙")}, ba{QStringLiteral("乙"), QStringLiteral("甲")};

    click(a);
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), a);
    ASSERT_NE(window, nullptr);
    TCell *cell = window->AsDocument()->GetDocCell();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && window->GetWindow()->isAncestorOf(focus)) << "the worksheet has the keyboard";
    press(Qt::Key_PageDown);
    EXPECT_EQ(SiblingTitles(templateNode), ba);
    press(Qt::Key_PageUp);
    EXPECT_EQ(SiblingTitles(templateNode), ab);

    // A cell being typed keeps the keys: the place beside 检验批部位.
    for (int c = 1; c < cell->GetCols(0); ++c)
        for (int r = 1; r < cell->GetRows(0); ++r)
            if (cell->GetCellString(c, r, 0) == QStringLiteral("检验批部位")) {
                int c1, r1, c2, r2;
                cell->GetMergeRange(c, r, c1, r1, c2, r2);
                cell->MoveToCell(c2 + 1, r);
            }
    cell->setFocus();
    TypeText(cell, QStringLiteral("12"));
    ASSERT_TRUE(cell->isEditing());
    press(Qt::Key_PageDown);
    EXPECT_EQ(SiblingTitles(templateNode), ab);
    EXPECT_TRUE(cell->isEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_FALSE(cell->isEditing());
    press(Qt::Key_PageDown);
    EXPECT_EQ(SiblingTitles(templateNode), ba);

}

} // namespace
