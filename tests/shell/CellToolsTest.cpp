// The main window's cell tools on the active worksheet window: the per-cell
// tools and the whole-selection tools in limited and full editing, the line
// popups' default items, borders, marks, clearing contents and sketches, the
// font size box, the workbook's font sizes and the zoom.

#include "ShellTestSupport.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "IDocumentWindow.h"
#include "KeyText.h"
#include "MessageDialogTypes.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScriptedAnswerer.h"
#include "SketchNames.h"
#include "TCell.h"
#include "TformContent.h"
#include "TformMain.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace shelltest;

namespace {

// The selection the tests work on: B2:D3 of a blank sheet, with C3 read-only.
constexpr int C1 = 2, R1 = 2, C2 = 4, R2 = 3;
constexpr int ReadOnlyCol = 3, ReadOnlyRow = 3;

class CellToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = bench.NewProject(QStringLiteral("工具"), 0x1);
        ASSERT_NE(project, nullptr);
        pt = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
        ASSERT_GT(pt, 0);
        IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
        doc = window ? window->AsDocument() : nullptr;
        ASSERT_NE(doc, nullptr);
        cell = doc->GetDocCell();
        Activate(doc);
        ASSERT_EQ(bench.main->ActiveEditWindow(), doc);
        NewBlankSheet();
        // What the window does for a writable current cell.
        bench.main->SetCellEditToolBarsEnabled(true);
        bench.main->SetZoomActionsEnabled(true);
        bench.main->SetZoomButtonsEnabled(true);
    }

    void Activate(IDocumentWindow *window) {
        for (QMdiSubWindow *sub : bench.main->mdiArea->subWindowList())
            if (sub == window->GetWindow() || sub->widget() == window->GetWindow()) {
                sub->show();
                bench.main->mdiArea->setActiveSubWindow(sub);
            }
    }

    // A fresh sheet, current, with B2:D3 selected and only C3 read-only.
    void NewBlankSheet() {
        sheet = cell->GetTotalSheets();
        cell->InsertSheet(sheet, 1);
        cell->SetCurSheet(sheet);
        for (int c = C1; c <= C2; ++c)
            for (int r = R1; r <= R2; ++r)
                cell->SetCellInput(c, r, sheet, 1);
        cell->SetCellInput(ReadOnlyCol, ReadOnlyRow, sheet, 5);
        cell->MoveToCell(C1, R1);
        cell->SetSelectRange(C1, R1, C2, R2);
        doc->SetDocModified(false);
    }

    void SetFullEdit(bool full) {
        if (full == bench.main->IsFullEdit())
            return;
        ScriptedAnswerer answers;
        answers.always(Modal::Kind::MessageDialog).reply(mrYes);
        (full ? bench.main->mnuFullEdit : bench.main->mnuLimitedEdit)->trigger();
        ASSERT_EQ(bench.main->IsFullEdit(), full);
    }

    // Cells of the selection for which test holds.
    template <class F>
    int Count(F test) const {
        int n = 0;
        for (int c = C1; c <= C2; ++c)
            for (int r = R1; r <= R2; ++r)
                n += test(c, r) ? 1 : 0;
        return n;
    }

    QAction *DrawItem(int i) const { return bench.main->PMenu_DrawGridLine->actions().at(i); }
    QAction *ClearItem(int i) const { return bench.main->PMenu_ClearGridLine->actions().at(i); }

    Workbench bench;
    ProjectFile *project = nullptr;
    double pt = 0;
    IDocumentWindow *doc = nullptr;
    TCell *cell = nullptr;
    int sheet = 0;
};

