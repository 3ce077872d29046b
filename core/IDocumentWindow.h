#pragma once
// What the rest of the program uses of the worksheet window (TformDocument):
// every service the project core, the main window and the navigator call.
// The worksheet library implements it; the core creates worksheet windows
// through IWorksheetFactory and keeps them as IEditWindow.
//
// Window kinds: 1 editing a worksheet of an open project (one window per
// worksheet, with a bar button), 2 template preview, 3 worksheet preview;
// kinds 2 and 3 are the one shared preview window (formDocumentPreview),
// which has no bar button.
//
// The window's own event handlers (activation, selection changes, the
// spreadsheet control's events) are its business and not part of this
// interface. All calls run on the user-interface thread.

#include "IEditWindow.h"

#include <QList>
#include <QtGlobal>

class QAction;
class QObject;
class QTreeWidgetItem;
class TCell;

class IDocumentWindow : public IEditWindow {
public:
    IDocumentWindow *AsDocument() override { return this; }

    // Kind of the window (1, 2 or 3); setting changes nothing else.
    virtual void SetDocKind(quint8 kind) = 0;
    virtual quint8 GetDocKind() const = 0;
    // Loads the window's node: caption, title and dates from the project's
    // tree table, the template's tip text from the library table, then the
    // workbook (kinds 1 and 3: the worksheet in the project's working folder
    // with the owning project's worksheet password; kind 2: the template in
    // "lib" with the built-in password). Kind 1 also gets its bar button
    // (CenterController::AddWindowButton). False when the workbook could not
    // be read (missing, damaged, wrong password, newer version): the window
    // has said why, shows nothing of it and must not be kept open; the file
    // is untouched.
    virtual bool LoadDocument() = 0;
    // Presses the window's bar button, shows the window and maximises it.
    virtual void ShowDocumentWindow() = 0;

    // Saves the workbook: 1 at once when nothing changed; otherwise waits
    // for a save of this window under way, writes the workbook with the
    // owning project's worksheet password, stores the qualification flag Jj,
    // clears the modified mark unless keepMark, re-runs the quality
    // evaluation for evaluation worksheets and returns 1; 0, with the mark
    // kept, when the workbook or its Jj flag could not be written (after an
    // error box): the workbook file is then as it was before the save. With
    // keepMark the workbook as last saved is kept aside first, for a close
    // without saving; when it cannot be, nothing is written.
    // A cell being typed is committed first (the person's own save).
    virtual int SaveDocument(bool keepMark) = 0;
    // A save the program starts by itself (the auto-save): as SaveDocument,
    // but a cell being typed is left alone. Nothing of that edit is
    // committed, judged or asked about: the workbook is written as it was
    // before it, and the editor keeps its text and cursor. While the
    // auto-save runs, a failure asks nothing: it goes to the auto-save's
    // report. The workbook as last saved is always kept aside first, and a
    // verdict that cannot be stored leaves what was written (a close
    // without saving puts the last save back). Other kinds than 1 save
    // nothing and say nothing.
    virtual int AutoSaveDocument(bool keepMark) = 0;
    // The save command: kind 1 saves (sender none: the program's own save,
    // AutoSaveDocument keeping the mark; else SaveDocument clearing it);
    // other kinds show "本操作不被支持。".
    virtual void docSaveActionExecute(QObject *sender) = 0;
    // The window's save action ("保存当前工作表(&D)"); triggering it while it
    // is enabled saves and clears the mark.
    virtual QAction *GetDocSaveAction() = 0;
    // The window's Excel export action.
    virtual QAction *GetDocExportExcelAction() = 0;

    // TformDocument::modified: the worksheet has changes not yet written to
    // its workbook file.
    virtual bool IsDocModified() const = 0;
    // Sets or clears the mark; setting it shows "UnSaveIcon" on the bar
    // button and marks the project modified, clearing it shows "SaveIcon".
    virtual void SetDocModified(bool modified) = 0;

