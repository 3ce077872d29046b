// TformDocument: what happens when a person types into a cell or clears
// cells: limit formulas, stored drop-down lists, bound properties, the
// remark library, signed numbers and the judging.

#include "TformDocument.h"

#include "AppFolder.h"
#include "DropDownListFile.h"
#include "EDatabaseError.h"
#include "EIniFileException.h"
#include "IMainWindow.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ReadEntryNumber.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TParams.h"
#include "TQuery.h"
#include "TTable.h"
#include "TformAddRemarkConfirm.h"
#include "Unitpfunction.h"
#include "Utility.h"

#include <QLabel>

namespace {

// Note key that binds a cell to a project property, read through GetCellTypeAttr and written by
// mnuCellVariantClick.
const QString KeyType = QStringLiteral("Type");
const QString KeyName = QStringLiteral("name");
const QString KeyDropDownList = QStringLiteral("DropDownList");
// Compared with GetCellType in docCellEditFinish to decide whether the typed text is offered to
// the stored list.
constexpr int DropDownCellType = 3;

} // namespace

bool TformDocument::FullEditing() {
    IMainWindow *main = ProgramGlobals::formMain();
    // With no main window, editing is limited.
    return main && main->IsFullEdit();
}

void TformDocument::docCellAllowEditCell(QObject *, int col, int row, int &approve) {
    const int s = docCell->GetCurSheet();
    int answer = 1;
    // Read-only cells can be edited only in full editing, and cells typed "date" can never be
    // edited here.
    if (!FullEditing() && IsCellReadOnly(docCell, s, col, row))
        answer = 0;
    else if (GetCellTypeAttr(docCell, s, col, row) == QLatin1String("date"))
        answer = 0;
    *editAllowed = answer;
    approve = answer;
}

void TformDocument::docCellEditFinish(QObject *, QString &text, int &approve) {
    bool finished = false;
    // Kept so that a failure inside RunHandler can restore what was typed.
    const QString typed = text;
    RunHandler([&] {
        const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
        // A read-only cell gets its stored text back. approve is left as it came, and the typed
        // text is dropped.
        if (IsCellReadOnly(docCell, s, c, r)) {
            text = docCell->GetCellString(c, r, s);
            finished = true;
            return;
        }
        // Both limit notes are run before the empty check, so clearing a cell still updates the
        // limits of the cells they name.
        const bool maxRan = RunLimitFormulas(QStringLiteral("SetMax"), QStringLiteral("max"), text);
        const bool minRan = RunLimitFormulas(QStringLiteral("SetMin"), QStringLiteral("min"), text);
        if (maxRan || minRan)
            docCell->ReDraw();
        if (text.isEmpty()) {
            // An emptied cell has no verdict any more.
            EvaluateCellValue(c, r, s, QString(), false);
            finished = true;
            return;
        }
        // Only drop-down cells offer to store the typed word in their list.
        if (docCell->GetCellType(c, r, s) == DropDownCellType) {
            CheckUnqualifiedWords(text);
            OfferDropDownItem(s, c, r, text, true);
        }
        const QString property = GetCellTypeAttr(docCell, s, c, r);
        if (!property.isEmpty())
            OfferPropertyUpdate(s, c, r, property, text);
        // Cells whose "name" note is "评语" (remark) offer the text to the remark library.
        if (GetCellNoteValue(docCell, s, c, r, KeyName) == QStringLiteral("评语"))
            OfferRemark(text);
        // A judged number carries its sign; any other cell shows what was typed.
        if (QString max, min; JudgingLimits(c, r, s, max, min))
            text = SignedText(text);
        EvaluateCellValue(c, r, s, text, false);
        // The approval comes from docCellAllowEditCell, or from the 1 that actionPasteExecute
        // sets.
        approve = *editAllowed;
        finished = true;
    });
    // A failure reported on the way leaves the cell as it was.
    if (!finished) {
        text = typed;
        approve = 0;
    }
}

