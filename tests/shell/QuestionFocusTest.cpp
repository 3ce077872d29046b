// After the questions a property-bound cell asks, the keyboard is back in
// the worksheet: its Ctrl+S saves it.

#include "ShellTestSupport.h"

#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProjectFile.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformDocument.h"
#include "TformMain.h"
#include "TformProjPropList.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// What a closing question does to the focus, as window systems do it: the
// focus lands on another widget of the main window, or no window is active
// until the window system gives the activation back (a second question
// then comes while none is).
enum class Stray { ToNavigator, NoActiveWindow };

// The clerk types into a cell bound to 施工单位 and answers 否 to both
// questions; Ctrl+S then saves the worksheet.
void CtrlSAfterTheQuestions(Stray stray) {
    Workbench bench;
    ASSERT_NE(bench.NewProject(QStringLiteral("焦点"), 0x1), nullptr);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    ASSERT_GT(ws, 0);
    auto *doc = dynamic_cast<TformDocument *>(WindowOf(bench, ws));
    ASSERT_NE(doc, nullptr);
    TCell *cell = doc->docCell;

    // An empty cell the clerk may type into, bound to 施工单位.
    int col = 0, row = 0;
    for (int r = 1; r < cell->GetRows(0) && col == 0; ++r)
        for (int c = 1; c < cell->GetCols(0) && col == 0; ++c) {
            int c1, r1, c2, r2;
            cell->GetMergeRange(c, r, c1, r1, c2, r2);
            if (c1 == c && r1 == r && cell->GetCellString(c, r, 0).isEmpty() && !IsCellReadOnly(cell, 0, c, r) &&
                cell->GetCellNote(c, r, 0).isEmpty())
                col = c, row = r;
        }
    ASSERT_GT(col, 0);
    cell->MoveToCell(col, row);
    {
        ScriptedAnswerer answers;
        answers.expectForm(QStringLiteral("TformProjPropList")).withForm<TformProjPropList>([](TformProjPropList *form) {
            const QString name = QStringLiteral("施工单位");
            if (form->cbbProjPropList->findText(name) < 0)
                form->cbbProjPropList->addItem(name);
            form->cbbProjPropList->setCurrentIndex(form->cbbProjPropList->findText(name));
            return int(QDialog::Accepted);
        });
        doc->actionCellAsProjectProp->trigger();
    }
    ASSERT_EQ(GetCellTypeAttr(cell, 0, col, row), QStringLiteral("施工单位"));
    bench.main->ToolButtonSaveDoc->trigger();
    ASSERT_FALSE(doc->IsDocModified());

    bench.main->activateWindow();
    QApplication::setActiveWindow(bench.main.get());
    cell->setFocus(Qt::MouseFocusReason);
    ScriptedAnswerer answers;
    const auto answerNo = [&bench, stray](const Modal::Question &) {
        if (stray == Stray::ToNavigator) {
            bench.tree()->setFocus(Qt::ActiveWindowFocusReason);
        } else {
            // The box takes the activation and goes, leaving none.
            QWidget box;
            box.show();
            QApplication::setActiveWindow(&box);
        }
        Modal::Answer a;
        a.result = mrNo;
        return a;
    };
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("是否修改“工程属性”中")).handle(answerNo);
    answers.expect(Modal::Kind::MessageDialog).textContains(QStringLiteral("是否锁定该单元格？")).handle(answerNo);
    TypeIntoCell(cell, col, row, QStringLiteral("岚衡建设"));
    ASSERT_EQ(cell->GetCellString(col, row, 0), QStringLiteral("岚衡建设"));
    ASSERT_TRUE(doc->IsDocModified());
    // The window system gives the activation back.
    QApplication::setActiveWindow(bench.main.get());

    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(doc->isAncestorOf(focus)) << focus->metaObject()->className();
    QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsDocModified());
    // The Ctrl key is up again for the tests that follow.
    QTest::keyRelease(bench.main.get(), Qt::Key_Control);
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
}

} // namespace

TEST(QuestionFocus, CtrlSSavesRightAfterTheQuestionsOfABoundCell) {
    for (const Stray stray : {Stray::ToNavigator, Stray::NoActiveWindow}) {
        SCOPED_TRACE(stray == Stray::ToNavigator ? "focus left on the navigator" : "no window active meanwhile");
        CtrlSAfterTheQuestions(stray);
    }
}
