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

// The limits a sample value for (c, r) is drawn between; false when the
// cell gets none: filled and not to be overwritten, without limits, or one
// the judging passes over (an own limit that cannot be read, or borrowed
// limits the row does not give).
bool TformDocument::SampleLimits(int c, int r, int sheet, bool overwrite, QString &max, QString &min) {
    if (!overwrite && !docCell->GetCellString(c, r, sheet).isEmpty())
        return false;
    QStringList lines;
    if (!OwnLimits(c, r, sheet, lines, max, min))
        return false;
    const bool readOnly = IsCellReadOnly(docCell, sheet, c, r);
    if ((!max.isEmpty() || !min.isEmpty()) && !readOnly)
        return true;
    // Limited editing keeps the template's read-only cells.
    if (readOnly && !FullEditing())
        return false;
    QString borrow = NameValueLines::Value(lines, QStringLiteral("ComEvaluate"));
    if (borrow.isEmpty())
        borrow = NameValueLines::Value(lines, QStringLiteral("ComEva"));
    return borrow.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 &&
           FindRowLimits(docCell, max, min, sheet, c, r);
}

void TformDocument::actAutoFillNumExecute(QObject *) {
    const int sheet = docCell->GetCurSheet();
    TformAutoFillConfirm confirm(this);
    // A band is refused when a selected cell would get a value that is no
    // finite number.
    confirm.resultsFinite = [this, sheet](double range, bool overwrite) {
        int c = 0, r = 0;
        for (int more = docCell->GetFirstSelectedCell(c, r); more == 0; more = docCell->GetNextSelectedCell(c, r)) {
            QString max, min;
            if (SampleLimits(c, r, sheet, overwrite, max, min) && !SampleValuesFinite(max, min, range))
                return false;
        }
        return true;
    };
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

    int c = 0, r = 0;
    for (int more = docCell->GetFirstSelectedCell(c, r); more == 0; more = docCell->GetNextSelectedCell(c, r)) {
        QString max, min;
        if (SampleLimits(c, r, sheet, overwrite, max, min)) {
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
