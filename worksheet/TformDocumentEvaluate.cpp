// TformDocument: judging measured values against the limits in the cell
// notes, the worksheet's qualification and its tree image, the answers that
// fail a drop-down cell, and the evaluation marks of a workbook.

#include "TformDocument.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "EvaluationSettings.h"
#include "Gb18030.h"
#include "KeyText.h"
#include "FindRowLimits.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "TCell.h"
#include "TIniFile.h"
#include "Unitpfunction.h"
#include "Utility.h"
#include "Workbook.h"
#include "WorkbookVerdict.h"

#include <QFileInfo>
#include <QTreeWidget>

#include <optional>

namespace {

// Note key under which each judged cell records its verdict as "true" or "false";
// EvaluateCellValue and both SetCellQualified overloads write it, and clearing a cell deletes it.
const QString KeyQualified = QStringLiteral("qualified");
// Image indexes for the worksheet's own tree node. RecheckQualified compares the node's current
// image with QualifiedNodeImage to decide whether a rescan is needed.
constexpr int QualifiedNodeImage = 2;
constexpr int FailedNodeImage = 11;

// A number as the user wrote it (blanks around it allowed); nothing for any
// other text.
std::optional<double> ToNumber(const QString &text) {
    // Blanks are trimmed before parsing, and any text CalcReadNumber rejects gives no number, so
    // callers can leave the cell alone.
    double value = 0;
    if (!CalcReadNumber(text.trimmed().toStdString(), value))
        return std::nullopt;
    return value;
}

// The number between the first and last character of a limit text.
std::optional<double> LimitNumber(const QString &limit) {
    // A limit keeps one character on each side of its number, as EvalLimitExpr leaves it. For
    // example, "(10)" gives 10. A text shorter than two characters cannot hold both ends and gives
    // nothing.
    if (limit.size() < 2)
        return std::nullopt;
    return ToNumber(limit.mid(1, limit.size() - 2));
}

// The number as the user sees it in the warning: general form.
QString NumberText(double value) { return QString::fromStdString(CalcNumberText(value)); }

} // namespace

// Without a project there is no tree to search. If the key cannot be read back from its text form,
// no node is returned.
QTreeWidgetItem *TformDocument::OwnTreeNode() const {
    if (!projectFile)
        return nullptr;
    // The key as the tree keeps it: through its text form and back.
    const std::optional<double> key = KeyText::ToDouble(KeyText::FromDouble(pt));
    return key ? FindNodeByKey(projectFile->treeView, *key) : nullptr;
}

void TformDocument::SetOwnNodeImage(int image) {
    if (QTreeWidgetItem *node = OwnTreeNode())
        SetNodeImage(node, image);
}

// The verdict comes from scanning the whole workbook, not only the current sheet.
bool TformDocument::HasFailedCell() const { return WorkbookVerdict::HasFailedValue(docCell->workbook()); }

void TformDocument::Rejudge() {
    // Sets both the flag and the node image from a full scan, whatever they showed before.
    qualified = !HasFailedCell();
    SetOwnNodeImage(qualified ? QualifiedNodeImage : FailedNodeImage);
}

// Only ever turns the worksheet qualified, never failed. A failing cell found by the scan leaves
// the flag and image as they were.
void TformDocument::RecheckQualified() {
    QTreeWidgetItem *node = OwnTreeNode();
    // Already qualified and shown so: whatever the scan found, nothing would change.
    if (qualified && (!node || NodeImageIndex(node) == QualifiedNodeImage))
        return;
    if (HasFailedCell())
        return;
    qualified = true;
    if (node)
        SetNodeImage(node, QualifiedNodeImage);
}

bool TformDocument::IsMarkPicture(int index) const {
    // Checking for a non-negative index first keeps a mark that failed to load (-1) from matching
    // a cell with no picture.
    return index >= 0 && (index == circleImageIndex || index == triangleImageIndex);
}

