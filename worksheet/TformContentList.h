#pragma once
// "目录": the table of contents of one branch of a project tree, built in a
// workbook made from the library's "ContentList.cll", touched up with its
// own format tool bar and row and column menu, then previewed, printed or
// exported. The workbook is never saved: closing the window discards it.
//
// The template's sheet 0 gives the layout: columns 1, 2 and 3 take the
// sequence number, code and name; the rows above its next-to-last row are
// the heading; its next-to-last row takes the first entry and its last row
// is a working row removed at the end.

#include <QDialog>

class QComboBox;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class TCell;

class TformContentList : public QDialog {
    Q_OBJECT
public:
    // Builds the window; entryNumber 0, firstTopFolder true, the font box
    // filled with the screen's font families.
    explicit TformContentList(QWidget *owner = nullptr);

    // Opens "ContentList.cll" (no password), lists the selected node of the
    // active project's tree (templates without worksheets too when
    // complete), then removes the spare and working rows and closes the
    // last row with a bottom line. False, after a message, when the
    // template does not open; the sheet is then left empty.
    bool BuildContentList(bool complete);
    // Lists the selected node of the active project's tree, when there is one.
    void FillFromSelectedNode(bool complete);
    // Writes the rows of node at depth and recurses into its children in
    // tree order. A template with worksheets (not recycled) gives one
    // numbered row per worksheet, with the template's code and the
    // worksheet's own title; one without them is listed only when complete,
    // and so is a folder of outside files without any. Recycled nodes are
    // not listed.
    void AddContentRows(QTreeWidgetItem *node, int depth, bool complete);
    // One row before the working row: code, name, the next number when
    // numbered, the folder font for a folder.
    void WriteContentRow(const QString &code, const QString &name, bool numbered, bool folder);

    // The code of a title that contains "统表": its first 2 and last 5
    // GB18030 bytes, each part shortened rather than split inside a
    // character; a code shorter than 5 bytes is its own tail.
    static QString ShortenCode(const QString &code);

    // Handlers.
    // Shows the current cell's format on the tool bar (updn 0, col and row > 0).
    void cellContentListMouseLClick(int col, int row, int updn);
    void cellContentListMenuStart(int col, int row, int area);
    void cellContentListMenuCommand(int col, int row, int id);
    void Combo_FontNameChange();
    // A size that is not a whole number changes nothing.
    void Combo_FontSizeChange();
    void TB_FontStyleBoldClick(QToolButton *sender);
    void TB_BackColorClick();
    void toolbtnCellWrapClick(QToolButton *sender);
    void TB_FontAlignLeftClick(QToolButton *sender);
    void btnExportExcelClick();
    void btnPreviewClick();
    void btnPrintClick();
    void btnCloseClick();

    TCell *cellContentList = nullptr;
    QToolBar *tlbCellFormat = nullptr;
    QComboBox *Combo_FontName = nullptr;
    QComboBox *Combo_FontSize = nullptr;
    QToolButton *TB_FontStyleBold = nullptr, *TB_FontStyleItalic = nullptr, *TB_FontStyleUnderline = nullptr;
    QToolButton *TB_BackColor = nullptr;
    QToolButton *toolbtnCellWrap = nullptr;
    QToolButton *TB_FontAlignLeft = nullptr, *TB_FontAlignBet1 = nullptr, *TB_FontAlignRight = nullptr;
    QToolButton *TB_FontAligntop = nullptr, *TB_FontAlignBet2 = nullptr, *TB_FontAlignbottom = nullptr;
    QToolButton *btnExportExcel = nullptr;
    QPushButton *btnPreview = nullptr, *btnPrint = nullptr, *btnClose = nullptr;

    // The last sequence number written; one counter for the whole table.
    int entryNumber = 0;
    // No folder at depth 1 written yet.
    bool firstTopFolder = true;

private:
    void CreateToolBar();
    // Runs apply on every cell of the selection, columns outer, rows inner.
    template <typename Apply> void ForEachSelected(Apply apply);
};
