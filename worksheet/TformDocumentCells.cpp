// TformDocument: commands on cells and sheets that other windows also call:
// zoom, headings, background colour, picture, the property submenu, the
// sheet appended from the template, the clipboard and the row, column and
// merge commands.

#include "TformDocument.h"

#include "AppFolder.h"
#include "DocumentPassword.h"
#include "EDatabaseError.h"
#include "IMainWindow.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TFormCellBgGraphic.h"
#include "TTable.h"
#include "Utility.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QMenu>
#include <QRadioButton>

namespace {

bool FullEdit() {
    IMainWindow *main = ProgramGlobals::formMain();
    return main && main->IsFullEdit();
}

// Colours in the form the workbook keeps them: 0x00BBGGRR.
QColor ColorOf(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
int RgbOf(const QColor &color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

} // namespace

template <class F>
void TformDocument::ForSelection(F f) {
    int c1 = 0, r1 = 0, c2 = -1, r2 = -1;
    docCell->GetSelectRange(c1, r1, c2, r2);
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r)
            f(c, r);
}

// --- Zoom and headings -----------------------------------------------------------

void TformDocument::SetScreenZoom(double zoom) {
    screenZoom = zoom;
    docCell->SetScreenScale(docCell->GetCurSheet(), zoom);
}

void TformDocument::SetPrintZoom(double zoom) {
    printZoom = zoom;
    docCell->PrintSetScale(zoom);
}

void TformDocument::ShowSheetHeadings() {
    docCell->ShowTopLabel(1, 0);
    docCell->ShowSideLabel(1, 0);
}

void TformDocument::HideSheetHeadings() {
    docCell->ShowTopLabel(0, 0);
    docCell->ShowSideLabel(0, 0);
}

// --- Background colour and picture -------------------------------------------------

void TformDocument::ActionCellBgColorExecute(QObject *) {
    const int s = docCell->GetCurSheet();
    const int back = docCell->GetCellBackColor(docCell->GetCurrentCol(), docCell->GetCurrentRow(), s);
    const QColor initial = back < 0 ? QColor(Qt::white) : ColorOf(docCell->GetColor(back));
    const QColor chosen = Modal::getColor(initial, this, QStringLiteral("单元格背景颜色"));
    if (!chosen.isValid())
        return;
    const int index = docCell->FindColorIndex(RgbOf(chosen), 1);
    const bool full = FullEdit();
    ForSelection([&](int c, int r) {
        if (!full && IsCellReadOnly(docCell, s, c, r))
            return;
        docCell->SetCellBackColor(c, r, s, index);
        docCell->ReDraw();
    });
    SetDocModified(true);
}

void TformDocument::ActionCellGraphicExecute(QObject *) {
    TFormCellBgGraphic dialog(this);
    if (Modal::exec(&dialog) != 1)
        return;
    const QString file = dialog.ChosenFile();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    int style = dialog.cbAutoSize->isChecked() ? 1 : 0;
    if (dialog.cbConstrainPorp->isChecked())
        style += 2;
    if (dialog.rbTile->isChecked())
        style += 4;
    const int h = dialog.horizontalPosition->currentIndex() + 1;
    const int v = dialog.verticalPosition->currentIndex() + 1;
    const int index = docCell->AddImage(file);
    docCell->SetCellImage(docCell->GetCurrentCol(), docCell->GetCurrentRow(), docCell->GetCurSheet(), index, style,
                          h, v);
    SetDocModified(true);
}

// --- Project property submenu --------------------------------------------------------

void TformDocument::BuildCellVariantMenu() {
    if (!projectFile || projectFile->properties.isEmpty())
        return;
    mnuSetCellVariant->clear();
    const int s = docCell->GetCurSheet();
    const QString bound = GetCellTypeAttr(docCell, s, docCell->GetCurrentCol(), docCell->GetCurrentRow());
    for (const QString &line : std::as_const(projectFile->properties)) {
        const QString name = NameValueLines::NameOf(line);
        // Captions as they are: a "&" in a name is no access key.
        QAction *item = mnuSetCellVariant->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        item->setData(name);
        item->setCheckable(true);
        item->setChecked(name == bound);
        connect(item, &QAction::triggered, this,
                [this, item] { RunHandler([this, item] { mnuCellVariantClick(item); }); });
    }
    mnuSetCellVariant->addSeparator();
    QAction *cancel = mnuSetCellVariant->addAction(QStringLiteral("取消单元格变量定义"));
    cancel->setData(9);
    connect(cancel, &QAction::triggered, this,
            [this, cancel] { RunHandler([this, cancel] { mnuCellVariantClick(cancel); }); });
}

void TformDocument::mnuCellVariantClick(QAction *item) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    if (IsCellReadOnly(docCell, s, c, r) && !FullEdit()) {
        ShowMessageBox(QStringLiteral("错误"),
                       QStringLiteral("本单元格是只读单元格，不能设定为变量。如果确实需要设定为变量，请在\"完全编辑\"模式下进行本操作。"),
                       mkError, mbOK, QStringLiteral("通过菜单\"设置\"->\"编辑模式\"菜单可以进入\"完全编辑\"模式。"));
        return;
    }
    if (item->data().metaType().id() == QMetaType::Int && item->data().toInt() == 9) {
        DeleteCellNoteValue(docCell, s, c, r, QStringLiteral("Type"));
    } else {
        const QString name = item->data().toString();
        SetCellNoteValue(docCell, s, c, r, QStringLiteral("Type"), name);
        docCell->SetCellString(c, r, s, projectFile ? projectFile->GetProperty(name) : QString());
    }
    SetDocModified(true);
}

