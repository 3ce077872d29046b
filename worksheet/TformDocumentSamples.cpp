// TformDocument: sample values for the selected limit cells.

#include "TformDocument.h"

#include "AppFolder.h"
#include "FindRowLimits.h"
#include "MakeSampleValue.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "TCell.h"
#include "TIniFile.h"
#include "TformAutoFillConfirm.h"
#include "Utility.h"

#include <QCheckBox>
#include <QLineEdit>

void TformDocument::actAutoFillNumExecute(QObject *) {
    const int sheet = docCell->GetCurSheet();
    TformAutoFillConfirm confirm(this);
    if (Modal::exec(&confirm) != 1)
        return;
    TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("自动填数字");
    ini.WriteString(section, QStringLiteral("Range"), confirm.lbledtRange->text());
    ini.WriteString(section, QStringLiteral("Precision"), confirm.lbledtPrecision->text());
    const bool signed_ = ini.ReadBool(section, QStringLiteral("Signed"), true);
    const bool signNewLine = ini.ReadBool(section, QStringLiteral("SignNewLine"), true);
    const double range = confirm.lbledtRange->text().trimmed().toDouble();
    const int precision = confirm.lbledtPrecision->text().trimmed().toInt();
    const bool overwrite = confirm.chkOverwrite->isChecked();
    const bool full = FullEditing();

    int c = 0, r = 0;
    for (int more = docCell->GetFirstSelectedCell(c, r); more == 0; more = docCell->GetNextSelectedCell(c, r)) {
        if (!overwrite && !docCell->GetCellString(c, r, sheet).isEmpty())
            continue;
        const QString note = docCell->GetCellNote(c, r, sheet);
        if (note.isEmpty())
            continue;
        const QStringList lines = NameValueLines::Split(note);
        const bool readOnly = IsCellReadOnly(docCell, sheet, c, r);
        bool readable = true;
        QString max = EvalLimitExpr(NameValueLines::Value(lines, QStringLiteral("max")), &readable);
        QString min = EvalLimitExpr(NameValueLines::Value(lines, QStringLiteral("min")), &readable);
        bool fill = false;
        if ((!max.isEmpty() || !min.isEmpty()) && !readOnly) {
            fill = readable;
        } else if (full || !readOnly) {
            // Limited editing keeps the template's read-only cells.
            QString borrow = NameValueLines::Value(lines, QStringLiteral("ComEvaluate"));
            if (borrow.isEmpty())
                borrow = NameValueLines::Value(lines, QStringLiteral("ComEva"));
            fill = borrow.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 &&
                   FindRowLimits(docCell, max, min, sheet, c, r);
        }
        if (fill) {
            const QString value = MakeSampleValue(max, min, range, signed_, signNewLine, precision);
            // A limit that is no number leaves the cell as it was.
            if (!value.isEmpty()) {
                StoreEntry(c, r, sheet, value);
                EvaluateCellValue(c, r, sheet, QString(), true);
            }
        }
        docCell->ReDraw();
    }
    SetDocModified(true);
    docCell->CalculateAll();
}
