// TformDocument: printing with the binding margin, print preview, the
// current sheet and the selected cells, the overprint setup and the Excel
// export.

#include "TformDocument.h"

#include "AppFolder.h"
#include "IMainWindow.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformCellTaodaSetup.h"
#include "TformExportExcel.h"
#include "Modal.h"
#include "Utility.h"
#include "WorkbookCopy.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Prints, previews and exports the workbook held by docCell, and runs the overprint setup on a
// copy of it. Each print command first turns the read-only cell colour white through
// SetReadOnlyCellsPrinted and restores it afterwards, so read-only shading does not reach the
// paper. The whole-workbook print also reads the binding margin from the settings file. Selection
// printing and the overprint setup work on a temporary workbook file whose name is kept in
// tempFiles, and the setup copies only the per-cell PrintVisible notes back.
constexpr int White = 0xFFFFFF;

} // namespace

// Worksheets switch the component's read-only colour. For other kinds, a sheet below zero repaints
// every cell of the workbook, while a sheet index repaints every cell of that sheet with the
// colour's index from FindColorIndex.
void TformDocument::SetReadOnlyCellsPrinted(bool printing, int sheet) {
    const int colour = printing ? White : ReadOnlyCellColor;
    // Previews paint their cells with the read-only colour when loaded.
    if (kind == 1) {
        docCell->SetRdonlyCellColor(colour);
    } else if (sheet < 0) {
        PaintAllCells(colour);
    } else {
        const int index = docCell->FindColorIndex(colour, 1);
        for (int c = 0; c < docCell->GetCols(sheet); ++c)
            for (int r = 0; r < docCell->GetRows(sheet); ++r)
                docCell->SetCellBackColor(c, r, sheet, index);
    }
}

void TformDocument::docPrintActionExecute(QObject *) {
    SetReadOnlyCellsPrinted(true);
    // Binding is on by default with a width of 150 when the settings file lacks the keys; when
    // binding is off, the margin is 0.
    const TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("GlobalPrintSetup");
    int binding = 0;
    if (ini.ReadBool(section, QStringLiteral("留装订线"), true))
        binding = ini.ReadInteger(section, QStringLiteral("装订宽度"), 150);
    // The binding side is the left one; the right margin goes to nothing.
    docCell->PrintSetMargin(docCell->PrintGetMargin(1), binding, docCell->PrintGetMargin(3), 0);
    // The scale is fixed at 1.0 here, while the preview and the single-sheet print use printZoom.
    docCell->PrintSetScale(1.0);
    docCell->PrintSetAlign(1, 1);
    docCell->PrintSetSheetOpt(3);
    docCell->PrintSheet(0, 0);
    // The colour is restored after PrintSheet returns, so the screen shows the read-only colour
    // again.
    SetReadOnlyCellsPrinted(false);
}

void TformDocument::docPrintPreviewExecute(QObject *) {
    SetReadOnlyCellsPrinted(true);
    docCell->PrintSetSheetOpt(3);
    docCell->PrintSetScale(printZoom);
    docCell->PrintPreview(1, 0);
    SetReadOnlyCellsPrinted(false);
}

void TformDocument::actPrintCurSheetExecute(QObject *) {
    const int sheet = docCell->GetCurSheet();
    SetReadOnlyCellsPrinted(true, sheet);
    docCell->PrintSetScale(printZoom);
    docCell->PrintSheet(1, sheet);
    SetReadOnlyCellsPrinted(false, sheet);
}

void TformDocument::actPrintSelectRangeExecute(QObject *) {
    // The temporary name is kept in tempFiles. A non-empty failure text means the copy was not
    // made, and that text goes into the message details.
    const QString file = MakeTempFileName(QStringLiteral("cll"));
    tempFiles << file;
    const QString failure = WorkbookCopy::PreviewSelectedCells(docCell, WorksheetPassword(), file);
    if (!failure.isEmpty())
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("选择区域不能打印：工作表的临时副本没有做成。"), mkError,
                       mbOK, failure);
}

void TformDocument::mnuCellPrintSetupClick(QObject *) {
    // The print states belong to worksheets; a preview has nothing to keep them.
    if (kind != 1)
        return;
    const QString file = MakeTempFileName(QStringLiteral("cll"));
    tempFiles << file;
    TformCellTaodaSetup dialog;
    QString failure = WorkbookCopy::Write(docCell, WorksheetPassword(), file);
    if (failure.isEmpty())
        failure = dialog.LoadSetupSheet(file, WorksheetPassword());
    if (!failure.isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能进行套打设置：工作表的临时副本没有做成。"), mkError,
                       mbOK, failure);
        return;
    }
    dialog.ShowPrintVisibility();
    if (Modal::exec(&dialog) != 1)
        return;
    // Only the states come back: the copy's colours, read-only switch and
    // hidden tabs stay in the dialog.
    const QString key = QStringLiteral("PrintVisible");
    // Only sheets present in both workbooks are compared, and a note is written only where the
    // copy's state differs, so untouched cells keep their notes as they are.
    const int sheets = std::min(docCell->GetTotalSheets(), dialog.cell->GetTotalSheets());
    for (int s = 0; s < sheets; ++s)
        for (int c = 0; c < docCell->GetCols(s); ++c)
            for (int r = 0; r < docCell->GetRows(s); ++r) {
                const QString state = GetCellNoteValue(dialog.cell, s, c, r, key);
                if (state != GetCellNoteValue(docCell, s, c, r, key))
                    SetCellNoteValue(docCell, s, c, r, key, state);
            }
    // The document is marked modified after any accepted dialog, even when no state changed.
    SetDocModified(true);
}

void TformDocument::docExportExcelActionExecute(QObject *) {
    TformExportExcel dialog(this);
    // The suggested folder is the project file's folder once the project has a file, and empty
    // otherwise.
    dialog.SetTargetFileName(windowTitle(), projectFile && projectFile->hasFile
                                                ? QFileInfo(projectFile->GetFileName()).absolutePath()
                                                : QString());
    if (Modal::exec(&dialog) != 1)
        return;
    const QString target = dialog.lbledtTargetFile->text();
    // The target's folder is created first, so a path into a new folder can still be written.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A result of 0 or less counts as a failure, and the component's save error text, if there is
    // one, follows on a new line.
    if (docCell->ExportExcelFile(target) <= 0) {
        const QString why = docCell->SaveErrorText();
        ShowMessageBox(QStringLiteral("错误"),
                       QStringLiteral("导出Excel文件“%1”失败。").arg(target) + (why.isEmpty() ? QString() : u'\n' + why),
                       mkError, mbOK);
        return;
    }
    // The folder is remembered only after a successful export, and the status message is shown
    // only when a main window exists.
    TformExportExcel::RememberFolder(target);
    if (IMainWindow *main = ProgramGlobals::formMain())
        main->ShowStatusProgress(0, QStringLiteral("已导出Excel文件“%1”。").arg(QDir::toNativeSeparators(target)));
}
