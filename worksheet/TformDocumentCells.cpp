// TformDocument: commands on cells and sheets that other windows also call:
// zoom, headings, background colour, picture, the property submenu, the
// sheet appended from the template, the clipboard and the row, column and
// merge commands.

#include "TformDocument.h"

#include "AppFolder.h"
#include "CellPicture.h"
#include "DocumentPassword.h"
#include "EDatabaseError.h"
#include "IMainWindow.h"
#include "MessageBoxFlags.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ReplaceFile.h"
#include "SketchFiles.h"
#include "SketchNames.h"
#include "SketchPicture.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TFormCellBgGraphic.h"
#include "TTable.h"
#include "Utility.h"
#include "WorksheetDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMenu>
#include <QRadioButton>

namespace {

// Colours in the form the workbook keeps them: 0x00BBGGRR.
QColor ColorOf(int rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }
// Packs a colour back into the workbook's 0x00BBGGRR form, the inverse of ColorOf: red 0x12, green
// 0x34 and blue 0x56 give 0x563412.
int RgbOf(const QColor &color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

} // namespace

// Calls f once per cell of the selected rectangle, columns in the outer loop and rows in the inner
// one.
void TformDocument::ForSelection(const std::function<void(int, int)> &f) {
    // The defaults describe an empty range (0 to -1), so if GetSelectRange leaves them unchanged,
    // neither loop runs.
    int c1 = 0, r1 = 0, c2 = -1, r2 = -1;
    docCell->GetSelectRange(c1, r1, c2, r2);
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r)
            f(c, r);
}

// --- Zoom and headings -----------------------------------------------------------

void TformDocument::SetScreenZoom(double zoom) {
    // The zoom is kept in screenZoom but applied only to the sheet now shown; other sheets keep
    // their own scale.
    screenZoom = zoom;
    docCell->SetScreenScale(docCell->GetCurSheet(), zoom);
}

void TformDocument::SetPrintZoom(double zoom) {
    printZoom = zoom;
    docCell->PrintSetScale(zoom);
}

// The second argument is the sheet index, as in mnuAppendSheetClick, so these calls change the
// headings of the first sheet.
void TformDocument::ShowSheetHeadings() {
    docCell->ShowTopLabel(1, 0);
    docCell->ShowSideLabel(1, 0);
}

void TformDocument::HideSheetHeadings() {
    docCell->ShowTopLabel(0, 0);
    docCell->ShowSideLabel(0, 0);
}

// --- Background colour and picture -------------------------------------------------

void TformDocument::ActionCellBgColorExecute(QObject *) {
    const int s = docCell->GetCurSheet();
    const int back = docCell->GetCellBackColor(docCell->GetCurrentCol(), docCell->GetCurrentRow(), s);
    // A negative index means the cell has no colour of its own, so the dialog starts from white.
    const QColor initial = back < 0 ? QColor(Qt::white) : ColorOf(docCell->GetColor(back));
    const QColor chosen = Modal::getColor(initial, this, QStringLiteral("单元格背景颜色"));
    // An invalid colour is what the colour dialog returns when it is cancelled; nothing changes
    // then.
    if (!chosen.isValid())
        return;
    // The index is looked up once and shared by every cell in the selection.
    const int index = docCell->FindColorIndex(RgbOf(chosen), 1);
    const bool full = FullEditing();
    ForSelection([&](int c, int r) {
        // Outside full editing, the template's read-only cells keep their colour while the rest of
        // the selection changes.
        if (!full && IsCellReadOnly(docCell, s, c, r))
            return;
        docCell->SetCellBackColor(c, r, s, index);
        docCell->ReDraw();
    });
    // The document is marked changed even when every selected cell was skipped as read-only.
    SetDocModified(true);
}

