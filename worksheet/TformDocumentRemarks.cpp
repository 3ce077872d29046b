// TformDocument: remarks from the library, cell-bound remarks set on the
// selection (in the worksheet and in its template), and cell sample texts.

#include "TformDocument.h"

#include "AppFolder.h"
#include "DocumentPassword.h"
#include "EDatabaseError.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "ProjectFile.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TCell.h"
#include "TField.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "TTable.h"
#include "TformCellRemarks.h"
#include "TformCellSample.h"
#include "TformMultiCellRemark.h"
#include "Utility.h"

#include <QFile>
#include <QPlainTextEdit>

#include <utility>
#include <vector>

namespace {

// Value written under the note key "name" to mark a cell as a remark cell, both in the worksheet
// and in the template.
const QString RemarkName = QStringLiteral("评语");

void ReportMissingRecord() {
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("无法定位到节点。"), mkError, mbOK);
}

} // namespace

// Moves the project table to this worksheet's record and reads its OriginPt. If there is no record
// it shows an error and returns false, leaving originPt unchanged.
bool TformDocument::LocateOriginPt(double &originPt) {
    if (!LocateRecord()) {
        ReportMissingRecord();
        return false;
    }
    originPt = projectFile->table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    return true;
}

// Needs a current cell with a non-negative column and row, and a record for this worksheet.
void TformDocument::ChooseCellRemark() {
    const int sheet = docCell->GetCurSheet(), col = docCell->GetCurrentCol(), row = docCell->GetCurrentRow();
    double originPt = 0;
    if (col < 0 || row < 0 || !LocateOriginPt(originPt))
        return;
    TformCellRemarks dialog(nullptr, originPt, col, row);
    if (Modal::exec(&dialog) != 1)
        return;
    // The sort order is stored whenever the dialog is accepted, even when no remark was chosen.
    TIniFile(AppFolder::settingsFile())
        .WriteInteger(QStringLiteral("SysProperty"), QStringLiteral("评语排序方式"), dialog.SortIndex());
    QString text, conclusion;
    const bool chosen = dialog.ChosenRemark(text, conclusion);
    if (chosen) {
        docCell->SetCellString(col, row, sheet, text);
        // Any conclusion other than 不合格 marks the cell as qualified.
        SetCellQualified(conclusion != QStringLiteral("不合格"), sheet, col, row);
        SetCellNoteValue(docCell, sheet, col, row, QStringLiteral("name"), RemarkName);
        SetDocModified(true);
    }
    // Called after an accepted dialog whether or not a remark was chosen.
    dialog.btnSaveClick();
    // Stores the window's verdict, which SetCellQualified may have just changed, in the record's
    // Jj field.
    if (chosen && LocateRecord()) {
        TTable *table = projectFile->table.get();
        table->Edit();
        table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(qualified);
        table->Post();
    }
}

