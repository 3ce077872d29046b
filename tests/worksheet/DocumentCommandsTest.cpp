// Commands of the worksheet window that the main window and the navigator
// also call: appending the template's sheet, background colour, picture,
// the property submenu, zoom and headings, the row, column and merge
// commands, the clipboard, and what activation wires into the main window.

#include "WorksheetTestSupport.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScriptedAnswerer.h"
#include "TCell.h"
#include "TFormCellBgGraphic.h"
#include "TformDocument.h"
#include "Utility.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace worksheettest;

namespace {

// Each test starts from a fresh project with one worksheet made from the environment's bound
// template. `worksheet` holds that worksheet's record key, which later tests compare with the tree
// node's `Pt`. `answers` scripts every modal dialog a command raises, and `pictures` holds the
// bitmaps a test writes.
class DocumentCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(env.ready()) << "the build wrote no template library";
        project = env.NewProject(QStringLiteral("滨江花园"));
        worksheet = env.AddWorksheet(project, env.boundTemplate, QStringLiteral("土方开挖一段"));
    }

    // An editable and a read-only cell of the first sheet.
    static QPoint FindCell(TCell *cell, bool readOnly) {
        // Scans sheet 0 row by row from (1,1), so row 0 and column 0 are never returned. It
        // returns the first cell whose read-only state matches. If none matches it gives (-1,-1),
        // which is why callers assert `x() >= 1` before using the point.
        for (int r = 1; r < cell->GetRows(0); ++r)
            for (int c = 1; c < cell->GetCols(0); ++c)
                if (IsCellReadOnly(cell, 0, c, r) == readOnly)
                    return QPoint(c, r);
        return QPoint(-1, -1);
    }

    // Members are destroyed in reverse order, so the scripted answerer outlives the environment
    // and the temporary picture folder.
    ScriptedAnswerer answers;
    WorksheetEnvironment env;
    QTemporaryDir pictures;
    ProjectFile *project = nullptr;
    double worksheet = 0;
};

TEST_F(DocumentCommandsTest, AppendingASheetCopiesTheTemplatesFirstSheet) {
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    const int sheets = cell->GetTotalSheets();
    // The property changes after the worksheet was made. The bound cells of the appended sheet
    // must therefore show the current project values, not text copied from an older sheet.
    project->SetProperty(QStringLiteral("工程名称"), QStringLiteral("滨江花园二期"));
    // Sheet 0 is current here. Its scale of 1.25 is what the appended sheet is expected to carry.
    cell->SetScreenScale(0, 1.25);
    doc->mnuAppendSheetClick(nullptr);
    ASSERT_EQ(cell->GetTotalSheets(), sheets + 1);
    // Sheet indices start at 0, so the new sheet's index equals the old count. With one sheet, the
    // new one is index 1 and is labelled "第2页".
    const int last = sheets;
    EXPECT_EQ(cell->GetSheetLabel(last), QStringLiteral("第%1页").arg(sheets + 1));
    EXPECT_DOUBLE_EQ(cell->GetScreenScale(last), 1.25);
    EXPECT_FALSE(cell->workbook().sheet(last)->showTopLabel);
    EXPECT_TRUE(doc->modified);
    EXPECT_FALSE(doc->SampleFlag(last, 1, 1));
    // The count guards against a vacuous pass: with no bound cell on the new sheet, the loop would
    // check nothing.
    int filled = 0;
    for (const BoundCell &b : BoundCells(cell))
        if (b.sheet == last) {
            EXPECT_EQ(cell->GetCellString(b.col, b.row, b.sheet), project->GetProperty(b.name));
            ++filled;
        }
    EXPECT_GT(filled, 0);

    // In full editing the new sheet shows its headings.
    env.main.fullEdit = true;
    doc->mnuAppendSheetClick(nullptr);
    EXPECT_TRUE(cell->workbook().sheet(last + 1)->showTopLabel);
    EXPECT_TRUE(cell->workbook().sheet(last + 1)->showSideLabel);
}

