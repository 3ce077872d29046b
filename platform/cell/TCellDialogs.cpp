// TCell: what it asks through modal windows: the context menu the host
// fills, the print preview, the page setup and the Excel export target.
// Every one goes through the modal seam, so tests answer them.
#include "TCell.h"

#include "CellPageSetupDialog.h"
#include "CellPreviewDialog.h"
#include "MessageBoxFlags.h"
#include "Modal.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

// The context menu: the host adds its items during OnMenuStart; no items,
// no menu. A separator (empty caption) cannot be chosen; the choice goes
// back through OnMenuCommand. The question "TCell.PopupMenu" lists the
// items as "id<TAB>caption" lines; its answer's result is the chosen id.
void TCell::popupMenu(int col, int row, int area, QPoint globalPos) {
    popMenu_.clear();
    emit OnMenuStart(col, row, area);
    const QList<QPair<int, QString>> items = std::exchange(popMenu_, {});
    if (items.isEmpty())
        return;
    Modal::Question q;
    q.kind = Modal::Kind::Custom;
    q.name = QStringLiteral("TCell.PopupMenu");
    q.parent = this;
    q.value = QString::number(area);
    QStringList lines;
    for (const auto &item : items)
        lines << QStringLiteral("%1\t%2").arg(item.first).arg(item.second);
    q.text = lines.join(u'\n');
    const Modal::Answer a = Modal::ask(q, [&] {
        QMenu menu(this);
        for (const auto &item : items) {
            if (item.second.isEmpty())
                menu.addSeparator();
            else
                menu.addAction(item.second)->setData(item.first);
        }
        Modal::Answer r;
        if (const QAction *chosen = menu.exec(globalPos)) {
            r.accepted = true;
            r.result = chosen->data().toInt();
        }
        return r;
    });
    if (!a.accepted)
        return;
    for (const auto &item : items)
        if (item.first == a.result && !item.second.isEmpty()) {
            emit OnMenuCommand(col, row, a.result);
            return;
        }
}

int TCell::PrintPreview(int a, int s) {
    SaveEdit();
    QList<int> sheets;
    if (a == 1) {
        for (int i = 0; i < book_.sheetCount(); ++i)
            sheets << i;
    } else if (book_.sheet(s)) {
        sheets << s;
    } else {
        return 0;
    }
    CellPreviewDialog dialog(book_, sheets, renderOptions(), printJobName(sheets), lcid_ == 2052, this);
    Modal::exec(&dialog);
    return dialog.printedPages();
}

int TCell::PrintPageSetup() {
    SaveEdit();
    CellPageSetupDialog dialog(book_.print, lcid_ == 2052, this);
    if (Modal::exec(&dialog) != QDialog::Accepted)
        return 0;
    const PrintSettings chosen = dialog.settings();
    if (!(chosen == book_.print)) {
        book_.print = chosen;
        modified_ = true;
        update();
    }
    return 1;
}

int TCell::ExportExcelDlg() {
    SaveEdit();
    QString proposed;
    if (!fileName_.isEmpty()) {
        const QFileInfo fi(fileName_);
        proposed = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".xlsx"));
    }
    const QString target = Modal::getSaveFileName(
        this, localized(QStringLiteral("导出为Excel文件"), QStringLiteral("Export to Excel")), proposed,
        localized(QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("Excel workbook (*.xlsx)")),
        QStringLiteral("xlsx"));
    if (target.isEmpty())
        return 0;
    if (ExportExcelFile(target))
        return 1;
    Modal::messageBox(this,
                      localized(saveError_.isEmpty() ? QStringLiteral("无法写入文件 %1。").arg(QDir::toNativeSeparators(target))
                                                     : saveError_,
                                QStringLiteral("The file %1 cannot be written.").arg(QDir::toNativeSeparators(target))),
                      localized(QStringLiteral("导出为Excel文件"), QStringLiteral("Export to Excel")),
                      MB_OK | MB_ICONERROR);
    return 0;
}