void TformDocument::SetCellBoundRemarks() {
    const int sheet = docCell->GetCurSheet();
    std::vector<std::pair<int, int>> cells;
    int c = 0, r = 0;
    // The selection is collected first, continuing while the calls return 0. An empty selection
    // does nothing.
    for (int more = docCell->GetFirstSelectedCell(c, r); more == 0; more = docCell->GetNextSelectedCell(c, r))
        cells.emplace_back(c, r);
    if (cells.empty())
        return;
    TformMultiCellRemark dialog;
    // The editor starts with the first selected cell's text, with CRLF turned into LF. The result
    // is turned back to CRLF below.
    dialog.mmo1->setPlainText(
        docCell->GetCellString(cells.front().first, cells.front().second, sheet).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    if (Modal::exec(&dialog) != 1)
        return;
    const QString remark = dialog.mmo1->toPlainText().replace(u'\n', QLatin1String("\r\n"));
    const QString conclusion = dialog.Conclusion();

    // Every look-up and the template's open come before the first write.
    double originPt = 0;
    // Any failure here, in the library lookup or in opening the template returns before anything
    // is written.
    if (!LocateOriginPt(originPt))
        return;
    TTable library;
    library.SetDatabaseName(AppFolder() + LibFolderName);
    library.SetTableName(SysTemplateTable);
    library.SetIndexFieldNames(QStringLiteral("Pt"));
    library.Open();
    if (!library.FindKey({originPt})) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板库中无法找到此模板的记录！"), mkError, mbOK);
        return;
    }
    const QString path = AppFolder() + LibFolderName + u'/' +
                         library.FieldByName(QStringLiteral("FileName"))->AsString() + QStringLiteral(".cll");
    TCell templateCell;
    // Tries the document password first, then an empty one.
    int opened = templateCell.OpenFile(path, GetDocumentPassword());
    if (opened <= 0)
        opened = templateCell.OpenFile(path, QString());
    if (opened <= 0) {
        // A template that did not open is never written.
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("无法读取模板文件“%1”。").arg(path), mkError, mbOK);
        return;
    }
    // Cells outside the template's sheets, columns or rows are skipped in the template but still
    // get remark rows and the worksheet note.
    for (const auto &[col, row] : cells)
        if (sheet < templateCell.GetTotalSheets() && col < templateCell.GetCols(sheet) &&
            row < templateCell.GetRows(sheet))
            SetCellNoteValue(&templateCell, sheet, col, row, QStringLiteral("name"), RemarkName);
    // A failed save stops before the library content, the remark rows and the worksheet notes are
    // written.
    if (templateCell.SaveFile(path, 1) <= 0) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("模板文件“%1”不能保存。").arg(path), mkError, mbOK);
        return;
    }
    templateCell.closefile();
    // The stored workbook follows the file.
    QFile saved(path);
    // If the saved file cannot be reopened, the library keeps its old content and the remark rows
    // are still written.
    if (saved.open(QIODevice::ReadOnly)) {
        library.Edit();
        static_cast<TBlobField *>(library.FieldByName(QStringLiteral("content")))->SetAsBytes(saved.readAll());
        library.Post();
    }
    library.Close();

    TQuery rows;
    rows.SetDatabaseName(AppFolder() + ProjectLibFolderName);
    rows.SetRequestLive(true);
    rows.SetCachedUpdates(true);
    // Each selected cell gets one appended row. With cached updates on, all the rows are sent
    // together by ApplyUpdates.
    rows.SQL().Add(QStringLiteral("select type,qualified,remarks,templatePt,col,row from remark.db where sn<0"));
    rows.Open();
    for (const auto &[col, row] : cells) {
        rows.Append();
        rows.FieldByName(QStringLiteral("type"))->SetAsInteger(2);
        rows.FieldByName(QStringLiteral("qualified"))->SetAsString(conclusion);
        rows.FieldByName(QStringLiteral("remarks"))->SetAsString(remark);
        rows.FieldByName(QStringLiteral("templatePt"))->SetAsFloat(originPt);
        rows.FieldByName(QStringLiteral("col"))->SetAsInteger(col);
        rows.FieldByName(QStringLiteral("row"))->SetAsInteger(row);
        rows.Post();
    }
    rows.ApplyUpdates();
    rows.Close();

    // The worksheet cells are marked last, once the template and the remark rows have been stored.
    for (const auto &[col, row] : cells)
        SetCellNoteValue(docCell, sheet, col, row, QStringLiteral("name"), RemarkName);
    SetDocModified(true);
}

// Needs the same valid current cell and record as ChooseCellRemark. The accepted dialog's text
// replaces the cell's text.
void TformDocument::ShowCellSamples() {
    const int sheet = docCell->GetCurSheet(), col = docCell->GetCurrentCol(), row = docCell->GetCurrentRow();
    double originPt = 0;
    if (col < 0 || row < 0 || !LocateOriginPt(originPt))
        return;
    TformCellSample dialog;
    dialog.LoadCellSamples(originPt, sheet, col, row);
    if (Modal::exec(&dialog) != 1)
        return;
    docCell->SetCellString(col, row, sheet, dialog.Text());
    SetDocModified(true);
}