bool TformDocument::RunLimitFormulas(const QString &key, const QString &limit, const QString &typed) {
    const int s = docCell->GetCurSheet(), col = docCell->GetCurrentCol(), row = docCell->GetCurrentRow();
    const QString formulas = GetCellNoteValue(docCell, s, col, row, key);
    if (formulas.isEmpty())
        return false;
    // The note holds entries joined by '@', each "area;expression"; an entry without ';' has an
    // empty expression.
    for (const QString &entry : formulas.split(u'@')) {
        const qsizetype semi = entry.indexOf(u';');
        const QString area = semi < 0 ? entry : entry.left(semi);
        QString expression = semi < 0 ? QString() : entry.mid(semi + 1);
        // Each "{label}" takes that cell's text (the typed one for this
        // cell); scanning goes on after the text put in, so a cell that
        // names itself cannot loop. A "{" without "}" after it ends it.
        qsizetype from = 0;
        for (qsizetype open = expression.indexOf(u'{', from); open >= 0; open = expression.indexOf(u'{', from)) {
            const qsizetype close = expression.indexOf(u'}', open + 1);
            if (close < 0)
                break;
            const QString label = expression.mid(open + 1, close - open - 1);
            int c = -1, r = -1;
            QString value;
            // An unknown label puts empty text in place of "{label}": "{B2}*2" with B2 holding 5
            // gives "5*2", and with a bad label gives "*2".
            if (docCell->LabelToCell(label, c, r))
                value = c == col && r == row ? typed : docCell->GetCellString(c, r, s);
            expression = expression.left(open) + value + expression.mid(close + 1);
            from = open + value.size();
        }
        int c1 = 0, r1 = 0, c2 = -1, r2 = -1;
        // An entry whose area cannot be read is skipped; the method still returns true because the
        // note existed.
        if (!docCell->LabelToArea(area, c1, r1, c2, r2))
            continue;
        CalculateStr(expression, 4);
        // Every cell of the area gets the result in brackets under the "max" or "min" key.
        const QString framed = u'[' + expression + u']';
        for (int c = c1; c <= c2; ++c)
            for (int r = r1; r <= r2; ++r)
                SetCellNoteValue(docCell, s, c, r, limit, framed);
    }
    return true;
}

void TformDocument::OfferDropDownItem(int sheet, int col, int row, const QString &text, bool quoted) {
    const QString list = GetCellNoteValue(docCell, sheet, col, row, KeyDropDownList);
    if (list.isEmpty())
        return;
    DropDownListFile file;
    // When quoted, the words come from the list file named in the note; otherwise they come from
    // the cell's own drop-down.
    const QStringList known = quoted ? file.Items(list)
                                     : DropDownItems(sheet, col, row);
    // A word already known is saved silently, without a question.
    if (DropDownListFile::ContainsItem(known, text))
        return;
    const QString shown = quoted ? u'"' + text + u'"' : text;
    if (ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否将") + shown +
                                                 QStringLiteral("保存到列表中，以便下次选择录入该信息？"),
                       mkQuestion, mbYes | mbNo) != mrYes)
        return;
    if (quoted && !known.isEmpty())
        docCell->SetDroplistCell(col, row, sheet, known.join(u'\n'), 0xFFFF);
    try {
        file.AddItem(list, text);
    } catch (const EIniFileException &e) {
        // The entry stays in the cell; only the list goes without it.
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("“%1”无法加入列表“%2”。").arg(text, list), mkError, mbOK,
                       e.message());
        return;
    }
    // When not quoted, the cell's drop-down is reloaded from the file after the word is added.
    if (!quoted) {
        const QStringList stored = file.Items(list);
        if (!stored.isEmpty())
            docCell->SetDroplistCell(col, row, sheet, stored.join(u'\n'), 0xFFFF);
    }
}

QStringList TformDocument::DropDownItems(int sheet, int col, int row) const {
    QString items = docCell->GetDroplistCellItemString(col, row, sheet);
    items.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Splitting an empty string would give one empty item, so an empty list is returned instead.
    return items.isEmpty() ? QStringList() : items.split(u'\n');
}