// --- Appending the template's sheet ----------------------------------------------------

void TformDocument::mnuAppendSheetClick(QObject *) {
    double originPt = 0;
    bool found = false;
    try {
        found = LocateRecord();
        if (found)
            originPt = projectFile->table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    } catch (const EDatabaseError &) {
        found = false;
    }
    QString templateFile;
    if (found) {
        TTable library;
        library.SetDatabaseName(AppFolder() + LibFolderName);
        library.SetTableName(SysTemplateTable);
        library.SetIndexFieldNames(QStringLiteral("Pt"));
        try {
            library.Open();
            found = library.FindKey({originPt});
            if (found)
                templateFile = library.FieldByName(QStringLiteral("FileName"))->AsString();
            library.Close();
        } catch (const EDatabaseError &) {
            found = false;
        }
    }
    if (!found) {
        Modal::messageBox(this, QStringLiteral("无法定位到节点。"), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    const QString path = AppFolder() + LibFolderName + u'/' + templateFile + QStringLiteral(".cll");
    if (docCell->AppendSheetFromFileEx(path, GetDocumentPassword(), 0, 1) <= 0) {
        // A template that cannot be read adds no sheet.
        Modal::messageBox(this, QStringLiteral("无法读取模板文件“%1”。").arg(path), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    const int last = docCell->GetTotalSheets() - 1;
    docCell->SetScreenScale(last, docCell->GetScreenScale(0));
    const int headings = FullEdit() ? 1 : 0;
    docCell->ShowTopLabel(headings, last);
    docCell->ShowSideLabel(headings, last);
    SetDocModified(true);
    docCell->SetSheetLabel(last, QStringLiteral("第%1页").arg(docCell->GetTotalSheets()));
    RefreshPropertyCells();
    ResetSampleFlags();
}

// --- Clipboard --------------------------------------------------------------------------

void TformDocument::actionCutExecute(QObject *) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    QApplication::clipboard()->setText(docCell->GetCellString(c, r, s));
    docCell->SetCellString(c, r, s, QString());
    SetDocModified(true);
}

void TformDocument::actionCopyTextExecute(QObject *) {
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(
        docCell->GetCellString(docCell->GetCurrentCol(), docCell->GetCurrentRow(), docCell->GetCurSheet()));
}

void TformDocument::actionPasteExecute(QObject *) {
    docCell->SetCellString(docCell->GetCurrentCol(), docCell->GetCurrentRow(), docCell->GetCurSheet(),
                           QApplication::clipboard()->text());
    SetDocModified(true);
}

// --- Rows, columns and merges -------------------------------------------------------------
// Each marks the worksheet changed, so that closing asks about the change.

void TformDocument::mnuInsertColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->InsertCol(c1, c2 - c1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuInsertRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->InsertRow(r1, r2 - r1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuAppendColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    const int s = docCell->GetCurSheet();
    docCell->InsertCol(docCell->GetCols(s), c2 - c1 + 1, s);
    SetDocModified(true);
}

void TformDocument::mnuAppendRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    const int s = docCell->GetCurSheet();
    docCell->InsertRow(docCell->GetRows(s), r2 - r1 + 1, s);
    SetDocModified(true);
}

void TformDocument::mnuDeleteColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->DeleteCol(c1, c2 - c1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuDeleteRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->DeleteRow(r1, r2 - r1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuGroupCellClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->MergeCells(c1, r1, c2, r2);
    SetDocModified(true);
}

void TformDocument::mnuUngroupCellClick(QObject *) {
    ForSelection([this](int c, int r) {
        int a1, b1, a2, b2;
        docCell->GetMergeRange(c, r, a1, b1, a2, b2);
        docCell->UnmergeCells(a1, b1, a2, b2);
    });
    SetDocModified(true);
}

void TformDocument::mnuGroupColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    for (int c = c1; c <= c2; ++c)
        docCell->MergeCells(c, r1, c, r2);
    SetDocModified(true);
}

void TformDocument::mnuGroupRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    for (int r = r1; r <= r2; ++r)
        docCell->MergeCells(c1, r, c2, r);
    SetDocModified(true);
}