void TformDocument::ActionCellGraphicExecute(QObject *) {
    TFormCellBgGraphic dialog(this);
    if (Modal::exec(&dialog) != 1)
        return;
    const QString file = dialog.ChosenFile();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // The style is a sum of flags: auto size adds 1, constrain proportions adds 2 and tile adds 4,
    // so auto size with tiling gives 5.
    int style = dialog.cbAutoSize->isChecked() ? 1 : 0;
    if (dialog.cbConstrainPorp->isChecked())
        style += 2;
    if (dialog.rbTile->isChecked())
        style += 4;
    // Positions are counted from 1, so the first entry of each combo box (index 0) becomes 1.
    const int h = dialog.horizontalPosition->currentIndex() + 1;
    const int v = dialog.verticalPosition->currentIndex() + 1;
    // A negative index means the picture could not be loaded.
    const int index = docCell->AddImage(file);
    if (index < 0) {
        // The cell keeps the picture it has.
        Modal::messageBox(this, QStringLiteral("不能读取图片文件“%1”，单元格没有改变。").arg(file),
                          QString(), MB_OK | MB_ICONERROR);
        return;
    }
    // Only the current cell gets the picture, not the rest of the selection.
    docCell->SetCellImage(docCell->GetCurrentCol(), docCell->GetCurrentRow(), docCell->GetCurSheet(), index, style,
                          h, v);
    SetDocModified(true);
}

// --- Sketches ------------------------------------------------------------------------

namespace {

// The sketch cell part a note records; empty when it holds none.
QString RecordedSketch(const QString &note) {
    // Lines may end in CRLF or LF. The first line whose name matches decides the result, and later
    // lines are not looked at.
    for (const QString &line : note.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        const int eq = line.indexOf(u'=');
        // eq > 0 skips lines with no '=' and lines that start with one. The name is compared
        // trimmed and without regard to case.
        if (eq > 0 && line.left(eq).trimmed().compare(SketchNames::NoteName, Qt::CaseInsensitive) == 0) {
            const QString part = line.mid(eq + 1).trimmed();
            // A value that is not a valid cell part counts as no sketch rather than letting a
            // later line be tried.
            return SketchNames::IsCellPart(part) ? part : QString();
        }
    }
    return QString();
}

// Calls f(col, row, sheet, cell) for every cell of the workbook holding
// something beyond its text.
template <class F>
void ForRichCells(const Workbook &book, F f) {
    // Cells are stored row by row in one flat vector, so index i is column i % cols, row i / cols;
    // with 10 columns, index 23 is column 3, row 2.
    for (int s = 0; s < book.sheetCount(); ++s) {
        const Sheet *sheet = book.sheet(s);
        const int cols = sheet->cols();
        const auto &cells = sheet->cells();
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].extra)
                f(int(i % cols), int(i / cols), s, cells[i]);
    }
}

// The sketch parts the notes of every cell but (col, row, sheet) record.
QStringList PartsOfOtherCells(const TCell &cell, int col, int row, int sheet) {
    // Duplicates are kept: two cells that share a copied note each add the part.
    QStringList parts;
    ForRichCells(cell.workbook(), [&](int c, int r, int s, const Cell &rich) {
        if (c == col && r == row && s == sheet)
            return;
        const QString part = RecordedSketch(rich.note());
        if (!part.isEmpty())
            parts << part;
    });
    return parts;
}

// The cell's default part, numbered past the parts claimed.
QString FreePart(const QStringList &claimed, int sheet, const QString &label) {
    // Numbering starts at 1 and takes the first free number; with parts 1 and 2 already claimed,
    // the result uses 3.
    int n = 1;
    while (claimed.contains(SketchNames::CellPart(sheet, label, n)))
        ++n;
    return SketchNames::CellPart(sheet, label, n);
}

// The size of a cell (its merged area) at scale 1.
QSizeF CellSize(const TCell &cell, int col, int row, int sheet) {
    const Sheet *sh = cell.workbook().sheet(sheet);
    // A missing sheet gives an empty size.
    if (!sh)
        return QSizeF();
    // The merged area is measured, so a merged block yields the sum of all its column widths and
    // row heights.
    const CellRange m = sh->mergeRange(col, row);
    double width = 0, height = 0;
    for (int c = m.c1; c <= m.c2; ++c)
        width += sh->colWidth(c);
    for (int r = m.r1; r <= m.r2; ++r)
        height += sh->rowHeight(r);
    return QSizeF(width, height);
}

} // namespace

QString TformDocument::SketchCellPart(int col, int row, int sheet) const {
    // A part already recorded in the cell's note always wins, even if another cell records it too.
    const QString recorded = RecordedSketch(docCell->GetCellNote(col, row, sheet));
    if (!recorded.isEmpty())
        return recorded;
    // A cell without a drawing gets a name no file has: a drawing left
    // behind (of a deleted sheet, say) is never opened as its own.
    QStringList taken = PartsOfOtherCells(*docCell, col, row, sheet);
    // Without a project, only the notes of the other cells are avoided, not drawing files already
    // in the work folder.
    if (projectFile)
        taken += SketchFiles::CellPartsOf(projectFile->GetWorkFolder(), pt);
    return FreePart(taken, sheet, docCell->CellToLabel(col, row));
}

