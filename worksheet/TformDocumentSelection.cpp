// TformDocument: the window follows the current cell: check boxes and their
// groups, remark and sample buttons, drop-down items, the date calendar,
// the editing actions and the main window's cell tool bars; and what
// follows a drop-down pick and a day clicked in the calendar.

#include "TformDocument.h"

#include "AppFolder.h"
#include "DropDownListFile.h"
#include "IMainWindow.h"
#include "ProgramGlobals.h"
#include "TCell.h"
#include "TIniFile.h"
#include "Utility.h"
#include "WorksheetDialogs.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QMenu>
#include <QPushButton>

namespace {

const QString KeyChecked = QStringLiteral("Checked");
constexpr int DropDownCellType = 3;
constexpr int CheckBoxCellType = 4;

bool IsTrue(const QString &value) { return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0; }

} // namespace

void TformDocument::docCellSelChanged(QObject *, int, int, int newcol, int newrow) {
    RunHandler([&] {
        const int s = docCell->GetCurSheet();
        int c = newcol, r = newrow;
        if (c > docCell->GetCols(s))
            c = 0;
        if (r > docCell->GetRows(s))
            r = 0;
        calPicker->hide();
        const bool writable = docCell->WorkbookReadonly() == 0;
        const bool worksheet = kind == 1;
        const bool readOnly = IsCellReadOnly(docCell, s, c, r);
        const bool shown = !sheetHidden_;

        const QString name = GetCellNoteValue(docCell, s, c, r, QStringLiteral("name"));
        btnRemarks->setVisible(shown && writable && worksheet && name == QStringLiteral("评语"));
        if (btnRemarks->isVisible())
            PlaceCellButton(btnRemarks, c, r, 0);
        btnCellSample->setVisible(shown && writable && worksheet && SampleFlag(s, c, r));
        if (btnCellSample->isVisible())
            PlaceCellButton(btnCellSample, c, r, btnRemarks->isVisible() ? btnRemarks->width() + 1 : 0);

        // Check boxes keep their text here: the component turns a writable
        // box on a click and reports it as a change.
        const bool editable = worksheet && writable && !readOnly;
        actionCut->setEnabled(editable);
        actionPaste->setEnabled(editable);
        actionCellLock->setEnabled(editable);
        actionCellUnlock->setEnabled(editable);
        ActionCellGraphic->setEnabled(editable);
        ActionAlignStyle->setEnabled(editable);
        actCellDraw->setVisible(WorksheetDialogs::DrawingEditorPresent());
        actCellDraw->setEnabled(editable && projectFile && actCellDraw->isVisible());
        mnuSheet->setEnabled(editable);
        mnuFormattedPaste->setEnabled(editable);
        actionCopyText->setEnabled(true);
        IMainWindow *main = ProgramGlobals::formMain();
        if (main)
            main->SetCellEditToolBarsEnabled(editable && shown);

        if (docCell->GetCellType(c, r, s) == DropDownCellType)
            RebuildDropDownItems(s, c, r, writable && !readOnly);

        if (writable && (name.toLower() == QStringLiteral("日期1") || name.toLower() == QStringLiteral("日期2"))) {
            // At the pointer when it is over the sheet, else at the cell.
            QPoint at = mapFromGlobal(QCursor::pos());
            const QRect panel = pnlDoc->geometry();
            if (!panel.contains(at)) {
                int left, top, right, bottom;
                docCell->GetCellRect(c, r, left, top, right, bottom);
                at = docCell->mapTo(this, QPoint(left, bottom));
            }
            const int x = at.x() + calPicker->width() < panel.left() + panel.width() ? at.x()
                                                                                    : at.x() - calPicker->width();
            const int y = at.y() + calPicker->height() < panel.top() + panel.height() ? at.y()
                                                                                     : at.y() - calPicker->height();
            calPicker->move(x, y);
            calPicker->show();
            calPicker->raise();
        }

        const QString bound = GetCellTypeAttr(docCell, s, c, r);
        if (writable && !readOnly && !bound.isEmpty())
            for (QAction *item : mnuSetCellVariant->actions()) {
                if (item->isSeparator())
                    continue;
                const bool cancel = item->data().metaType().id() == QMetaType::Int && item->data().toInt() == 9;
                item->setChecked(!cancel && item->data().toString() == bound);
            }

        if (writable) {
            const bool locked = IsCellLocked(docCell, s, c, r);
            actionCellLock->setEnabled(!locked);
            actionCellUnlock->setEnabled(locked);
            BindLockItem(locked ? actionCellUnlock : actionCellLock);
        }

        if (main) {
            const int font = docCell->GetCellFont(c, r, s);
            const int size = int(docCell->GetCellFontSize(c, r, s));
            main->ShowCellFormat(font < 0 ? QStringLiteral("宋体") : docCell->GetFontName(font), size == 0 ? 10 : size,
                                 docCell->GetCellFontStyle(c, r, s), docCell->GetCellAlign(c, r, s),
                                 docCell->GetCellTextStyle(c, r, s) == 2);
        }
    });
}

