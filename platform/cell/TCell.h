#pragma once
// The spreadsheet component the program's windows host and its commands use
// window-less: a QWidget over a Workbook with the calls the program makes,
// by their names and with their argument orders. Cells are (col, row,
// sheet); column 0 and row 0 are the headings. Getters tolerate any address
// and answer empty or neutral values; setters ignore addresses outside the
// workbook. Calls from the program never fire OnChangeCell.
//
// Shown, it paints the current sheet (headings, sheet tabs, scroll bars)
// and lets a person select and edit. The events, in the order they come:
//
//   typing, F2, a double-click   OnAllowEditCell(col, row, approve); with
//                                approve 0 no editor opens.
//   Enter, Tab, an arrow after   OnEditFinish(text, approve) when the text
//   typing, a click elsewhere    differs from the cell's; with approve 0 the
//                                cell keeps its old text and the current cell
//                                stays; else the text (as the host left it)
//                                is stored, OnChangeCell(col, row, text) when
//                                that changed the cell, then the move.
//   Escape                       the edit ends without an event.
//   Delete                       OnAllowDelCell(col, row, approve) for the
//                                current cell; approved, the contents of
//                                every selected cell are cleared and
//                                OnChangeCell(col, row, "") comes for each
//                                cell that held something before the ask.
//   drop-down pick               OnAllowEditCell before the list opens; the
//                                pick is stored, OnChangeCell when it changed
//                                the cell, then OnDropCellSelected(col, row).
//   click on a check box         the move (OnSelChanged, also when the cell
//                                was current already), then the text turns
//                                "0" <-> "1" and OnChangeCell follows; not
//                                for read-only cells or workbooks.
//   a move of the current cell   OnSelChanged(oldcol, oldrow, newcol, newrow)
//                                after the move.
//   mouse buttons                OnMouseLClick / OnMouseRClick(col, row, 0)
//                                after a press has moved the selection,
//                                (col, row, 1) on release; headings give
//                                column or row 0.
//   right-click, Menu key        OnMenuStart(col, row, area) (1 cells, 2 row
//                                headings, 3 column headings, 5 sheet tabs,
//                                where col is the tab's sheet and row 0);
//                                when the host added items, the menu shows
//                                and OnMenuCommand(col, row, id) delivers the
//                                choice. Tests pick through the modal seam.
//   focus leaving the component  OnExit.
//   the cells moving on the      OnViewMoved() after a scroll, a zoom, a
//   widget                       resize, another sheet shown, a row or
//                                column sized, inserted or deleted, blocks
//                                merged or split, headings shown or hidden.
//
// A read-only workbook (property 3) refuses every edit by a person. Plain
// Ctrl+C, X, V, Z and Y are left to the host.

#include "CellRange.h"
#include "CellRenderCache.h"
#include "CellRenderer.h"
#include "CellSelection.h"
#include "CellUndoStack.h"
#include "CellViewGeometry.h"
#include "Workbook.h"

#include <functional>

#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QWidget>

class CellDropList;
class CellEditor;
class QScrollBar;

class TCell : public QWidget {
    Q_OBJECT
public:
    // Property indexes of GetPropertyValue / SetPropertyValue.
    enum Property {
        PropBorder = 1,
        PropAllowDragdrop = 2,
        PropWorkbookReadonly = 3,
        PropNumCellColor = 6,
        PropFormulaCellColor = 8,
        PropRdonlyCellColor = 9,
        PropCurCellMoveDir = 14, // where Enter moves: 0 stay, 1 right, 2 down, 3 left, 4 up
    };
    // Flags of ClearArea.
    enum ClearFlag {
        ClearTexts = 1,
        ClearNumbers = 2,
        ClearFormulas = 4,
        ClearNotes = 8,
        ClearPictures = 16,
        ClearFormats = 32,
        ClearBorders = 64,
        ClearInputStyles = 128,
    };

    explicit TCell(QWidget *parent = nullptr);
    ~TCell() override;

    Workbook &workbook() { return book_; }
    const Workbook &workbook() const { return book_; }

    // --- Addressing -------------------------------------------------------
    int GetTotalSheets() const;
    int GetCols(int sheet) const;
    int GetRows(int sheet) const;
    bool LabelToCell(const QString &label, int &col, int &row) const;
    bool LabelToArea(const QString &label, int &c1, int &r1, int &c2, int &r2) const;
    QString CellToLabel(int col, int row) const;