void TformDocument::RemoveMarkPicture(int col, int row, int sheet) {
    // Only a circle or triangle mark is removed; any other picture in the cell stays. -1 means no
    // picture.
    if (IsMarkPicture(docCell->GetCellImageIndex(col, row, sheet)))
        docCell->SetCellImage(col, row, sheet, -1, 0, 0, 0);
}

void TformDocument::DrawMark(int col, int row, int sheet, int shape) {
    // Shape 0 is the triangle and 1 the circle. Any other shape gives -1 and draws nothing.
    const int index = shape == 0 ? triangleImageIndex : shape == 1 ? circleImageIndex : -1;
    // A mark that never loaded draws nothing (and keeps the cell's picture).
    if (index >= 0)
        docCell->SetCellImage(col, row, sheet, index, 1, 1, 1);
}

void TformDocument::SetTextColor(int col, int row, int sheet, int rgb) {
    // The RGB value is turned into the workbook's colour index first. 0 is passed to restore the
    // colour of a passing value.
    docCell->SetCellTextColor(col, row, sheet, docCell->FindColorIndex(rgb, 1));
}

bool TformDocument::OwnLimits(int col, int row, int sheet, QStringList &lines, QString &max, QString &min) {
    const QString note = docCell->GetCellNote(col, row, sheet);
    if (note.isEmpty())
        return false;
    // A note without a "max" or "min" key gives an empty text, which EvalLimitExpr returns
    // unchanged. Both limits share one readable flag, so a bad label in either limit makes the
    // cell unjudged.
    lines = NameValueLines::Split(note);
    bool readable = true;
    max = EvalLimitExpr(NameValueLines::Value(lines, QStringLiteral("max")), &readable);
    min = EvalLimitExpr(NameValueLines::Value(lines, QStringLiteral("min")), &readable);
    return readable;
}

bool TformDocument::JudgingLimits(int col, int row, int sheet, QString &max, QString &min) {
    QStringList lines;
    if (!OwnLimits(col, row, sheet, lines, max, min))
        return false;
    // The cell's own limits win. The row's limits are used only when both own limits are empty and
    // the note has a non-empty "ComEvaluate" or "ComEva" key.
    if (!max.isEmpty() || !min.isEmpty())
        return true;
    const bool borrows = !NameValueLines::Value(lines, QStringLiteral("ComEvaluate")).isEmpty() ||
                         !NameValueLines::Value(lines, QStringLiteral("ComEva")).isEmpty();
    return borrows && FindRowLimits(docCell, max, min, sheet, col, row);
}