TEST_F(DocumentCommandsTest, AppendingWithoutTheTemplateRecordAddsNothing) {
    TformDocument *doc = env.Open(project, worksheet);
    const int sheets = doc->docCell->GetTotalSheets();
    // Pointing `OriginPt` at a key that no node has makes the template lookup fail. The command
    // must then report it and leave both the sheet count and the modified flag untouched.
    SetRecordField(project, worksheet, QStringLiteral("OriginPt"), 987654.0);
    answers.expectMessageBox(QStringLiteral("无法定位到节点。")).icon(0x10).reply(1);
    doc->mnuAppendSheetClick(nullptr);
    EXPECT_EQ(doc->docCell->GetTotalSheets(), sheets);
    EXPECT_FALSE(doc->modified);
}

TEST_F(DocumentCommandsTest, BackgroundColourSkipsReadOnlyCellsInLimitedEditing) {
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    const QPoint editable = FindCell(cell, false), locked = FindCell(cell, true);
    ASSERT_GE(editable.x(), 1);
    ASSERT_GE(locked.x(), 1);
    // Reads the colour through the control's palette index as an int. The byte order is the
    // reverse of `QColor`: red 0x12, green 0x34, blue 0x56 comes back as 0x563412.
    const auto colourOf = [&](QPoint p) { return cell->GetColor(cell->GetCellBackColor(p.x(), p.y(), 0)); };
    // Moves to the first point, then normalises the corners, so a range can be given in either
    // order.
    const auto select = [&](QPoint a, QPoint b) {
        cell->MoveToCell(a.x(), a.y());
        cell->SetSelectRange(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                             std::max(a.y(), b.y()));
    };
    const int lockedBefore = colourOf(locked);

    select(editable, editable);
    // A cancelled colour dialog must change nothing, not even the modified flag.
    answers.expect(Modal::Kind::Color).cancel();
    doc->ActionCellBgColorExecute(nullptr);
    EXPECT_FALSE(doc->modified);

    // The range spans both cells. In limited editing only the editable one takes the colour, while
    // the read-only one keeps the colour it had before.
    select(editable, locked);
    answers.expect(Modal::Kind::Color).replyColor(QColor(0x12, 0x34, 0x56));
    doc->ActionCellBgColorExecute(nullptr);
    EXPECT_EQ(colourOf(editable), 0x563412);
    EXPECT_EQ(colourOf(locked), lockedBefore);
    EXPECT_TRUE(doc->modified);

    // The selection from the previous step is still in place. In full editing the read-only cell
    // is coloured too.
    env.main.fullEdit = true;
    answers.expect(Modal::Kind::Color).replyColor(QColor(0xAB, 0xCD, 0xEF));
    doc->ActionCellBgColorExecute(nullptr);
    EXPECT_EQ(colourOf(locked), 0xEFCDAB);
}

