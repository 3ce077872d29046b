// TformDocument: printing with the binding margin, print preview and the
// Excel export.

#include "TformDocument.h"

#include "AppFolder.h"
#include "IMainWindow.h"
#include "ProgramGlobals.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformExportExcel.h"
#include "Modal.h"
#include "Utility.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

constexpr int White = 0xFFFFFF;
constexpr int ReadOnlyCellColor = 0xEEEEEE;

} // namespace

void TformDocument::SetReadOnlyCellsPrinted(bool printing) {
    const int colour = printing ? White : ReadOnlyCellColor;
    // Previews paint their cells with the read-only colour when loaded.
    if (kind == 1)
        docCell->SetRdonlyCellColor(colour);
    else
        PaintAllCells(colour);
}

void TformDocument::docPrintActionExecute(QObject *) {
    SetReadOnlyCellsPrinted(true);
    const TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("GlobalPrintSetup");
    int binding = 0;
    if (ini.ReadBool(section, QStringLiteral("留装订线"), true))
        binding = ini.ReadInteger(section, QStringLiteral("装订宽度"), 150);
    // The binding side is the left one; the right margin goes to nothing.
    docCell->PrintSetMargin(docCell->PrintGetMargin(1), binding, docCell->PrintGetMargin(3), 0);
    docCell->PrintSetScale(1.0);
    docCell->PrintSetAlign(1, 1);
    docCell->PrintSetSheetOpt(3);
    docCell->PrintSheet(0, 0);
    SetReadOnlyCellsPrinted(false);
}

void TformDocument::docPrintPreviewExecute(QObject *) {
    SetReadOnlyCellsPrinted(true);
    docCell->PrintSetSheetOpt(3);
    docCell->PrintSetScale(printZoom);
    docCell->PrintPreview(1, 0);
    SetReadOnlyCellsPrinted(false);
}

void TformDocument::docExportExcelActionExecute(QObject *) {
    TformExportExcel dialog(this);
    dialog.SetTargetFileName(windowTitle());
    if (Modal::exec(&dialog) != 1)
        return;
    const QString target = dialog.lbledtTargetFile->text();
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (docCell->ExportExcelFile(target) <= 0) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("导出Excel文件“%1”失败。").arg(target), mkError, mbOK);
        return;
    }
    if (IMainWindow *main = ProgramGlobals::formMain())
        main->ShowStatusProgress(0, QStringLiteral("已导出Excel文件“%1”。").arg(QFileInfo(target).fileName()));
}