QString TformDocument::CellDrawingFile(int col, int row, int sheet) const {
    // An empty name means there is no project and so no work folder to hold the drawing.
    if (!projectFile)
        return QString();
    return projectFile->GetWorkFolder() + u'/' + SketchNames::FileName(pt, SketchCellPart(col, row, sheet));
}

// A negative sheet collects the sketch parts of every sheet; otherwise only that sheet's parts are
// collected.
QStringList TformDocument::RecordedSketches(int sheet) const {
    QStringList parts;
    ForRichCells(docCell->workbook(), [&](int, int, int s, const Cell &rich) {
        if (sheet >= 0 && s != sheet)
            return;
        if (const QString part = RecordedSketch(rich.note()); !part.isEmpty())
            parts << part;
    });
    return parts;
}

bool TformDocument::OwnsSketch(int col, int row, int sheet) const {
    // Only a note gives a cell a drawing. A cell copied with its note (a
    // cloned sheet, a formatted paste) shares the drawing until one of them
    // is sketched again.
    const QString recorded = RecordedSketch(docCell->GetCellNote(col, row, sheet));
    // The cell owns its sketch only if its note names a part and no other cell's note names the
    // same part.
    return !recorded.isEmpty() && !PartsOfOtherCells(*docCell, col, row, sheet).contains(recorded);
}

bool TformDocument::PlaceSketchPicture(int col, int row, int sheet, const QString &picture) {
    const CellPicture read = CellPicture::fromFile(picture);
    if (read.isNull())
        return false;
    // An index of -1 or one of the circle and triangle marks is shared by nature, so it must not
    // be overwritten.
    int index = docCell->GetCellImageIndex(col, row, sheet);
    bool shared = index < 0 || index == circleImageIndex || index == triangleImageIndex;
    // An image index that another cell also uses is shared too; updating it in place would change
    // that cell's picture as well.
    if (!shared)
        ForRichCells(docCell->workbook(), [&](int c, int r, int s, const Cell &cell) {
            if (cell.image() == index && !(c == col && r == row && s == sheet))
                shared = true;
        });
    // A shared image gets a new image slot; an image owned by this cell alone is replaced in
    // place, and an update that returns 0 counts as failure.
    if (shared)
        index = docCell->AddImage(picture);
    else if (docCell->UpdateImage(index, picture) == 0)
        index = -1;
    if (index < 0)
        return false;
    // The style is fitted from the picture's natural size against the cell's unscaled size; both
    // positions are set to 2.
    docCell->SetCellImage(col, row, sheet, index,
                          SketchPicture::CellStyle(read.naturalSize(), CellSize(*docCell, col, row, sheet)), 2, 2);
    return true;
}