TEST_F(DocumentCommandsTest, ThePictureDialogShrinksThePreviewToFit) {
    // The tall picture is expected to shrink with its proportions kept. The scale is 175/700 =
    // 0.25, and 646 × 0.25 = 161.5 becomes 161.
    QImage(646, 700, QImage::Format_RGB32).save(pictures.filePath(QStringLiteral("tall.bmp")));
    // The upper-case extension still counts as a picture (the list holds 2). A picture smaller
    // than the preview keeps its own size rather than being enlarged.
    QImage(100, 50, QImage::Format_RGB32).save(pictures.filePath(QStringLiteral("SMALL.BMP")));
    TFormCellBgGraphic dialog;
    dialog.SetFolder(pictures.path());
    EXPECT_EQ(dialog.PTShellList1->count(), 2);
    ASSERT_TRUE(dialog.SelectFile(QStringLiteral("tall.bmp")));
    EXPECT_EQ(dialog.PreviewRect(), QRect(0, 0, 161, 175));
    ASSERT_TRUE(dialog.SelectFile(QStringLiteral("SMALL.BMP")));
    EXPECT_EQ(dialog.PreviewRect(), QRect(0, 0, 100, 50));

    // Keeping proportions is only offered with auto size on. Auto size in turn disables the
    // position combos and tiling, and unchecking it reverses both.
    EXPECT_FALSE(dialog.cbConstrainPorp->isEnabled());
    dialog.cbAutoSize->setChecked(true);
    EXPECT_TRUE(dialog.cbConstrainPorp->isEnabled());
    EXPECT_FALSE(dialog.horizontalPosition->isEnabled());
    EXPECT_FALSE(dialog.rbTile->isEnabled());
    dialog.cbAutoSize->setChecked(false);
    EXPECT_FALSE(dialog.cbConstrainPorp->isEnabled());
    EXPECT_TRUE(dialog.verticalPosition->isEnabled());

    // OK needs an existing file.
    dialog.PTShellList1->setCurrentItem(nullptr);
    answers.expectMessageBox(QStringLiteral("请选择一个存在的文件。")).reply(1);
    dialog.OKBtnClick();
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(DocumentCommandsTest, TheChosenPictureGoesIntoTheCurrentCell) {
    QImage(40, 30, QImage::Format_RGB32).save(pictures.filePath(QStringLiteral("photo.bmp")));
    TformDocument *doc = env.Open(project, worksheet);
    const QPoint target = FindCell(doc->docCell, false);
    doc->docCell->MoveToCell(target.x(), target.y());
    // The callback fills in the dialog as a user would, presses OK, and hands its result back to
    // the command as the modal outcome.
    answers.expectForm(QStringLiteral("FormCellBgGraphic")).withForm<TFormCellBgGraphic>([&](TFormCellBgGraphic *d) {
        d->SetFolder(pictures.path());
        d->SelectFile(QStringLiteral("photo.bmp"));
        d->cbAutoSize->setChecked(true);
        d->rbTile->setChecked(true);
        d->horizontalPosition->setCurrentIndex(1);
        d->verticalPosition->setCurrentIndex(2);
        ScriptedAnswerer::click(d, QStringLiteral("OKBtn"));
        return d->result();
    });
    doc->ActionCellGraphicExecute(nullptr);
    const Cell *placed = doc->docCell->workbook().sheet(0)->cell(target.x(), target.y());
    ASSERT_NE(placed, nullptr);
    ASSERT_GE(placed->image(), 0);
    // Auto size plus tile gives style 5. Each position index comes back one higher: horizontal
    // index 1 is stored as 2 and vertical index 2 as 3.
    EXPECT_EQ(placed->extra->imageStyle, 5);
    EXPECT_EQ(placed->extra->imageH, 2);
    EXPECT_EQ(placed->extra->imageV, 3);
    EXPECT_TRUE(doc->modified);
}

TEST_F(DocumentCommandsTest, APictureThatCannotBeReadLeavesTheCellAsItWas) {
    QImage(40, 30, QImage::Format_RGB32).save(pictures.filePath(QStringLiteral("photo.bmp")));
    // The file starts like a bitmap but holds no picture, so loading it must fail after the dialog
    // has already accepted it.
    QFile broken(pictures.filePath(QStringLiteral("broken.bmp")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("BM not a picture");
    broken.close();
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    const QPoint target = FindCell(cell, false);
    cell->MoveToCell(target.x(), target.y());
    const int old = cell->AddImage(pictures.filePath(QStringLiteral("photo.bmp")));
    ASSERT_GE(old, 0);
    // An existing picture with style 1 is placed first and the modified flag is cleared. This lets
    // the checks show that the failed load changed neither the image nor the flag.
    cell->SetCellImage(target.x(), target.y(), 0, old, 1, 2, 2);
    doc->SetDocModified(false);
    answers.expectForm(QStringLiteral("FormCellBgGraphic")).withForm<TFormCellBgGraphic>([&](TFormCellBgGraphic *d) {
        d->SetFolder(pictures.path());
        d->SelectFile(QStringLiteral("broken.bmp"));
        ScriptedAnswerer::click(d, QStringLiteral("OKBtn"));
        return d->result();
    });
    answers.expectMessageBox(QStringLiteral("不能读取图片文件“%1”，单元格没有改变。")
                                 .arg(pictures.filePath(QStringLiteral("broken.bmp"))))
        .reply(1);
    doc->ActionCellGraphicExecute(nullptr);
    EXPECT_EQ(cell->GetCellImageIndex(target.x(), target.y(), 0), old);
    EXPECT_EQ(cell->workbook().sheet(0)->cell(target.x(), target.y())->extra->imageStyle, 1);
    EXPECT_FALSE(doc->modified);
}

TEST_F(DocumentCommandsTest, ThePropertySubmenuBindsAndUnbindsTheCurrentCell) {
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    const QList<BoundCell> bound = BoundCells(cell);
    ASSERT_FALSE(bound.isEmpty());
    cell->SetCurSheet(bound.first().sheet);
    cell->MoveToCell(bound.first().col, bound.first().row);
    // The submenu is rebuilt for the current cell before it is read. Its checked item reflects
    // that cell's binding.
    doc->BuildCellVariantMenu();
    QStringList captions;
    QStringList checked;
    for (QAction *item : doc->mnuSetCellVariant->actions()) {
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        if (item->isChecked())
            checked << item->text();
    }
    // Two property items, a separator and the unbind item. Only the property the cell is bound to
    // is checked.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("工程名称"), QStringLiteral("施工单位"), QStringLiteral("-"),
                                     QStringLiteral("取消单元格变量定义")}));
    EXPECT_EQ(checked, QStringList{bound.first().name});

    // Binding an editable cell to "施工单位" shows the property's value.
    const QPoint editable = FindCell(cell, false);
    cell->SetCurSheet(0);
    cell->MoveToCell(editable.x(), editable.y());
    // Item 1 is "施工单位". Triggering it sets the cell's type attribute, writes the project's value
    // into the cell and marks the worksheet.
    doc->mnuSetCellVariant->actions().at(1)->trigger();
    EXPECT_EQ(GetCellTypeAttr(cell, 0, editable.x(), editable.y()), QStringLiteral("施工单位"));
    EXPECT_EQ(cell->GetCellString(editable.x(), editable.y(), 0), QStringLiteral("岚衡建设集团"));
    EXPECT_TRUE(doc->modified);
    // The last item removes the binding again, leaving the type attribute empty.
    doc->mnuSetCellVariant->actions().last()->trigger();
    EXPECT_TRUE(GetCellTypeAttr(cell, 0, editable.x(), editable.y()).isEmpty());

    // A read-only cell is refused in limited editing.
    const QPoint locked = FindCell(cell, true);
    cell->MoveToCell(locked.x(), locked.y());
    // In limited editing a read-only cell is refused with an error dialog. The binding stays
    // empty, and the dialog's detail text tells how to reach full editing.
    answers.expectMessageDialog(
               QStringLiteral("本单元格是只读单元格，不能设定为变量。如果确实需要设定为变量，请在\"完全编辑\"模式下进行本操作。"))
        .caption(QStringLiteral("错误"))
        .reply(mrOk);
    doc->mnuSetCellVariant->actions().at(0)->trigger();
    EXPECT_TRUE(GetCellTypeAttr(cell, 0, locked.x(), locked.y()).isEmpty());
    EXPECT_EQ(answers.questions().value(0).detail, QStringLiteral("通过菜单\"设置\"->\"编辑模式\"菜单可以进入\"完全编辑\"模式。"));
}

