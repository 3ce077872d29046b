#pragma once
// "常用文档资料": the reference texts of the library table "sysdoc.db" as a
// tree; a chosen entry's text is shown, and OK hands back the selected part
// of it, or all of it, in chosenText. The table is only read.

#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TTable;

class TFormShowSysDoc : public QDialog {
    Q_OBJECT
public:
    // Builds the dialog and its tree (LoadDocTree).
    explicit TFormShowSysDoc(QWidget *owner = nullptr);
    ~TFormShowSysDoc() override;

    // The tree of the table's entries, nested by Fpt; the table opened
    // read-only, so building writes nothing into it. A missing or unreadable
    // table leaves the tree empty.
    void LoadDocTree();
    // Shows the Content of the selected node's entry (rich text formatted,
    // plain text as it is); an entry without record leaves the text as it is.
    void TreeView1MouseUp();
    // chosenText: the selected text, else the whole text (lines joined by
    // CR LF); closes with 1.
    void OKBtnClick();
    // "&C复制" only with a selection.
    void pm1Popup();

    QTreeWidget *TreeView1 = nullptr;
    QTextEdit *redt1 = nullptr;
    QLabel *Label1 = nullptr;
    QMenu *pm1 = nullptr;
    QAction *mnuCopy = nullptr;
    QAction *mnuSelectAll = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    std::unique_ptr<TTable> Table1, Table2;

    QString chosenText;
};
