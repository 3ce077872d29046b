#pragma once
// "工作表参照内容": edits the program-wide reference contents, name=value
// lines that worksheets use to fill labelled cells, in a two-column grid
// whose names and values are both editable, and the switch
// "关闭程序时保存以备下次使用". The caller gives the lines and the switch
// and, after a result of 1, takes Lines() and the switch.
//
// OK refuses names the settings file cannot hold as keys (empty, "=", a
// line break, "[" or ";" at the start, blanks around), values with a line
// break, and names that differ only in letter case (the file does not
// tell them apart).

#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolBar;
class QToolButton;

class TformCellRefFields : public QDialog {
    Q_OBJECT
public:
    TformCellRefFields(QWidget *owner, const QStringList &lines, bool saveWhenExit);

    // One name=value line per row, in row order; rows with neither name nor
    // value are left out.
    QStringList Lines() const;

    QTableWidget *vleCellRefFields = nullptr;
    QCheckBox *chkSaveWhenExit = nullptr;
    QToolBar *tlb1 = nullptr;
    QToolButton *btnInsertRow = nullptr, *btnAppendRow = nullptr, *btnDeleteRow = nullptr, *btnClearRow = nullptr;
    QMenu *pm1 = nullptr;
    QAction *mnuInsertRow = nullptr, *mnuAppendRow = nullptr, *mnuDeleteRow = nullptr, *mnuClearAll = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public slots:
    // An empty row at the current row (at the end when there is none).
    void mnuInsertRowClick();
    // An empty row at the end, made current.
    void mnuAppendRowClick();
    // Ask, then delete the current row; nothing while there is no row.
    void mnuDeleteRowClick();
    // Ask, then delete every row; nothing while there is no row.
    void mnuClearAllClick();
    void btnOKClick();
    void reject() override;

private:
    QString Cell(int row, int column) const;
    void InsertRow(int row, const QString &name, const QString &value);
};