// Per-cell tools skip the read-only cell in limited editing; the slash tool
// refuses the whole selection there, naming the selection and the cell.
TEST_F(CellToolsTest, ReadOnlyCellInLimitedAndFullEditing) {
    const struct {
        bool full;
        int changed;
    } cases[] = {{false, 5}, {true, 6}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.full);
        SetFullEdit(k.full);
        NewBlankSheet();
        bench.main->TB_FontStyleBold->trigger();
        ASSERT_TRUE(bench.main->TB_FontStyleBold->isChecked());
        EXPECT_EQ(Count([&](int c, int r) { return cell->GetCellFontStyle(c, r, sheet) == 2; }), k.changed);
        EXPECT_EQ(cell->GetCellFontStyle(ReadOnlyCol, ReadOnlyRow, sheet) == 2, k.full);
        EXPECT_TRUE(doc->IsDocModified());
        bench.main->TB_FontStyleBold->trigger(); // up again for the next case

        doc->SetDocModified(false);
        ScriptedAnswerer answers;
        if (!k.full)
            answers
                .expectMessageDialog(QStringLiteral("你的选择区域包含只读区域，不能在这个选择区域内画斜线。"
                                                    "\n\r如果需要在只读区域内画斜线，必须选择完全编辑模式。"))
                .icon(mkError)
                .reply(mrOk);
        bench.main->toolbtnSlash->trigger();
        EXPECT_EQ(Count([&](int c, int r) { return cell->GetCellDiagonal(c, r, sheet, 0) != 0; }),
                  k.full ? 6 : 0);
        EXPECT_EQ(doc->IsDocModified(), k.full);
        if (!k.full) {
            ASSERT_EQ(answers.questions().size(), 1);
            EXPECT_EQ(answers.questions().at(0).detail,
                      QStringLiteral("选择区域范围：(2,2),(4,3),当前检测到只读单元格:(3,3)"));
        } else {
            ClearItem(6)->trigger(); // 抹正斜线
            EXPECT_EQ(Count([&](int c, int r) { return cell->GetCellDiagonal(c, r, sheet, 0) != 0; }), 0);
        }
    }
}

// The per-cell tools write the control's codes, read from the buttons as
// they are after the click.
TEST_F(CellToolsTest, PerCellToolsWriteTheControlsCodes) {
    TformMain *main = bench.main.get();
    const auto changed = [&](const std::function<int(int, int)> &read, int value) {
        return Count([&](int c, int r) { return read(c, r) == value; });
    };
    const auto align = [&](int c, int r) { return cell->GetCellAlign(c, r, sheet); };
    const auto style = [&](int c, int r) { return cell->GetCellFontStyle(c, r, sheet); };
    const auto wrap = [&](int c, int r) { return cell->GetCellTextStyle(c, r, sheet); };

    main->toolbtnCellWrap->trigger();
    EXPECT_EQ(changed(wrap, 2), 5);
    main->toolbtnCellWrap->trigger();
    EXPECT_EQ(changed(wrap, 1), 5);

    main->TB_FontAlignBet1->trigger();
    main->TB_FontAlignbottom->trigger();
    EXPECT_EQ(changed(align, 4 + 16), 5);
    main->TB_FontAlignLeft->trigger(); // takes the place of 水平居中
    EXPECT_EQ(changed(align, 1 + 16), 5);
    main->TB_FontAlignbottom->trigger(); // up again
    EXPECT_EQ(changed(align, 1), 5);

    main->TB_FontStyleItalic->trigger();
    main->TB_FontStyleUnderline->trigger();
    EXPECT_EQ(changed(style, 4 + 8), 5);

    const QString font = QStringLiteral("仿宋");
    main->Combo_FontName->addItem(font);
    main->Combo_FontName->setCurrentText(font);
    emit main->Combo_FontName->textActivated(font);
    EXPECT_EQ(Count([&](int c, int r) { return cell->GetFontName(cell->GetCellFont(c, r, sheet)) == font; }), 5);

    // A cancelled colour dialog changes nothing, so nothing asks to be saved.
    doc->SetDocModified(false);
    {
        ScriptedAnswerer cancelled;
        cancelled.expect(Modal::Kind::Color).cancel();
        main->TB_BackColor->trigger();
    }
    EXPECT_EQ(Count([&](int c, int r) { return cell->GetCellBackColor(c, r, sheet) >= 0; }), 0);
    EXPECT_FALSE(doc->IsDocModified());

    ScriptedAnswerer answers;
    answers.expect(Modal::Kind::Color).replyColor(QColor(0x12, 0x34, 0x56));
    main->TB_BackColor->trigger();
    EXPECT_EQ(Count([&](int c, int r) {
                  const int index = cell->GetCellBackColor(c, r, sheet);
                  return index >= 0 && cell->GetColor(index) == 0x563412;
              }),
              5);
    EXPECT_TRUE(doc->IsDocModified());
}