    // --- Files --------------------------------------------------------------
    // Loads a workbook and makes password current. Answers 1, or a negative
    // CllCodec::Result saying why not; a failed open leaves an empty workbook.
    int OpenFile(const QString &path, const QString &password);
    // Writes the workbook (both modes alike) atomically with the current
    // password; > 0 on success, <= 0 on failure. path becomes the current file.
    // Refuses (0) to write the empty workbook a failed OpenFile left, until
    // the program changes it or opens another workbook: a worksheet that
    // could not be read is never replaced by an empty one. An open in-cell
    // edit is committed first (SaveEdit).
    int SaveFile(const QString &path, int mode);
    // (ours) SaveFile for a save the person did not ask for: an open in-cell
    // edit is neither committed nor ended. The file holds the cell as it was
    // before the edit; the editor keeps its text and cursor.
    int SaveFileKeepingEdit(const QString &path);
    // Why the last SaveFile or ExportExcelFile could not write its file
    // ("磁盘空间不足，不能写入“…”。"); empty after a success.
    QString SaveErrorText() const { return saveError_; }
    void SetFilePassword(const QString &password);
    void closefile();
    QString GetFileName() const;
    // Appends sheets first .. first+count-1 (count -1: all from first on) of
    // another workbook. AppendSheetFromFile reads it without a password, or
    // with the current one. Answers the number appended, or a result <= 0.
    int AppendSheetFromFile(const QString &path, int first, int count);
    int AppendSheetFromFileEx(const QString &path, const QString &password, int first, int count);
    // Writes an .xlsx copy (a target ending in ".xls" is written as ".xlsx"); 1 or 0.
    int ExportExcelFile(const QString &path);
    // Asks for the target, then exports; 1 when written, 0 when cancelled or failed.
    int ExportExcelDlg();

    // --- Cells and text -----------------------------------------------------
    QString GetCellString(int c, int r, int s) const;
    void SetCellString(int c, int r, int s, const QString &text);
    void S(int c, int r, int s, const QString &text);
    void D(int c, int r, int s, double value);
    // (ours) A number that shows `text` exactly (line breaks included):
    // GetCellString answers the text; formulas, NumCellColor, clearing by
    // ClearNumbers and the Excel copy see the number.
    void SetCellNumberText(int c, int r, int s, double value, const QString &text);
    // (ours) 1 when the cell holds a number (shown as a text or not), and the number.
    int IsNumberCell(int c, int r, int s) const;
    double GetCellNumber(int c, int r, int s) const;
    // (ours) The rule by which a person's committed entry is a number: it
    // answers true and the value for the text the host left after
    // OnEditFinish, and the entry is then stored as a number showing that
    // text. Without a rule every entry is stored as text.
    using EntryNumberRule = std::function<bool(const QString &text, double &value)>;
    void SetEntryNumberRule(EntryNumberRule rule) { entryNumberRule_ = std::move(rule); }
    QString GetFormula(int c, int r, int s) const; // (ours) the formula text, empty for other cells
    QString GetCellNote(int c, int r, int s) const;
    void SetCellNote(int c, int r, int s, const QString &note);
    int GetCellInput(int c, int r, int s) const;
    void SetCellInput(int c, int r, int s, int style);
    int GetCellType(int c, int r, int s) const;
    void SetCellType(int c, int r, int s, int type);
    QString GetDroplistCellItemString(int c, int r, int s) const;
    void SetDroplistCell(int c, int r, int s, const QString &items, int style);
    // Commits the in-cell editor as Enter would, without moving; nothing
    // when no edit is open.
    void SaveEdit();
    // Makes (c, r) of the current sheet current (a merged block by its first
    // cell) and shows it; (-1, -1): no current cell. Commits an open edit first.
    void MoveToCell(int c, int r);
    int GetCurrentCol() const;
    int GetCurrentRow() const;
    int GetCurSheet() const;
    void SetCurSheet(int s);
    void CalculateAll();
    void SetModified(int flag);
    int GetModified() const;