void TformDocument::PlaceCellButton(QWidget *button, int col, int row, int shiftLeft) {
    int c1 = col, r1 = row, c2 = col, r2 = row;
    docCell->GetMergeRange(col, row, c1, r1, c2, r2);
    int left, top, right, bottom;
    docCell->GetCellRect(c2, r2, left, top, right, bottom);
    const QPoint corner = docCell->mapTo(this, QPoint(right, bottom + 1));
    button->move(corner.x() - button->width() - shiftLeft, corner.y() - button->height());
    button->raise();
}

void TformDocument::RebuildDropDownItems(int sheet, int col, int row, bool writable) {
    const QStringList items = DropDownItems(sheet, col, row);
    const QString list = GetCellNoteValue(docCell, sheet, col, row, QStringLiteral("DropDownList"));
    if (!writable || list.isEmpty())
        return;
    const DropDownListFile file;
    if (!file.HasList(list))
        return;
    // Own items that are not stored come first, then the stored entries.
    const QStringList stored = file.Items(list);
    QStringList result = stored;
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (!DropDownListFile::ContainsItem(stored, *it))
            result.prepend(*it);
    // Every change of the items is an undo step: only a real one is made.
    if (!result.isEmpty() && result != items)
        docCell->SetDroplistCell(col, row, sheet, result.join(u'\n'), 0xFFFF);
}

void TformDocument::docCellChangeCell(QObject *, int col, int row, const QString &text) {
    RunHandler([&] {
        SetDocModified(true);
        UpdateUndoRedo();
        const int s = docCell->GetCurSheet();
        if (kind != 1 || docCell->WorkbookReadonly() != 0 || docCell->GetCellType(col, row, s) != CheckBoxCellType ||
            IsCellReadOnly(docCell, s, col, row))
            return;
        const bool checked = text == QLatin1String("1");
        SetCellNoteValue(docCell, s, col, row, KeyChecked, checked ? QStringLiteral("true") : QStringLiteral("false"));
        CheckBoxTurned(s, col, row, checked);
    });
}

void TformDocument::CheckBoxTurned(int s, int col, int row, bool checked) {
    if (!checked)
        return;
    const QString selfSet = GetCellNoteValue(docCell, s, col, row, QStringLiteral("SelfSet"));
    if (!selfSet.isEmpty()) {
        const qsizetype colon = selfSet.indexOf(u':');
        const QString label = colon < 0 ? selfSet : selfSet.left(colon);
        const QString text = colon < 0 ? QString() : selfSet.mid(colon + 1);
        int c = -1, r = -1;
        if (docCell->LabelToCell(label, c, r)) {
            docCell->S(c, r, s, text);
            docCell->SetModified(1);
        }
    }
    const QString radio = GetCellNoteValue(docCell, s, col, row, QStringLiteral("radio"));
    if (radio.isEmpty())
        return;
    for (const QString &label : radio.split(u',')) {
        int c = -1, r = -1;
        if (!docCell->LabelToCell(label, c, r) || (c == col && r == row))
            continue;
        if (!IsTrue(GetCellNoteValue(docCell, s, c, r, KeyChecked)))
            continue;
        docCell->D(c, r, s, 0);
        SetCellNoteValue(docCell, s, c, r, KeyChecked, QStringLiteral("false"));
        docCell->ReDraw();
    }
}

void TformDocument::docCellDropCellSelected(QObject *, int col, int row) {
    RunHandler([&] {
        const int s = docCell->GetCurSheet();
        const QString text = docCell->GetCellString(col, row, s);
        CheckUnqualifiedWords(text);
        if (docCell->GetCellType(col, row, s) == DropDownCellType)
            OfferDropDownItem(s, col, row, text, false);
        const QString property = GetCellTypeAttr(docCell, s, col, row);
        if (!property.isEmpty())
            OfferPropertyUpdate(s, col, row, property, text);
        SetDocModified(true);
        EvaluateCellValue(col, row, s, text, false);
    });
}

QString TformDocument::DateCellText(const QDate &date) {
    const auto part = [](int value, const QString &unit) {
        return (value < 10 ? QStringLiteral(" ") : QString()) + QString::number(value) + unit;
    };
    return QString::number(date.year()) + QStringLiteral("年") + part(date.month(), QStringLiteral("月")) +
           part(date.day(), QStringLiteral("日"));
}

void TformDocument::calPickerClick(const QDate &date) {
    RunHandler([&] {
        const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
        const QString text = DateCellText(date);
        if (text == docCell->GetCellString(c, r, s))
            return;
        if (!IsCellReadOnly(docCell, s, c, r) && docCell->WorkbookReadonly() == 0) {
            docCell->SetCellString(c, r, s, text);
            calPicker->hide();
            const QString property = GetCellTypeAttr(docCell, s, c, r);
            if (!property.isEmpty())
                OfferPropertyUpdate(s, c, r, property, docCell->GetCellString(c, r, s));
            SetDocModified(true);
        }
        TIniFile(AppFolder::settingsFile())
            .WriteString(QStringLiteral("SysProperty"), QStringLiteral("LastSelectedDate"), date.toString(Qt::ISODate));
    });
}