TEST_F(DocumentCommandsTest, ZoomAndHeadingsActOnTheControl) {
    TformDocument *doc = env.Open(project, worksheet);
    // Screen zoom goes to the current sheet's scale, while print zoom goes to the workbook's
    // single print scale.
    doc->SetScreenZoom(1.5);
    EXPECT_DOUBLE_EQ(doc->GetScreenZoom(), 1.5);
    EXPECT_DOUBLE_EQ(doc->docCell->GetScreenScale(doc->docCell->GetCurSheet()), 1.5);
    doc->SetPrintZoom(0.75);
    EXPECT_DOUBLE_EQ(doc->GetPrintZoom(), 0.75);
    EXPECT_DOUBLE_EQ(doc->docCell->workbook().print.scale, 0.75);
    doc->ShowSheetHeadings();
    EXPECT_TRUE(doc->docCell->workbook().sheet(0)->showTopLabel);
    EXPECT_TRUE(doc->docCell->workbook().sheet(0)->showSideLabel);
    doc->HideSheetHeadings();
    EXPECT_FALSE(doc->docCell->workbook().sheet(0)->showTopLabel);

    // Opened in full editing, every sheet shows its headings.
    env.main.fullEdit = true;
    // A window opened while full editing is on shows headings on its sheets. It also makes every
    // structure menu item visible, whereas the limited window hides all ten.
    TformDocument *full = env.Open(project, env.AddWorksheet(project, env.boundTemplate, QStringLiteral("二段")));
    EXPECT_TRUE(full->docCell->workbook().sheet(0)->showTopLabel);
    for (QAction *item : full->GetStructureMenuItems())
        EXPECT_TRUE(item->isVisible());
}