// The clearing of grid lines refuses with its own text; in full editing the
// outline of the selection goes.
TEST_F(CellToolsTest, ClearingTheOutline) {
    cell->DrawGridLine(C1, R1, C2, R2, 0, 2, -1);
    {
        ScriptedAnswerer answers;
        answers
            .expectMessageDialog(QStringLiteral("你的选择区域包含只读区域，不能在这个选择区域内修改网格线或者框线。"
                                                "\n\r如果需要在只读区域内修改网格线或者框线，必须选择完全编辑模式。"))
            .reply(mrOk);
        ClearItem(1)->trigger();
    }
    EXPECT_EQ(cell->GetCellBorder(C1, R1, sheet, 1), 2);
    SetFullEdit(true);
    ClearItem(1)->trigger();
    EXPECT_EQ(cell->GetCellBorder(C1, R1, sheet, 1), 0);
    EXPECT_EQ(cell->GetCellBorder(C2, R2, sheet, 3), 0);
    EXPECT_EQ(cell->GetCellBorder(C1, R1, sheet, 3), 2); // inside the selection: kept
    EXPECT_TRUE(doc->IsDocModified());
}

// The popup's button runs its default item, which is the last item used
// except "画框线"; before any, it does nothing. Borders and the outline
// mark the worksheet modified.
TEST_F(CellToolsTest, LinePopupDefaultsAndBorders) {
    const auto topLines = [&] { return Count([&](int c, int r) { return cell->GetCellBorder(c, r, sheet, 1) != 0; }); };
    bench.main->ComboBox3->setCurrentIndex(2); // 粗线
    QTest::mouseClick(bench.main->TB_DrawGridLine, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(topLines(), 0);
    EXPECT_FALSE(doc->IsDocModified());

    DrawItem(2)->trigger(); // 画单元格上线
    EXPECT_EQ(topLines(), 5);
    EXPECT_EQ(cell->GetCellBorder(C1, R1, sheet, 1), 4);
    EXPECT_TRUE(doc->IsDocModified());
    EXPECT_EQ(bench.main->PMenu_DrawGridLine->defaultAction(), DrawItem(2));

    cell->ClearGridLine(C1, R1, C2, R2, 0);
    doc->SetDocModified(false);
    DrawItem(1)->trigger(); // 画框线: the outline, read-only cells included
    EXPECT_EQ(cell->GetCellBorder(ReadOnlyCol, ReadOnlyRow, sheet, 3), 4);
    EXPECT_EQ(cell->GetCellBorder(C1, R1, sheet, 0), 4);
    EXPECT_EQ(cell->GetCellBorder(C2, R1, sheet, 2), 4);
    EXPECT_EQ(cell->GetCellBorder(ReadOnlyCol, R1, sheet, 3), 0);
    EXPECT_TRUE(doc->IsDocModified());
    EXPECT_EQ(bench.main->PMenu_DrawGridLine->defaultAction(), DrawItem(2));

    cell->ClearGridLine(C1, R1, C2, R2, 0);
    doc->SetDocModified(false);
    QTest::mouseClick(bench.main->TB_DrawGridLine, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(topLines(), 5);
    EXPECT_TRUE(doc->IsDocModified());

    // A cleared side marks the worksheet too, and becomes the other popup's default.
    cell->SetCellBorder(ReadOnlyCol, ReadOnlyRow, sheet, 1, 2);
    doc->SetDocModified(false);
    ClearItem(4)->trigger(); // 抹单元格上线
    EXPECT_EQ(topLines(), 1); // the read-only cell keeps its line
    EXPECT_TRUE(doc->IsDocModified());
    EXPECT_EQ(bench.main->PMenu_ClearGridLine->defaultAction(), ClearItem(4));
}

// The marks are the workbook's recorded pictures, whatever their place.
TEST_F(CellToolsTest, CircleAndTriangleUseTheRecordedMarks) {
    SetCellNoteValue(cell, 0, 0, 0, QStringLiteral("ImageIndexCircle"), QStringLiteral("1"));
    SetCellNoteValue(cell, 0, 0, 0, QStringLiteral("ImageIndexTrangle"), QStringLiteral("0"));
    doc->SetDocModified(true);
    ASSERT_EQ(doc->SaveDocument(false), 1);
    ASSERT_TRUE(doc->CloseWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(bench.Select(pt));
    bench.navigator()->mnuEditDocClick();
    IEditWindow *window = bench.main->centerController->FindDocumentWindow(project->GetFileName(), pt);
    doc = window ? window->AsDocument() : nullptr;
    ASSERT_NE(doc, nullptr);
    cell = doc->GetDocCell();
    Activate(doc);
    NewBlankSheet();
    ASSERT_EQ(doc->CircleMarkIndex(), 1);
    ASSERT_EQ(doc->TriangleMarkIndex(), 0);

    bench.main->toolbtnCircle->trigger();
    EXPECT_EQ(cell->GetCellImageIndex(C1, R1, sheet), 1);
    cell->MoveToCell(C2, R2);
    bench.main->toolbtnSanjiao->trigger();
    EXPECT_EQ(cell->GetCellImageIndex(C2, R2, sheet), 0);
    EXPECT_TRUE(doc->IsDocModified());

    cell->SetCellString(C2, R2, sheet, QStringLiteral("检查"));
    bench.main->btnCorrect->trigger();
    bench.main->btnWrong->trigger();
    EXPECT_EQ(cell->GetCellString(C2, R2, sheet), QStringLiteral("检查√×"));
}

// Zoom steps multiply screen and print zoom; a step out of the control's
// range leaves that zoom alone.
TEST_F(CellToolsTest, ZoomStepsAndTheirLimits) {
    doc->SetScreenZoom(1.0);
    doc->SetPrintZoom(1.0);
    for (int i = 0; i < 3; ++i)
        bench.main->actionZoomIn->trigger();
    EXPECT_NEAR(doc->GetScreenZoom(), 1.331, 1e-9);
    EXPECT_NEAR(cell->GetScreenScale(sheet), 1.331, 1e-9);
    for (int i = 0; i < 3; ++i)
        bench.main->actionZoomOut->trigger();
    EXPECT_NEAR(doc->GetScreenZoom(), 1.0, 1e-9);
    EXPECT_NEAR(doc->GetPrintZoom(), 1.0, 1e-9);

    const struct {
        double screen, print;
        bool in;
        double screenAfter, printAfter;
    } cases[] = {
        {19.0, 9.5, true, 19.0, 9.5},   // both would leave
        {0.05, 0.1, false, 0.05, 0.1},  // both would leave
        {1.0, 9.5, true, 1.1, 9.5},     // only print would leave
        {0.05, 1.0, false, 0.05, 1.0 / 1.1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.screen);
        doc->SetScreenZoom(k.screen);
        doc->SetPrintZoom(k.print);
        (k.in ? bench.main->actionZoomIn : bench.main->actionZoomOut)->trigger();
        EXPECT_NEAR(doc->GetScreenZoom(), k.screenAfter, 1e-9);
        EXPECT_NEAR(doc->GetPrintZoom(), k.printAfter, 1e-9);
        EXPECT_NEAR(cell->GetScreenScale(sheet), k.screenAfter, 1e-9);
    }
}

// The workbook's fonts grow or shrink by one point within 1 to 400, an
// unset size counting as 10; a preview is left alone.
TEST_F(CellToolsTest, WorkbookFontSizes) {
    cell->SetCellFontSize(C2, R1, sheet, 1);
    cell->SetCellFontSize(C2, R2, sheet, 400);
    const int otherSheet = 0;
    const double before = cell->GetCellFontSize(1, 1, otherSheet);
    bench.main->btnZoomIn->trigger();
    EXPECT_EQ(cell->GetCellFontSize(C1, R1, sheet), 11);
    EXPECT_EQ(cell->GetCellFontSize(C2, R1, sheet), 2);
    EXPECT_EQ(cell->GetCellFontSize(C2, R2, sheet), 400);
    EXPECT_EQ(cell->GetCellFontSize(1, 1, otherSheet), int(before > 0 ? before : 10) + 1);
    EXPECT_TRUE(doc->IsDocModified());
    bench.main->btnZoomOut->trigger();
    bench.main->btnZoomOut->trigger();
    EXPECT_EQ(cell->GetCellFontSize(C1, R1, sheet), 9);
    EXPECT_EQ(cell->GetCellFontSize(C2, R1, sheet), 1);
    EXPECT_EQ(cell->GetCellFontSize(C2, R2, sheet), 398);

    // The shared preview, showing the template.
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    bench.navigator()->tvSysStructureClick();
    IDocumentWindow *preview = ProgramGlobals::formDocumentPreview();
    ASSERT_NE(preview, nullptr);
    Activate(preview);
    ASSERT_EQ(bench.main->ActiveEditWindow(), preview);
    TCell *shown = preview->GetDocCell();
    const double size = shown->GetCellFontSize(1, 1, 0);
    bench.main->btnZoomIn->trigger();
    EXPECT_EQ(shown->GetCellFontSize(1, 1, 0), size);
    EXPECT_FALSE(preview->IsDocModified());
}

// The size box takes whole sizes from 1 to 400 and refuses anything else
// without changing a cell; it offers no size the control refuses.
TEST_F(CellToolsTest, FontSizeBox) {
    QComboBox *box = bench.main->Combo_FontSize;
    // Typing a size and Enter, as a person does in the box.
    const auto Enter = [box](const QString &text) {
        box->setEditText(text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    EXPECT_EQ(box->findText(QStringLiteral("500")), -1);
    EXPECT_EQ(box->findText(QStringLiteral("2000")), -1);
    for (const char *typed : {"500", "0", "12.5", "大"}) {
        SCOPED_TRACE(typed);
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("“%1”不是有效的字号，字号应该是1到400之间的整数。")
                                        .arg(QString::fromUtf8(typed)))
            .reply(mrOk);
        Enter(QString::fromUtf8(typed));
        EXPECT_EQ(Count([&](int c, int r) { return cell->GetCellFontSize(c, r, sheet) != 0; }), 0);
        EXPECT_FALSE(doc->IsDocModified());
    }
    const auto sized = [&](int size) { return Count([&](int c, int r) { return cell->GetCellFontSize(c, r, sheet) == size; }); };
    Enter(QStringLiteral("13"));
    EXPECT_EQ(sized(13), 5);
    EXPECT_TRUE(doc->IsDocModified());
    Enter(QStringLiteral("14")); // an item of the list
    EXPECT_EQ(sized(14), 5);
    // The box shows another cell's size; the item picked last is typed again.
    cell->SetCellFontSize(C1, R1, sheet, 10);
    bench.main->ShowCellFormat(QStringLiteral("宋体"), 10, 0, 0, false);
    Enter(QStringLiteral("14"));
    EXPECT_EQ(sized(14), 5);
    // A pick from the list.
    box->setCurrentIndex(box->findText(QStringLiteral("20")));
    emit box->textActivated(box->currentText());
    EXPECT_EQ(sized(20), 5);
}

// Clearing the contents of a failed cell takes its verdict, so the
// worksheet is qualified again; No clears nothing.
TEST_F(CellToolsTest, ClearingAFailedCellQualifiesTheWorksheet) {
    cell->SetCellNote(C1, R1, sheet, QStringLiteral("max=[10]"));
    cell->MoveToCell(C1, R1);
    QString typed = QStringLiteral("12");
    int approve = 1;
    emit cell->OnEditFinish(typed, approve);
    cell->SetCellString(C1, R1, sheet, typed);
    QTreeWidgetItem *node = NodeOf(bench.tree(), pt);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(NodeImageIndex(node), 11);
    cell->SetSelectRange(C1, R1, C2, R2);

    const QString question = QStringLiteral("将要清除所选择单元格的所有内容，是否继续？");
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).reply(mrNo);
        bench.main->toolbtnClear->trigger();
    }
    EXPECT_FALSE(cell->GetCellString(C1, R1, sheet).isEmpty());
    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(question).caption(QStringLiteral("确认")).reply(mrYes);
        bench.main->toolbtnClear->trigger();
    }
    EXPECT_TRUE(cell->GetCellString(C1, R1, sheet).isEmpty());
    EXPECT_TRUE(GetCellNoteValue(cell, sheet, C1, R1, QStringLiteral("qualified")).isEmpty());
    EXPECT_EQ(NodeImageIndex(NodeOf(bench.tree(), pt)), 2);
    EXPECT_TRUE(doc->IsDocModified());
}

// Sketch files are named after the window's own worksheet, not the node
// selected in the tree, and "清除单元格图像" deletes them with the picture.
TEST_F(CellToolsTest, SketchFilesOfTheWindowsOwnWorksheet) {
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    SetCellNoteValue(cell, sheet, C1, R1, SketchNames::NoteName, QStringLiteral("%1!B2").arg(sheet));
    const QString file = doc->CellDrawingFile(C1, R1, sheet);
    EXPECT_EQ(file, project->GetWorkFolder() + u'/' + KeyText::FromDouble(pt) + QStringLiteral("!%1!B2").arg(sheet));

    QFile sketch(file);
    ASSERT_TRUE(sketch.open(QIODevice::WriteOnly));
    sketch.write("sketch");
    sketch.close();
    cell->SetCellImage(C1, R1, sheet, doc->CircleMarkIndex(), 1, 1, 1);
    bench.main->btnClearGraphic->trigger();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(cell->GetCellImageIndex(C1, R1, sheet), -1);
    EXPECT_TRUE(doc->IsDocModified());
}

// A click on a folder node hides the active worksheet's sheet. While it is
// hidden no command acts on it: the cell tool bars, the zoom, the edit
// buttons and the worksheet's own menu are off, and clicks on 粗体 and
// 清除单元格内容 change and ask nothing. A click on the window's button in
// "打开工作表" shows the sheet again, with the commands of its current cell.
TEST_F(CellToolsTest, AHiddenSheetTakesNoCommandUntilItsButtonShowsIt) {
    TformMain *main = bench.main.get();
    QTreeWidget *tree = bench.tree();
    tree->expandAll();
    QCoreApplication::processEvents();
    cell->SetCellString(C1, R1, sheet, QStringLiteral("看得见"));
    cell->MoveToCell(C1, R1);
    cell->SetSelectRange(C1, R1, C1, R1);

    QMenu *editMenu = nullptr;
    for (QAction *item : main->menuBar()->actions())
        if (item->text() == QStringLiteral("编辑(&E)"))
            editMenu = item->menu();
    ASSERT_NE(editMenu, nullptr);
    QWidget *bold = main->tlbCellFormat->widgetForAction(main->TB_FontStyleBold);
    QWidget *clear = main->tlbCellInput->widgetForAction(main->toolbtnClear);
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(clear, nullptr);
    // What a person can reach that acts on the sheet, by name.
    const auto reachable = [&] {
        QStringList on;
        for (QWidget *control : {bold, clear, main->tlbCellInput->widgetForAction(main->toolbtnSanjiao),
                                 static_cast<QWidget *>(main->Combo_FontName), static_cast<QWidget *>(main->TB_DrawGridLine),
                                 main->tlbDocFontSize->widgetForAction(main->btnZoomIn),
                                 main->tlbEdit->widgetForAction(main->toolbtnCut),
                                 main->tlbEdit->widgetForAction(main->toolbtnPaste),
                                 main->tlbEdit->widgetForAction(main->toolbtnCopyText)})
            if (control && control->isEnabled())
                on << control->objectName() + u'|' + control->toolTip();
        if (main->actionZoomIn->isEnabled())
            on << main->actionZoomIn->text();
        for (QAction *item : editMenu->actions())
            if (item->isVisible() && !item->isSeparator() && item->isEnabled())
                on << item->text();
        return on;
    };
    const QStringList shown = reachable();
    for (const QString &expected : {QStringLiteral("剪切"), QStringLiteral("粘贴"), QStringLiteral("表页(&S)")})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString();
    EXPECT_GE(shown.size(), 12) << shown.join(u' ').toStdString();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(NodeOf(tree, TjFolder)).center());
    ASSERT_TRUE(cell->isHidden());
    EXPECT_EQ(reachable(), QStringList());
    doc->SetDocModified(false);
    {
        ScriptedAnswerer answers; // any question fails the test
        QTest::mouseClick(bold, Qt::LeftButton);
        QTest::mouseClick(clear, Qt::LeftButton);
    }
    EXPECT_EQ(cell->GetCellFontStyle(C1, R1, sheet), 0);
    EXPECT_EQ(cell->GetCellString(C1, R1, sheet), QStringLiteral("看得见"));
    EXPECT_FALSE(doc->IsDocModified());

    QxSpeedButton *button = doc->GetWindowButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(cell->isHidden());
    EXPECT_EQ(reachable(), shown);
    EXPECT_EQ(GetNodeRec(tree->currentItem())->Pt, pt);
    QTest::mouseClick(bold, Qt::LeftButton);
    EXPECT_EQ(cell->GetCellFontStyle(C1, R1, sheet), 2);
    EXPECT_TRUE(doc->IsDocModified());
}

} // namespace
