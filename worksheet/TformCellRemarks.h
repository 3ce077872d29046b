#pragma once
// "评语": the remark library of one remark cell. Tab "专用" lists the
// remarks bound to this cell of the template (type 2, the template's library
// key, column and row), tab "通用" the general ones (type 1). Rows are
// edited in the grid, inserted, appended and deleted; the changes stay in
// the list until a save, which writes them in one transaction. New rows get
// their kind, key and cell when they are inserted.
//
// The caller shows the dialog modally and after a result of 1 takes the
// chosen row (ChosenRemark), saves the pending changes (btnSaveClick) and
// stores the ordering (SortIndex) in "SysProperty" / "评语排序方式".

#include <QDialog>
#include <QString>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTabBar;
class QTableWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TQuery;

class TformCellRemarks : public QDialog {
    Q_OBJECT
public:
    // The remarks of cell (col, row) of the template with library key
    // templatePt. Opens on "专用" when the cell has remarks of its own,
    // else on "通用". The ordering comes from the settings.
    TformCellRemarks(QWidget *owner, double templatePt, int col, int row);
    ~TformCellRemarks() override;

    // The text and conclusion of the grid's current row; false when the
    // list has no row.
    bool ChosenRemark(QString &text, QString &conclusion) const;
    // rg1's index: 0 latest used first, 1 by use count, -1 no ordering.
    int SortIndex() const;
    // Rows inserted, appended, deleted or edited and not yet saved.
    bool PendingChanges() const;

    // Handlers.
    void tbc1Change(int index);
    // Writes the pending changes; true when there was nothing to write or
    // they were written (a failure is reported and the changes stay).
    bool btnSaveClick();
    void rg1Click();
    void btnInsertClick();
    void btnAppendClick();
    void btnDeleteClick();
    void dbgrdRemarksDblClick();

    QGroupBox *rg1 = nullptr;
    QButtonGroup *rg1Items = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    TQuery *qry1 = nullptr;
    QTabBar *tbc1 = nullptr;
    QTableWidget *dbgrdRemarks = nullptr;
    QWidget *pnl1 = nullptr;
    QToolBar *tlb1 = nullptr;
    QToolButton *btnInsert = nullptr;
    QToolButton *btnAppend = nullptr;
    QToolButton *btnDelete = nullptr;

    double templatePt = 0;
    int col = 0, row = 0;
    // Appended to every list statement.
    QString orderClause;
    // A row was inserted, appended or deleted since the dialog opened.
    bool changed = false;

private:
    // Runs the list statement of tab (0 this cell's, 1 general) and shows it.
    void OpenList(int tab);
    // The grid shows the rows of qry1, in its order.
    void FillGrid();
    // A new row at the grid's position at (or at the end), with the kind of
    // the current tab.
    void AddRow(bool atEnd);
    void GridEdited(int gridRow, int gridColumn);

    int shownTab_ = 0;
    bool filling_ = false;
};