void TformDocument::actCellDrawExecute(QObject *) {
    if (!projectFile || !WorksheetDialogs::DrawingEditorPresent())
        return;
    const int col = docCell->GetCurrentCol(), row = docCell->GetCurrentRow(), sheet = docCell->GetCurSheet();
    // Column or row below 1 means no cell is current.
    if (col < 1 || row < 1) {
        ShowMessageBox(QStringLiteral("提示"), QStringLiteral("请先选择要作图的单元格。"), mkInformation, mbOK);
        return;
    }
    const QString folder = projectFile->GetWorkFolder();
    QString part = SketchCellPart(col, row, sheet);
    // The part is shared with a copied cell, so this cell is moved to its own numbered part before
    // it is drawn.
    if (const QStringList others = PartsOfOtherCells(*docCell, col, row, sheet); others.contains(part)) {
        // Shared with a copied cell: this cell goes on with a drawing of its own.
        const QString own = FreePart(others + SketchFiles::CellPartsOf(folder, pt), sheet,
                                     docCell->CellToLabel(col, row));
        const QString from = folder + u'/' + SketchNames::FileName(pt, part);
        const QString to = folder + u'/' + SketchNames::FileName(pt, own);
        // If KeepSketch refuses the new part, nothing is copied and the note stays as it is.
        if (!KeepSketch(own))
            return;
        QString why;
        // The shared drawing is copied so that editing starts from it; if there is no file yet,
        // the editor starts blank.
        if (QFileInfo::exists(from) && !ReplaceFile::Copy(from, to, &why)) {
            ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能复制草图文件。"), mkError, mbOK, why);
            return;
        }
        part = own;
    }
    if (!KeepSketch(part))
        return;
    const QString drawingFile = folder + u'/' + SketchNames::FileName(pt, part);
    const QString picture = MakeTempFileName(QStringLiteral("emf"));
    // The destructor deletes the temporary picture on every way out of this method, including the
    // early returns.
    struct RemovePicture {
        QString file;
        ~RemovePicture() { QFile::remove(file); }
    } removePicture{picture};
    // The paper the clerk chose for the sketch travels in the cell's note.
    quint32 paper = SketchNames::PaperColor(GetCellNoteValue(docCell, sheet, col, row, SketchNames::PaperNoteName));
    // Any result other than 1 leaves the cell, its note and the drawing's place untouched.
    if (WorksheetDialogs::ExecDraw(this, drawingFile, picture, paper) != 1)
        return;
    SketchPicture::Trim(drawingFile, picture);
    // The note is written only after the picture is placed, so a failed read leaves the cell
    // pointing at its old sketch.
    if (!PlaceSketchPicture(col, row, sheet, picture)) {
        Modal::messageBox(this, QStringLiteral("不能读取绘制的图形，单元格没有改变。"), QString(),
                          MB_OK | MB_ICONERROR);
        return;
    }
    SetCellNoteValue(docCell, sheet, col, row, SketchNames::NoteName, part);
    // White paper is the default, so it needs no note entry and any old one is deleted.
    if (paper == SketchNames::WhitePaper)
        DeleteCellNoteValue(docCell, sheet, col, row, SketchNames::PaperNoteName);
    else
        SetCellNoteValue(docCell, sheet, col, row, SketchNames::PaperNoteName, SketchNames::PaperText(paper));
    docCell->ReDraw();
    SetDocModified(true);
}

void TformDocument::ClearCellGraphics() {
    const int s = docCell->GetCurSheet();
    const bool full = FullEditing();
    ForSelection([&](int c, int r) {
        if (!full && IsCellReadOnly(docCell, s, c, r))
            return;
        // A drawing file is removed only when this cell alone owns it. If the removal fails, the
        // cell is left whole, and a shared drawing survives for the other cells.
        if (projectFile && WorksheetDialogs::DrawingEditorPresent() && OwnsSketch(c, r, s) &&
            !RemoveSketch(SketchCellPart(c, r, s)))
            return;
        if (!RecordedSketch(docCell->GetCellNote(c, r, s)).isEmpty())
            DeleteCellNoteValue(docCell, s, c, r, SketchNames::NoteName);
        if (!GetCellNoteValue(docCell, s, c, r, SketchNames::PaperNoteName).isEmpty())
            DeleteCellNoteValue(docCell, s, c, r, SketchNames::PaperNoteName);
        // An image index of -1 takes the picture off the cell.
        docCell->SetCellImage(c, r, s, -1, 0, 0, 0);
    });
    docCell->ReDraw();
    SetDocModified(true);
}

// --- Project property submenu --------------------------------------------------------

void TformDocument::BuildCellVariantMenu() {
    // With no project or no properties, the menu is not cleared and keeps whatever items it had.
    if (!projectFile || projectFile->properties.isEmpty())
        return;
    mnuSetCellVariant->clear();
    const int s = docCell->GetCurSheet();
    // The current cell's bound property decides which item gets the check mark.
    const QString bound = GetCellTypeAttr(docCell, s, docCell->GetCurrentCol(), docCell->GetCurrentRow());
    for (const QString &line : std::as_const(projectFile->properties)) {
        const QString name = NameValueLines::NameOf(line);
        // Captions as they are: a "&" in a name is no access key.
        QAction *item = mnuSetCellVariant->addAction(QString(name).replace(u'&', QStringLiteral("&&")));
        // The item's data holds the bare name, without the doubled "&" of the caption, so a click
        // compares and stores the real name.
        item->setData(name);
        item->setCheckable(true);
        item->setChecked(name == bound);
        // Each click goes through RunHandler, like the other commands, rather than calling
        // mnuCellVariantClick directly.
        connect(item, &QAction::triggered, this,
                [this, item] { RunHandler([this, item] { mnuCellVariantClick(item); }); });
    }
    mnuSetCellVariant->addSeparator();
    QAction *cancel = mnuSetCellVariant->addAction(QStringLiteral("取消单元格变量定义"));
    // The cancel item stores the integer 9 while property items store strings, so a property named
    // "9" cannot be mistaken for it.
    cancel->setData(9);
    connect(cancel, &QAction::triggered, this,
            [this, cancel] { RunHandler([this, cancel] { mnuCellVariantClick(cancel); }); });
}