    // --- Format -------------------------------------------------------------
    int FindFontIndex(const QString &name, int add);
    QString GetFontName(int index) const;
    int FindColorIndex(int rgb, int add);
    int GetColor(int index) const;
    int GetCellFont(int c, int r, int s) const;
    void SetCellFont(int c, int r, int s, int index);
    double GetCellFontSize(int c, int r, int s) const;
    void SetCellFontSize(int c, int r, int s, double size);
    int GetCellFontStyle(int c, int r, int s) const;
    void SetCellFontStyle(int c, int r, int s, int style);
    int GetCellTextColor(int c, int r, int s) const;
    void SetCellTextColor(int c, int r, int s, int index);
    int GetCellBackColor(int c, int r, int s) const;
    void SetCellBackColor(int c, int r, int s, int index);
    int GetCellAlign(int c, int r, int s) const;
    void SetCellAlign(int c, int r, int s, int align);
    int GetCellTextStyle(int c, int r, int s) const;
    void SetCellTextStyle(int c, int r, int s, int style);
    int GetCellTextOrientation(int c, int r, int s) const;
    void SetCellTextOrientation(int c, int r, int s, int orientation);
    void SetCellBorder(int c, int r, int s, int side, int style);
    int GetCellBorder(int c, int r, int s, int side) const; // (ours)
    // Line types: 0 grid lines, 1 outline, 2 left, 3 right, 4 top, 5 bottom,
    // 6 slash, 7 backslash; on the current sheet; colour -1 is black.
    void DrawGridLine(int c1, int r1, int c2, int r2, int type, int style, int color);
    void ClearGridLine(int c1, int r1, int c2, int r2, int type);
    int GetCellDiagonal(int c, int r, int s, int which) const; // (ours) 0 slash, 1 backslash
    // (ours) Clears what flags name over a block of the current sheet.
    void ClearArea(int c1, int r1, int c2, int r2, int flags);
    // Fills a block of the current sheet: 1 down, 2 right, 4 up, 8 left,
    // 16 repeat, 32 arithmetic series, 64 geometric series.
    void Fill(int c1, int r1, int c2, int r2, int code);
    int GetRowBestHeight(int row) const;
    void SetRowHeight(int redraw, int height, int row, int sheet);
    int GetRowHeight(int row, int sheet) const; // (ours)
    void SetColWidth(int redraw, int width, int col, int sheet);
    int GetColWidth(int col, int sheet) const; // (ours)
    void MergeCells(int c1, int r1, int c2, int r2);
    void UnmergeCells(int c1, int r1, int c2, int r2);
    void GetMergeRange(int c, int r, int &c1, int &r1, int &c2, int &r2) const;
    void InsertCol(int index, int n, int sheet);
    void InsertRow(int index, int n, int sheet);
    void DeleteCol(int index, int n, int sheet);
    void DeleteRow(int index, int n, int sheet);

    // --- Sheets and display -------------------------------------------------
    void InsertSheet(int index, int n);
    void CopySheet(int dst, int src);
    void DeleteSheet(int index, int n);
    QString GetSheetLabel(int s) const;
    void SetSheetLabel(int s, const QString &label);
    void ShowSheetLabel(int show, int s);
    void ShowTopLabel(int show, int s);
    void ShowSideLabel(int show, int s);
    void ShowPageBreak(int show);
    double GetScreenScale(int s) const;
    void SetScreenScale(int s, double scale);
    void ReDraw();
    int GetPropertyValue(int index) const;
    void SetPropertyValue(int index, int value);
    int Border() const { return GetPropertyValue(PropBorder); }
    void SetBorder(int v) { SetPropertyValue(PropBorder, v); }
    int AllowDragdrop() const { return GetPropertyValue(PropAllowDragdrop); }
    void SetAllowDragdrop(int v) { SetPropertyValue(PropAllowDragdrop, v); }
    int WorkbookReadonly() const { return GetPropertyValue(PropWorkbookReadonly); }
    void SetWorkbookReadonly(int v) { SetPropertyValue(PropWorkbookReadonly, v); }
    int NumCellColor() const { return GetPropertyValue(PropNumCellColor); }
    void SetNumCellColor(int v) { SetPropertyValue(PropNumCellColor, v); }
    int FormulaCellColor() const { return GetPropertyValue(PropFormulaCellColor); }
    void SetFormulaCellColor(int v) { SetPropertyValue(PropFormulaCellColor, v); }
    int RdonlyCellColor() const { return GetPropertyValue(PropRdonlyCellColor); }
    void SetRdonlyCellColor(int v) { SetPropertyValue(PropRdonlyCellColor, v); }
    int CurCellMoveDir() const { return GetPropertyValue(PropCurCellMoveDir); }
    void SetCurCellMoveDir(int v) { SetPropertyValue(PropCurCellMoveDir, v); }
    void LocalizeControl(int lcid);

    // --- Selection ----------------------------------------------------------
    void GetSelectRange(int &c1, int &r1, int &c2, int &r2) const;
    void SetSelectRange(int c1, int r1, int c2, int r2); // (ours) grows to whole merged blocks
    // 0 while a cell was delivered (column by column, a merged block once).
    int GetFirstSelectedCell(int &c, int &r);
    int GetNextSelectedCell(int &c, int &r);
    void GetCellRect(int c, int r, int &left, int &top, int &right, int &bottom) const;

