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

#include <QApplication>
#include <QCalendarWidget>
#include <QCursor>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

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
        buttonsCell_ = {s, c, r};
        remarksWanted_ = shown && writable && worksheet && name == QStringLiteral("评语");
        sampleWanted_ = shown && writable && worksheet && SampleFlag(s, c, r);
        PlaceCellButtons();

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
            calendarCell_ = {s, c, r};
            calendarNote_ = docCell->GetCellNote(c, r, s);
            PlaceDatePicker(c, r);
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

QRect TformDocument::BlockEdges(int col, int row) const {
    int c1 = col, r1 = row, c2 = col, r2 = row;
    docCell->GetMergeRange(col, row, c1, r1, c2, r2);
    int left, top, right, bottom, unused;
    docCell->GetCellRect(c1, r1, left, top, unused, unused);
    docCell->GetCellRect(c2, r2, unused, unused, right, bottom);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// A button stands in the bottom-right corner of the merged block of
// (col, row), shiftLeft further left; of the part of the block the sheet
// shows when the corner is out of view. It hides when that part cannot
// hold it: a button is never left over another row or the headings.
void TformDocument::PlaceCellButton(QWidget *button, int col, int row, int shiftLeft) {
    const QRect shown = BlockEdges(col, row).adjusted(0, 0, -1, 0) & docCell->viewGeometry().dataRect();
    const QRect at(QPoint(shown.right() + 1 - button->width() - shiftLeft, shown.bottom() + 1 - button->height()),
                   button->size());
    if (shown.isEmpty() || !shown.contains(at)) {
        button->hide();
        return;
    }
    button->move(docCell->mapTo(this, at.topLeft()));
    button->show();
    button->raise();
}

void TformDocument::PlaceCellButtons() {
    const bool here = !sheetHidden_ && buttonsCell_.sheet == docCell->GetCurSheet();
    const int c = buttonsCell_.col, r = buttonsCell_.row;
    if (here && remarksWanted_)
        PlaceCellButton(btnRemarks, c, r, 0);
    else
        btnRemarks->hide();
    if (here && sampleWanted_)
        PlaceCellButton(btnCellSample, c, r, remarksWanted_ ? btnRemarks->width() + 1 : 0);
    else
        btnCellSample->hide();
}

bool TformDocument::CalendarCellShown() const {
    const CellPlace &at = calendarCell_;
    if (sheetHidden_ || at.sheet < 0 || at.sheet != docCell->GetCurSheet() || at.col >= docCell->GetCols(at.sheet) ||
        at.row >= docCell->GetRows(at.sheet) || docCell->GetCellNote(at.col, at.row, at.sheet) != calendarNote_)
        return false;
    return docCell->viewGeometry().dataRect().intersects(BlockEdges(at.col, at.row).adjusted(0, 0, -1, -1));
}

void TformDocument::docCellViewMoved() {
    PlaceCellButtons();
    if (calPicker->isHidden())
        return;
    if (CalendarCellShown())
        PlaceDatePicker(calendarCell_.col, calendarCell_.row);
    else
        calPicker->hide();
}

// Beside the date cell and clear of the pointer: the clicks that opened the
// calendar (a double click to edit the cell among them) land on the cell,
// never on the calendar's month buttons. Below the cell when there is room,
// else above, right or left of it; inside the sheet's panel when it fits.
void TformDocument::PlaceDatePicker(int col, int row) {
    const QRect block = BlockEdges(col, row).adjusted(0, 0, -1, -1);
    const QRect cellRect(docCell->mapTo(this, block.topLeft()), docCell->mapTo(this, block.bottomRight()));
    const QSize size = calPicker->size();
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    // A hand's jitter between the clicks of a double click stays off the calendar.
    const int jitter = std::max(4, QApplication::startDragDistance());
    const auto clear = [&](const QRect &at) {
        return !at.adjusted(-jitter, -jitter, jitter, jitter).contains(pointer) && !at.intersects(cellRect);
    };
    const auto within = [&](QRect at, const QRect &area) {
        at.moveLeft(std::max(area.left(), std::min(at.left(), area.right() + 1 - at.width())));
        at.moveTop(std::max(area.top(), std::min(at.top(), area.bottom() + 1 - at.height())));
        return at;
    };
    const QRect candidates[] = {
        QRect(QPoint(cellRect.left(), cellRect.bottom() + 1), size),
        QRect(QPoint(cellRect.left(), cellRect.top() - size.height()), size),
        QRect(QPoint(cellRect.right() + 1, cellRect.top()), size),
        QRect(QPoint(cellRect.left() - size.width(), cellRect.top()), size),
    };
    // The panel first; a panel too small for it gives the whole window.
    for (const QRect &area : {pnlDoc->geometry(), rect()})
        for (const QRect &candidate : candidates) {
            const QRect at = within(candidate, area);
            if (clear(at)) {
                calPicker->move(at.topLeft());
                return;
            }
        }
    calPicker->move(within(candidates[0], rect()).topLeft());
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
        // The edit a double click opened ends first: the picked date shows
        // in the cell at once and no later commit writes over it.
        docCell->SaveEdit();
        // The day goes into the cell the calendar was opened for, and only
        // while the sheet still shows that cell.
        if (!CalendarCellShown()) {
            calPicker->hide();
            return;
        }
        const int s = calendarCell_.sheet, c = calendarCell_.col, r = calendarCell_.row;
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