void TformDocument::mnuCellVariantClick(QAction *item) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    // Unlike the edit handlers, a read-only cell is refused here with an explanation.
    if (IsCellReadOnly(docCell, s, c, r) && !FullEditing()) {
        ShowMessageBox(QStringLiteral("错误"),
                       QStringLiteral("本单元格是只读单元格，不能设定为变量。如果确实需要设定为变量，请在\"完全编辑\"模式下进行本操作。"),
                       mkError, mbOK, QStringLiteral("通过菜单\"设置\"->\"编辑模式\"菜单可以进入\"完全编辑\"模式。"));
        return;
    }
    // Both the type and the value are checked, so that only the cancel item unbinds the cell.
    if (item->data().metaType().id() == QMetaType::Int && item->data().toInt() == 9) {
        DeleteCellNoteValue(docCell, s, c, r, QStringLiteral("Type"));
    } else {
        const QString name = item->data().toString();
        SetCellNoteValue(docCell, s, c, r, QStringLiteral("Type"), name);
        // Binding also fills the cell with the property's current value, or empties it when there
        // is no project.
        docCell->SetCellString(c, r, s, projectFile ? projectFile->GetProperty(name) : QString());
    }
    SetDocModified(true);
}

// --- Appending the template's sheet ----------------------------------------------------