    // --- Pictures -----------------------------------------------------------
    int AddImage(const QString &path);
    int UpdateImage(int index, const QString &path);
    void SetCellImage(int c, int r, int s, int index, int style, int h, int v);
    int GetCellImageIndex(int c, int r, int s) const;

    // --- Printing -----------------------------------------------------------
    // The name of print jobs (the printer's job, a PDF's title), the
    // document's title as its reader knows it; kept with the control, not in
    // the workbook. Unset, a job is named by its first sheet's tab.
    void SetPrintTitle(const QString &title) { printTitle_ = title; }
    QString GetPrintTitle() const { return printTitle_; }
    // PrintSheet(0, 0): the whole workbook; PrintSheet(1, s), and (0, s) with
    // s > 0: sheet s alone. Answers the pages printed, 0 on failure.
    int PrintSheet(int a, int s);
    // The preview dialog: PrintPreview(1, s) the whole workbook, (0, s) sheet
    // s, painted with the colours set now (RdonlyCellColor included). The
    // dialog can print; answers the pages printed from it, 0 when none.
    int PrintPreview(int a, int s);
    // The page-setup dialog (paper, orientation, margins, scale, centring,
    // headings and grid lines, copies); 1 when confirmed, 0 when cancelled.
    int PrintPageSetup();
    int PrintGetMargin(int i) const;
    void PrintSetMargin(int top, int left, int bottom, int right);
    void PrintSetScale(double scale);
    // horizontal non-zero centres the sheet between the side margins;
    // vertical 2 centres it between the top and bottom margins, any other
    // value lays it from the top margin as paper records are printed.
    void PrintSetAlign(int horizontal, int vertical);
    void PrintSetSheetOpt(int opt);
    void PrintSetPaper(int paper);
    void PrintSetPrintCopies(int copies);
    void PrintPageBreak(int flag);
    void SetRowPageBreak(int row, int flag);
    void SetCellPrintHide(int c, int r, int s, int flag);
    int GetCellPrintHide(int c, int r, int s) const; // (ours)

    // --- Editing ------------------------------------------------------------
    // Undo of the changes to cells and sheet layouts, by a person or by the
    // program; the calls made while one event is handled undo together.
    // Off until EnableUndo(1); opening a file and changing the list of
    // sheets clear the history.
    void EnableUndo(int enable);
    void Undo();
    void Redo();
    int GetUndoState() const; // (ours) 1 when Undo would take something back
    int GetRedoState() const; // (ours)
    void CopyRange(int c1, int r1, int c2, int r2);
    // Pastes the last CopyRange at (col, row) of the current sheet: with
    // valuesOnly only contents; with withFormat also formats, notes, input
    // styles, pictures and merges; with skipBlanks empty source cells leave
    // the target alone.
    void Paste(int col, int row, int valuesOnly, int withFormat, int skipBlanks);
    // (ours) The size of the block the last CopyRange took; false when
    // nothing was copied yet.
    bool GetCopiedSize(int &cols, int &rows) const;
    // Adds an item to the context menu being built in OnMenuStart (empty caption: separator).
    void AddPopMenu(int id, const QString &caption, int flags);
    const QList<QPair<int, QString>> &popMenuItems() const { return popMenu_; }

    // (ours, for tests and hosts) whether the in-cell editor is open, and the
    // geometry of the current sheet in widget coordinates.
    bool isEditing() const { return editing_; }
    CellViewGeometry viewGeometry() const;

signals:
    void OnAllowEditCell(int col, int row, int &approve);
    void OnEditFinish(QString &text, int &approve);
    void OnChangeCell(int col, int row, const QString &text);
    void OnAllowDelCell(int col, int row, int &approve);
    void OnSelChanged(int oldcol, int oldrow, int newcol, int newrow);
    void OnDropCellSelected(int col, int row);
    void OnMouseLClick(int col, int row, int updn);
    void OnMouseRClick(int col, int row, int updn);
    void OnExit();
    void OnMenuStart(int col, int row, int area);
    void OnMenuCommand(int col, int row, int id);
    // (ours) See the table above: what the host keeps beside a cell moves
    // with it.
    void OnViewMoved();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QSize sizeHint() const override;

private:
    enum class Drag { None, Cells, Columns, Rows };