TEST_F(DocumentCommandsTest, StructureCommandsChangeTheSelectionAndMarkTheWorksheet) {
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    EXPECT_EQ(doc->GetStructureMenuItems().size(), 10);
    for (QAction *item : doc->GetStructureMenuItems())
        EXPECT_FALSE(item->isVisible());
    const int s = cell->GetTotalSheets();
    // A plain sheet is inserted at the end, so the merge and column commands act on cells that
    // carry none of the template's restrictions.
    cell->InsertSheet(s, 1); // a plain sheet to work on
    cell->SetCurSheet(s);
    cell->MoveToCell(2, 2);
    // Selects columns 2–4 over rows 2–5. Grouping by column merges each column on its own, so
    // column 3 becomes the range (3,2)–(3,5).
    cell->SetSelectRange(2, 2, 4, 5);
    doc->mnuGroupCol->trigger();
    for (int c = 2; c <= 4; ++c) {
        int c1, r1, c2, r2;
        cell->GetMergeRange(c, 3, c1, r1, c2, r2);
        EXPECT_EQ(QRect(QPoint(c1, r1), QPoint(c2, r2)), QRect(QPoint(c, 2), QPoint(c, 5))) << c;
    }
    EXPECT_TRUE(doc->modified);

    const int cols = cell->GetCols(s);
    // With the same selection still in place, appending columns adds three here.
    doc->mnuAppendCol->trigger();
    EXPECT_EQ(cell->GetCols(s), cols + 3);
}

TEST_F(DocumentCommandsTest, TheClipboardCommandsUseTheCurrentCellsText) {
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    const QPoint p = FindCell(cell, false);
    cell->MoveToCell(p.x(), p.y());
    cell->SetCellString(p.x(), p.y(), 0, QStringLiteral("复制我"));
    // Copying reads the current cell's text and does not mark the worksheet. Cutting empties the
    // cell and marks it, and pasting puts the text back.
    doc->actionCopyText->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("复制我"));
    EXPECT_FALSE(doc->modified);
    doc->actionCutExecute(nullptr);
    EXPECT_TRUE(cell->GetCellString(p.x(), p.y(), 0).isEmpty());
    EXPECT_TRUE(doc->modified);
    doc->actionPasteExecute(nullptr);
    EXPECT_EQ(cell->GetCellString(p.x(), p.y(), 0), QStringLiteral("复制我"));
}