void TformDocument::mnuAppendSheetClick(QObject *) {
    double originPt = 0;
    bool found = false;
    try {
        // OriginPt of the located record names the template; any database error counts as the
        // record not being found.
        found = LocateRecord();
        if (found)
            originPt = projectFile->table->FieldByName(QStringLiteral("OriginPt"))->AsFloat();
    } catch (const EDatabaseError &) {
        found = false;
    }
    QString templateFile;
    if (found) {
        TTable library;
        library.SetDatabaseName(AppFolder() + LibFolderName);
        library.SetTableName(SysTemplateTable);
        library.SetIndexFieldNames(QStringLiteral("Pt"));
        try {
            library.Open();
            // The library table is searched by its Pt index for the template's point, and FileName
            // gives the template's base name.
            found = library.FindKey({originPt});
            if (found)
                templateFile = library.FieldByName(QStringLiteral("FileName"))->AsString();
            library.Close();
        } catch (const EDatabaseError &) {
            found = false;
        }
    }
    if (!found) {
        Modal::messageBox(this, QStringLiteral("无法定位到节点。"), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    // The template lives in the library folder as FileName plus ".cll".
    const QString path = AppFolder() + LibFolderName + u'/' + templateFile + QStringLiteral(".cll");
    // The sheet is opened with the document's own password; a result of zero or less means nothing
    // was appended.
    if (docCell->AppendSheetFromFileEx(path, GetDocumentPassword(), 0, 1) <= 0) {
        // A template that cannot be read adds no sheet.
        Modal::messageBox(this, QStringLiteral("无法读取模板文件“%1”。").arg(path), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    const int last = docCell->GetTotalSheets() - 1;
    // The appended sheet is always the last one. It takes the first sheet's screen scale, and it
    // shows headings only in full editing.
    docCell->SetScreenScale(last, docCell->GetScreenScale(0));
    const int headings = FullEditing() ? 1 : 0;
    docCell->ShowTopLabel(headings, last);
    docCell->ShowSideLabel(headings, last);
    SetDocModified(true);
    // The label is derived from the new sheet's index.
    docCell->SetSheetLabel(last, Sheet::PageLabel(last));
    // The new sheet's bound cells are filled, and windows that list the sheets are told of the
    // change.
    RefreshPropertyCells();
    SheetListChanged();
}

// --- Clipboard --------------------------------------------------------------------------

void TformDocument::actionCutExecute(QObject *) {
    // Cut acts on the current cell only, not on the whole selection.
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    QApplication::clipboard()->setText(docCell->GetCellString(c, r, s));
    docCell->SetCellString(c, r, s, QString());
    // An emptied cell has no verdict any more.
    EvaluateCellValue(c, r, s, QString(), false);
    SetDocModified(true);
}

void TformDocument::actionCopyTextExecute(QObject *) {
    // The clipboard is cleared first so that nothing else it held stays beside the copied text.
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(
        docCell->GetCellString(docCell->GetCurrentCol(), docCell->GetCurrentRow(), docCell->GetCurSheet()));
}

void TformDocument::actionPasteExecute(QObject *) {
    const int s = docCell->GetCurSheet(), c = docCell->GetCurrentCol(), r = docCell->GetCurrentRow();
    const QString text = QApplication::clipboard()->text();
    // The content as it was, for a paste the pipeline refuses.
    const Cell *current = docCell->workbook().cell(s, c, r);
    // A copy rather than a pointer, since SetCellString below changes the cell the pointer points
    // at.
    const Cell before = current ? *current : Cell();
    docCell->SetCellString(c, r, s, text);
    SetDocModified(true);
    // Judged as typed. No edit request comes first, so a refusal left from
    // an earlier edit must not count.
    *editAllowed = 1;
    QString edited = text;
    int approve = 1;
    docCellEditFinish(docCell, edited, approve);
    if (approve == 0) {
        // A refused paste restores a number together with its shown text, and any other cell as
        // plain text.
        if (before.kind == Cell::Number)
            docCell->SetCellNumberText(c, r, s, before.number, before.text);
        else
            docCell->SetCellString(c, r, s, before.text);
    } else {
        // The accepted text may differ from the clipboard's, for example by the sign that
        // SignedText adds.
        StoreEntry(c, r, s, edited);
    }
    docCell->ReDraw();
}

// --- Rows, columns and merges -------------------------------------------------------------
// Each marks the worksheet changed, so that closing asks about the change.

void TformDocument::mnuInsertColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    // The count is the selection's width: with columns 3 to 5 selected, 3 columns are inserted at
    // column 3.
    docCell->InsertCol(c1, c2 - c1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuInsertRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->InsertRow(r1, r2 - r1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuAppendColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    const int s = docCell->GetCurSheet();
    // The insert position is the sheet's column count, so the new columns go after the last one;
    // only the width of the selection is used.
    docCell->InsertCol(docCell->GetCols(s), c2 - c1 + 1, s);
    SetDocModified(true);
}

void TformDocument::mnuAppendRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    const int s = docCell->GetCurSheet();
    // Rows are appended after the last row, as many as the selection is tall.
    docCell->InsertRow(docCell->GetRows(s), r2 - r1 + 1, s);
    SetDocModified(true);
}

void TformDocument::mnuDeleteColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    // The selected columns themselves are removed, from c1 onward.
    docCell->DeleteCol(c1, c2 - c1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuDeleteRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    docCell->DeleteRow(r1, r2 - r1 + 1, docCell->GetCurSheet());
    SetDocModified(true);
}

void TformDocument::mnuGroupCellClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    // The whole selection becomes one merged area.
    docCell->MergeCells(c1, r1, c2, r2);
    SetDocModified(true);
}

void TformDocument::mnuUngroupCellClick(QObject *) {
    // The merged area that holds each selected cell is undone, so one selected cell inside a merge
    // undoes the whole merge.
    ForSelection([this](int c, int r) {
        int a1, b1, a2, b2;
        docCell->GetMergeRange(c, r, a1, b1, a2, b2);
        docCell->UnmergeCells(a1, b1, a2, b2);
    });
    SetDocModified(true);
}

void TformDocument::mnuGroupColClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    // Each column is merged separately over the selected rows: columns 2 to 3 with rows 1 to 4
    // give two merges, 2,1–2,4 and 3,1–3,4.
    for (int c = c1; c <= c2; ++c)
        docCell->MergeCells(c, r1, c, r2);
    SetDocModified(true);
}

void TformDocument::mnuGroupRowClick(QObject *) {
    int c1, r1, c2, r2;
    docCell->GetSelectRange(c1, r1, c2, r2);
    // Each row is merged separately across the selected columns.
    for (int r = r1; r <= r2; ++r)
        docCell->MergeCells(c1, r, c2, r);
    SetDocModified(true);
}