    // Commands (sender ignored; callers may pass none).
    virtual void docExportExcelActionExecute(QObject *sender) = 0;
    virtual void docPrintActionExecute(QObject *sender) = 0;
    virtual void docPrintPreviewExecute(QObject *sender) = 0;
    virtual void mnuAppendSheetClick(QObject *sender) = 0;
    virtual void ActionCellBgColorExecute(QObject *sender) = 0;
    virtual void ActionCellGraphicExecute(QObject *sender) = 0;
    // "即时作图": draws or edits the current cell's sketch.
    virtual void actCellDrawExecute(QObject *) {}
    // "清除单元格图像": pictures and owned sketches of the changeable cells
    // of the selection go.
    virtual void ClearCellGraphics() {}
    // The file of a cell's sketch in the project's working folder, named
    // after the window's own node key (never the node selected in the
    // tree); empty without a project.
    virtual QString CellDrawingFile(int, int, int) const { return QString(); }
    // Workbook picture indexes of the evaluation marks: the circle and the
    // triangle; -1 while the workbook records none.
    virtual int CircleMarkIndex() const { return -1; }
    virtual int TriangleMarkIndex() const { return -1; }
    // Cell (col, row) of sheet was emptied: it loses its verdict and its
    // mark picture, and the worksheet is qualified again once no failed
    // cell is left.
    virtual void EvaluateClearedCell(int, int, int) {}

    // Writes the current property values into the cells bound to them.
    virtual void RefreshPropertyCells() = 0;
    // Rebuilds the cell-variable submenu from the project's properties.
    virtual void BuildCellVariantMenu() = 0;
    // Text colours (0x00BBGGRR) for borderline and failed measured values.
    virtual void SetBorderlineColor(int color) = 0;
    virtual void SetFailColor(int color) = 0;
    // Adds the two evaluation mark pictures and saves, keeping the mark;
    // nothing when the corner note already names its marks.
    virtual void InstallEvaluationMarks() = 0;
    // Row and column headings of sheet 0.
    virtual void ShowSheetHeadings() = 0;
    virtual void HideSheetHeadings() = 0;
    virtual double GetScreenZoom() const = 0;
    virtual void SetScreenZoom(double zoom) = 0;
    virtual double GetPrintZoom() const = 0;
    virtual void SetPrintZoom(double zoom) = 0;

    // The window's controls that other windows touch: the spreadsheet
    // control (docCell), the tips box (redtTips), the splitter (spl1) and
    // the bottom panel (pnlBottom, whose height is its fixed height: 0 hides
    // the tips, 20 fits "（没有提示）", 100 shows tips).
    virtual TCell *GetDocCell() = 0;
    virtual QWidget *GetTipsBox() = 0;
    virtual QWidget *GetSplitter() = 0;
    virtual QWidget *GetBottomPanel() = 0;
    // Shows or hides the control, the tips box and the splitter together
    // (the window shows them again when it is next activated, or when its
    // bar button is clicked). While the sheet is hidden no command acts on
    // it: the window's editing commands are off, and so are the main
    // window's cell tool bars and zoom while the window is the active one;
    // shown again in the active window, they follow its current cell.
    virtual void SetSheetVisible(bool visible) = 0;
    virtual bool IsSheetVisible() const { return true; }
    // A preview still shows its workbook as the file is now (false once the
    // file was written or replaced since the preview read it).
    virtual bool ShowsWorkbookAsOnDisk() const { return true; }
    // The ten row, column and merge menu items whose visibility the edit
    // mode sets (mnuInsertCol, mnuInsertRow, mnuAppendCol, mnuAppendRow,
    // mnuDeleteRow, mnuDeleteCol, mnuGroupCell, mnuUngroupCell, mnuGroupCol,
    // mnuGroupRow).
    virtual QList<QAction *> GetStructureMenuItems() = 0;
    // Switches the window's menu look (xpmenu) on or off.
    virtual void SetMenuLook(bool officeXp) = 0;
};