TEST_F(DocumentCommandsTest, UndoAndRedoFollowTheControl) {
    TformDocument *doc = env.Open(project, worksheet);
    TCell *cell = doc->docCell;
    const QPoint p = FindCell(cell, false);
    const QString before = cell->GetCellString(p.x(), p.y(), 0);
    EXPECT_FALSE(doc->actionUndo->isEnabled());
    cell->SetCellString(p.x(), p.y(), 0, QStringLiteral("新值"));
    // Setting the string directly is not enough. The change is reported through the window's
    // change handler, and only then does undo become enabled.
    doc->docCellChangeCell(cell, p.x(), p.y(), QStringLiteral("新值"));
    EXPECT_TRUE(doc->actionUndo->isEnabled());
    EXPECT_FALSE(doc->actionRedo->isEnabled());
    // Undo restores the text held before the change and enables redo. Redo then reapplies "新值".
    doc->actionUndo->trigger();
    EXPECT_EQ(cell->GetCellString(p.x(), p.y(), 0), before);
    EXPECT_TRUE(doc->actionRedo->isEnabled());
    doc->actionRedo->trigger();
    EXPECT_EQ(cell->GetCellString(p.x(), p.y(), 0), QStringLiteral("新值"));
}

TEST_F(DocumentCommandsTest, ActivationWiresTheMainWindowAndSelectsTheNode) {
    TformDocument *doc = env.Open(project, worksheet);
    // Opening activates the window, which hands its own actions to the fake main window, turns on
    // the zoom and export controls, presses its window button and selects its worksheet node in
    // the tree.
    EXPECT_EQ(env.main.attached.save, doc->docSaveAction);
    EXPECT_EQ(env.main.attached.print, doc->docPrintAction);
    EXPECT_EQ(env.main.attached.preview, doc->docPrintPreview);
    EXPECT_EQ(env.main.attached.undo, doc->actionUndo);
    EXPECT_EQ(env.main.attached.copyText, doc->actionCopyText);
    EXPECT_TRUE(env.main.zoomActions);
    EXPECT_TRUE(env.main.zoomButtons);
    EXPECT_TRUE(env.main.exportExcel);
    EXPECT_TRUE(env.main.tipsShown);
    EXPECT_TRUE(doc->windowButton->IsDown());
    EXPECT_TRUE(doc->actionCut->isEnabled());
    EXPECT_TRUE(doc->docExportExcelAction->isEnabled());
    EXPECT_FALSE(doc->txt1->isVisible());
    EXPECT_EQ(env.main.ActiveEditWindow(), static_cast<IEditWindow *>(doc));
    const NodeRec *rec = GetNodeRec(project->treeView->currentItem());
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->Pt, worksheet);

    // The preview: no zoom buttons, no cut, and its banner.
    TformDocument *preview = env.Preview(project, 2, env.boundTemplate);
    EXPECT_FALSE(env.main.zoomButtons);
    EXPECT_FALSE(preview->actionCut->isEnabled());
    EXPECT_TRUE(preview->txt1->isVisible());
    EXPECT_TRUE(preview->txt1->text().startsWith(QStringLiteral("正在预览模板表")));

    // A window without project hides its sheet; activated with one, it shows it again.
    doc->SetProjectFile(nullptr);
    doc->FormActivate();
    EXPECT_TRUE(doc->docCell->isHidden());
    doc->SetProjectFile(project);
    doc->FormActivate();
    EXPECT_FALSE(doc->docCell->isHidden());
}

TEST_F(DocumentCommandsTest, TheBannerMovesOnlyForMoreThanTwoPixels) {
    TformDocument *preview = env.Preview(project, 3, worksheet);
    preview->txt1->move(100, 100);
    // After a press at (10,10), a move to 12 is only 2 pixels and leaves the banner alone. The
    // move to 15 shifts it 5 pixels, the full distance from the press point, giving x = 105.
    preview->txt1MouseDown(10, 10);
    preview->txt1MouseMove(12, 10);
    EXPECT_EQ(preview->txt1->pos(), QPoint(100, 100));
    preview->txt1MouseMove(15, 10); // three pixels on from the last point
    EXPECT_EQ(preview->txt1->pos(), QPoint(105, 100));
    // After release, mouse moves no longer drag the banner.
    preview->txt1MouseUp();
    preview->txt1MouseMove(40, 40);
    EXPECT_EQ(preview->txt1->pos(), QPoint(105, 100));
}

} // namespace