    // Model access. Every setter calls a record...() before it changes
    // anything, so that undo can put it back.
    Cell *cellRef(int c, int r, int s);
    const Cell *cell(int c, int r, int s) const;
    void recordCell(int c, int r, int s);
    void recordBlock(int s, const CellRange &block);
    void recordLayout(int s);
    void recordSheet(int s);
    void afterRecord();
    void closeUndoStep();
    void sheetsChanged();
    int appendSheets(const Workbook &other, int first, int count);
    void afterUndo(int s);
    void changed();
    // The cells of the current sheet may stand elsewhere on the widget now.
    void viewMoved() { emit OnViewMoved(); }
    // A change of the contents of cell (c, r) on sheet s: marks the workbook
    // modified and repaints what can show it (updateCell).
    void changedCell(int c, int r, int s);
    // Repaints the block of cell (c, r) on sheet s with a margin for frames,
    // or the whole view when the change may show elsewhere too (a formula
    // in view, page-break lines).
    void updateCell(int c, int r, int s);
    bool formulaInView() const;
    void resetPosition();
    RenderOptions renderOptions() const;
    void editStyle(int c, int r, int s, const std::function<void(CellStyle &)> &f);
    QString localized(const QString &zh, const QString &en) const;
    QString rawText(int c, int r, int s) const;

    // View (TCellView.cpp).
    QRect viewportRect() const;
    QRect tabStripRect() const;
    QString tabLabel(int s) const;
    int tabWidth(int s) const;
    int tabStripWidth() const;
    QVector<QRect> tabRects() const;
    int tabAt(QPoint p, int *arrow = nullptr) const;
    void syncScrollBars();
    void layoutChildren();
    void setScroll(QPoint scroll);
    void ensureVisible(const CellRange &block);
    void paintArea(QPainter &p, const CellViewGeometry &g, const QRect &dirty);
    void paintTabs(QPainter &p, const QRect &strip);
    void paintSelection(QPainter &p, const CellViewGeometry &g);
    void paintHeadings(QPainter &p, const CellViewGeometry &g, const QRect &dirty);
    void paintPageBreaks(QPainter &p, const CellViewGeometry &g);

    // Selection and editing by a person (TCellInput.cpp).
    bool userMayEdit() const;
    bool handlesKey(const QKeyEvent *event) const;
    void setCurrentCell(int c, int r);
    void userMove(int c, int r);
    void moveBy(int dc, int dr);
    void extendBy(int dc, int dr);
    void extendTo(int c, int r);
    QPoint dataEdge(int c, int r, int dc, int dr) const;
    QPoint lastUsedCell() const;
    void selectWhole(bool columns, int from, int to, bool keepCurrent, bool add);
    void selectAll();
    void dragTo(QPoint p);
    void leaveCheck(Qt::FocusReason reason);
    void moveAfterCommit(int key, Qt::KeyboardModifiers mods);
    bool beginEdit(const QString &typed, bool typedMode);
    bool endEdit(bool commit);
    void placeEditor();
    void openDropList();
    void dropPicked(const QString &text);
    void toggleCheckBox(int c, int r);
    void deleteSelection();
    void popupMenu(int col, int row, int area, QPoint globalPos);
    void switchSheet(int s);
    void autoScrollStep();

    // The print job name for these sheets.
    QString printJobName(const QList<int> &sheets) const;

    Workbook book_;
    QString fileName_;
    QString printTitle_;
    QString password_;
    QString saveError_;
    bool modified_ = false;
    // The workbook is the empty one a failed OpenFile left and nothing has
    // changed it since (SaveFile refuses to write it).
    bool emptyAfterFailedOpen_ = false;
    int curSheet_ = 0;
    int curCol_ = 1, curRow_ = 1;
    CellSelection selection_;
    QPoint selEnd_{1, 1}; // the moving corner of the active block
    bool showPageBreaks_ = false;
    int lcid_ = 2052;
    int border_ = 1, allowDragdrop_ = 1, numCellColor_ = 0, formulaCellColor_ = 0;
    int rdonlyCellColor_ = 0xFFFFFF, curCellMoveDir_ = 0;
    QList<QPair<int, QString>> popMenu_;

    CellRenderCache renderCache_;
    CellUndoStack undo_;
    QTimer stepTimer_;
    int stepLoopLevel_ = 0;

    QScrollBar *hbar_ = nullptr;
    QScrollBar *vbar_ = nullptr;
    QPoint scroll_;
    int firstTab_ = 0;

    CellEditor *editor_ = nullptr;
    CellDropList *dropList_ = nullptr;
    bool editing_ = false;
    bool committing_ = false;
    EntryNumberRule entryNumberRule_;
    int editCol_ = 0, editRow_ = 0, editSheet_ = 0;
    QString editOld_;

    QPoint dropCell_;
    int dropSheet_ = 0;

    Drag drag_ = Drag::None;
    QPoint pressCell_{-1, -1};
    CellViewGeometry::Area pressArea_ = CellViewGeometry::Nowhere;
    int pressTab_ = -1;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    QPoint lastMouse_;
    QTimer autoScroll_;
};