void TformDocument::OfferRemark(const QString &text) {
    const int col = docCell->GetCurrentCol(), row = docCell->GetCurrentRow();
    // The remark is searched and stored trimmed, while the prompt shows the text as typed.
    const QString remark = text.trimmed();
    try {
        if (!LocateRecord())
            return;
        const double templatePt = projectFile->table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
        TQuery known;
        known.SetDatabaseName(AppFolder() + LibFolderName);
        // A remark is known if it is stored for every template (type 1), or for this template's
        // cell at the same column and row (type 2).
        known.SQL().Add(QStringLiteral("select * from remark.db where remarks=:remarks and (type=1 or (type=2 and "
                                       "templatept=:templatept and col=:col and row=:row))"));
        known.ParamByName(QStringLiteral("remarks"))->SetAsString(remark);
        known.ParamByName(QStringLiteral("templatept"))->SetAsFloat(templatePt);
        known.ParamByName(QStringLiteral("col"))->SetAsInteger(col);
        known.ParamByName(QStringLiteral("row"))->SetAsInteger(row);
        known.Open();
        const bool found = !known.Eof();
        known.Close();
        if (found)
            return;
        TformAddRemarkConfirm confirm(this);
        confirm.lblPrompt->setText(QStringLiteral("是否将当前评语\"") + text + QStringLiteral("\"加入到评语库中？"));
        if (Modal::exec(&confirm) != 1)
            return;
        const int option = confirm.ChosenOption();
        // Option 0 stores the remark for every template and option 1 for this template's cell; any
        // other option stores nothing.
        if (option != 0 && option != 1)
            return;
        TQuery insert;
        insert.SetDatabaseName(AppFolder() + LibFolderName);
        if (option == 0) {
            insert.SQL().Add(QStringLiteral("insert into remark.db (type,qualified,remarks) values (1,:qualified,:remarks)"));
        } else {
            insert.SQL().Add(QStringLiteral("insert into remark.db (type,qualified,remarks,templatePt,col,row) values "
                                            "(2,:qualified,:remarks,:templatept,:col,:row)"));
            insert.ParamByName(QStringLiteral("templatept"))->SetAsFloat(templatePt);
            insert.ParamByName(QStringLiteral("col"))->SetAsInteger(col);
            insert.ParamByName(QStringLiteral("row"))->SetAsInteger(row);
        }
        insert.ParamByName(QStringLiteral("qualified"))->SetAsString(confirm.ChosenVerdict());
        insert.ParamByName(QStringLiteral("remarks"))->SetAsString(remark);
        insert.ExecSQL();
    } catch (const EDatabaseError &e) {
        // The remark stays in the cell; only the library goes without it.
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("评语无法加入评语库。"), mkError, mbOK, e.Message());
    }
}

QString TformDocument::SignedText(const QString &text) const {
    double value = 0;
    // Text that is not a number is left as typed.
    if (!CalcReadNumber(text.toStdString(), value))
        return text;
    QString result = text;
    // With autoFillSigned, "3.5" becomes "+3.5"; text that already contains '+' is left alone.
    if (autoFillSigned && value > 0 && !result.contains(u'+'))
        result.prepend(u'+');
    // With autoFillSignNewLine, the sign goes on a line of its own: "+3.5" becomes "+\r\n3.5" and
    // "-2" becomes "-\r\n2".
    if (autoFillSignNewLine && (result.startsWith(u'+') || result.startsWith(u'-')))
        result.insert(1, QStringLiteral("\r\n"));
    return result;
}

void TformDocument::StoreEntry(int col, int row, int sheet, const QString &text) {
    double value = 0;
    // A number is stored with its shown text kept, so signs and line breaks survive; anything else
    // is stored as a string.
    if (!text.isEmpty() && ReadEntryNumber(text, value))
        docCell->SetCellNumberText(col, row, sheet, value, text);
    else
        docCell->S(col, row, sheet, text);
}

void TformDocument::docCellAllowDelCell(QObject *, int, int, int &approve) {
    // Deletion is refused unless the handler below finishes and allows it.
    approve = 0;
    RunHandler([&] {
        const int s = docCell->GetCurSheet();
        const bool full = FullEditing();
        int c = 0, r = 0;
        // A return of 0 means another selected cell was found.
        for (int more = docCell->GetFirstSelectedCell(c, r); more == 0; more = docCell->GetNextSelectedCell(c, r)) {
            // Limited editing keeps the template's read-only cells.
            if (!full && IsCellReadOnly(docCell, s, c, r))
                continue;
            EvaluateCellValue(c, r, s, QString(), false);
            docCell->S(c, r, s, QString());
        }
        if (full) {
            // In full editing the component is allowed to clear the cells itself as well.
            approve = 1;
        } else {
            // The component clears nothing further and reports no change.
            SetDocModified(true);
            UpdateUndoRedo();
        }
    });
}