void TformDocument::EvaluateCellValue(int col, int row, int sheet, const QString &text, bool silent) {
    // The warning question lets events run; the window stays until done.
    HandlerScope scope(this);
    // A cleared cell loses its verdict and its mark, never a picture of the user's.
    if (text.isEmpty() && !silent) {
        DeleteCellNoteValue(docCell, sheet, col, row, KeyQualified);
        RecheckQualified();
        RemoveMarkPicture(col, row, sheet);
        return;
    }

    QString max, min;
    if (!JudgingLimits(col, row, sheet, max, min))
        return;

    QString value = text.isEmpty() ? docCell->GetCellString(col, row, sheet) : text;
    // A leading apostrophe and only the first CRLF are dropped before parsing.
    if (value.startsWith(u'\''))
        value.remove(0, 1);
    if (const qsizetype at = value.indexOf(QLatin1String("\r\n")); at >= 0)
        value.remove(at, 2);
    if (value.isEmpty())
        return;
    // With both marks switched off (-1), nothing is judged: no colour, no note, no verdict.
    if (qualifiedMark == -1 && unqualifiedMark == -1)
        return;

    const std::optional<double> v = ToNumber(value);
    if (!v)
        return;
    // c is 1 inside the limits, 0 exactly on a limit, and -1 outside. With no max it starts at 1,
    // so min decides.
    int c = 1;

    if (!max.isEmpty()) {
        const std::optional<double> m = LimitNumber(max);
        if (!m)
            return;
        // Example: max "(10)". v=9 gives 1, v=10 gives 0, v=12 gives -1.
        c = *v < *m ? 1 : *v == *m ? 0 : -1;
        // A multiple of 0 or less: the user switched the warning off.
        if (c == -1 && !silent && *m > 0 && warnMultiple > 0 && *v >= warnMultiple * *m) {
            const QString question = QStringLiteral("你输入的数字") + NumberText(*v) + QStringLiteral("超过最大值") +
                                     NumberText(*m) + u' ' + NumberText(warnMultiple) +
                                     QStringLiteral("倍，是否确定录入？");
            if (ShowMessageBox(QStringLiteral("警告"), question, mkWarning, mbYes | mbNo) == mrNo) {
                *editAllowed = 0;
                return;
            }
        }
        if (c == 1) {
            RemoveMarkPicture(col, row, sheet);
            SetTextColor(col, row, sheet, 0);
        } else {
            SetTextColor(col, row, sheet, c == 0 ? borderlineColor : failColor);
        }
    }

    // Min is consulted only when max left the value inside. Example: min "(5)" gives -1 for v=4, 0
    // for v=5, and keeps 1 for v=6.
    if (!min.isEmpty() && c == 1) {
        const std::optional<double> n = LimitNumber(min);
        if (!n)
            return;
        c = *v < *n ? -1 : *v == *n ? 0 : 1;
    }

    // A passing value loses its mark and gets the plain text colour. A value on or outside a limit
    // gets its mark only when that mark is switched on.
    if (c == 0 && qualifiedMark != -1) {
        DrawMark(col, row, sheet, qualifiedMark);
    } else if (c == -1 && unqualifiedMark != -1) {
        DrawMark(col, row, sheet, unqualifiedMark);
    } else if (c == 1) {
        RemoveMarkPicture(col, row, sheet);
        SetTextColor(col, row, sheet, 0);
    }
    if (c == 0)
        SetTextColor(col, row, sheet, borderlineColor);
    else if (c == -1)
        SetTextColor(col, row, sheet, failColor);

    // A value on a limit counts as passing. SetCellQualified also updates the worksheet flag and
    // its tree node.
    SetCellNoteValue(docCell, sheet, col, row, KeyQualified,
                     c == -1 ? QStringLiteral("false") : QStringLiteral("true"));
    SetCellQualified(c != -1, sheet, col, row);
}

// Example: "($A1)" where A1 holds "12" becomes "(12)", and CalculateStr(…, 5) then works on the
// inner part. Labels are ASCII letters and digits after the "$". A label that names no cell, or a
// cell beyond the current sheet's size, clears *readable and returns an empty text.
QString TformDocument::EvalLimitExpr(const QString &text, bool *readable) {
    if (text.isEmpty())
        return text;
    QString result = text;
    const int sheet = docCell->GetCurSheet();
    // Each "$label" is replaced by that cell's text; scanning goes on after
    // the text put in, so a cell that refers to itself cannot loop.
    qsizetype from = 0;
    for (qsizetype at = result.indexOf(u'$', from); at >= 0; at = result.indexOf(u'$', from)) {
        qsizetype end = at + 1;
        while (end < result.size() && result.at(end).unicode() < 128 && result.at(end).isLetterOrNumber())
            ++end;
        const QString label = result.mid(at + 1, end - at - 1);
        int c = -1, r = -1;
        if (!docCell->LabelToCell(label, c, r) || c < 0 || r < 0 || c >= docCell->GetCols(sheet) ||
            r >= docCell->GetRows(sheet)) {
            if (readable)
                *readable = false;
            return QString();
        }
        const QString cellText = docCell->GetCellString(c, r, sheet);
        result.replace(at, end - at, cellText);
        // Scanning resumes after the inserted text, so a "$" inside a cell's text is never
        // expanded.
        from = at + cellText.size();
    }
    // Only the text between the first and last characters is calculated; the two ends are kept as
    // written. A one-character result is returned as is.
    if (result.size() >= 2) {
        const QChar first = result.front();
        const QChar last = result.back();
        QString inner = result.mid(1, result.size() - 2);
        CalculateStr(inner, 5);
        result = first + inner + last;
    }
    return result;
}

void TformDocument::SetCellQualified(bool ok) {
    SetCellQualified(ok, docCell->GetCurSheet(), docCell->GetCurrentCol(), docCell->GetCurrentRow());
}

// A failure marks the worksheet failed at once without a scan. A pass may still leave another cell
// failing, so RecheckQualified rescans.
void TformDocument::SetCellQualified(bool ok, int sheet, int col, int row) {
    if (!ok) {
        qualified = false;
        SetOwnNodeImage(FailedNodeImage);
        SetCellNoteValue(docCell, sheet, col, row, KeyQualified, QStringLiteral("false"));
        return;
    }
    SetCellNoteValue(docCell, sheet, col, row, KeyQualified, QStringLiteral("true"));
    RecheckQualified();
}

// Returns 0 when the current cell's comma-separated "UnQualifiedWords" list holds text exactly
// (same case, no trimming), and 1 otherwise, including for an empty list. The verdict is also
// recorded on the cell.
int TformDocument::CheckUnqualifiedWords(const QString &text) {
    const int sheet = docCell->GetCurSheet();
    const int col = docCell->GetCurrentCol();
    const int row = docCell->GetCurrentRow();
    const QString list = GetCellNoteValue(docCell, sheet, col, row, QStringLiteral("UnQualifiedWords"));
    int result = 1;
    if (!list.isEmpty())
        for (const QString &word : list.split(u','))
            if (word == text) {
                result = 0;
                break;
            }
    SetCellQualified(result == 1, sheet, col, row);
    return result;
}

void TformDocument::InstallEvaluationMarks() {
    const TIniFile ini(AppFolder::settingsFile());
    // The colour depth read from the settings file selects which picture file each mark uses.
    const int circleDepth = EvaluationSettings::ReadMarkDepth(ini, QStringLiteral("圆颜色深度"));
    const int triangleDepth = EvaluationSettings::ReadMarkDepth(ini, QStringLiteral("三角颜色深度"));
    struct Mark {
        QString key, file;
        int *index;
    };
    const Mark marks[] = {
        {QStringLiteral("ImageIndexCircle"), EvaluationSettings::CirclePicture(circleDepth), &circleImageIndex},
        {QStringLiteral("ImageIndexTrangle"), EvaluationSettings::TrianglePicture(triangleDepth), &triangleImageIndex},
    };
    // The warning below lets events run, so the window is held until the function ends.
    HandlerScope scope(this);
    // Only a missing mark is added; one recorded before keeps its picture.
    QStringList unreadable;
    bool added = false;
    for (const Mark &mark : marks) {
        const QString recorded = GetCellNoteValue(docCell, 0, 0, 0, mark.key);
        bool known = false;
        const int index = recorded.toInt(&known);
        // An index already recorded in cell (0,0,0)'s note is reused, so a workbook keeps the
        // picture it was given.
        if (known && index >= 0) {
            *mark.index = index;
            continue;
        }
        const int loaded = docCell->AddImage(mark.file);
        // A picture that cannot be loaded leaves its index at -1, so DrawMark draws nothing for
        // it. All unreadable files are named in one warning.
        if (loaded < 0) {
            *mark.index = -1;
            unreadable << mark.file;
            continue;
        }
        *mark.index = loaded;
        SetCellNoteValue(docCell, 0, 0, 0, mark.key, QString::number(loaded));
        added = true;
    }
    if (!unreadable.isEmpty())
        ShowMessageBox(QString(), QStringLiteral("评估标记图片无法读取，评估结果将不画标记。"), mkWarning, mbOK,
                       unreadable.join(QStringLiteral("\r\n")));
    // Saving happens only when a new index was written into the note, so the workbook on disk
    // records its marks.
    if (added)
        Save(true, false);
}
