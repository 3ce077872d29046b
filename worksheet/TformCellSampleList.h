#pragma once
// "单元格示例列表": the library's sample texts that are not linked to a
// given template cell, one node each, captioned with the text's start; the
// memo below shows the selected text in full.

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QWidget;
class TQuery;

// The record of one list node.
struct TreeViewData {
    int sampleId = 0;
    QString content;
};

class TformCellSampleList : public QDialog {
    Q_OBJECT
public:
    explicit TformCellSampleList(QWidget *owner = nullptr);
    ~TformCellSampleList() override;

    // Fills the list with the texts not linked to cell (col, row) of sheet
    // of the template with library key templateId, selects the first and
    // shows the dialog modally; the modal result (1 for OK).
    virtual int ShowForCell(int sheet, int col, int row, double templateId);
    // The selected node's record; null when none is selected.
    const TreeViewData *SelectedData() const;
    // A node's caption: the text, or its first 37 GB18030 bytes and "..."
    // when it is longer than 40 bytes; a character is never cut.
    static QString NodeCaption(const QString &text);

    void tv1Click();
    void tv1DblClick();

    QTreeWidget *tv1 = nullptr;
    QSplitter *spl1 = nullptr;
    QPlainTextEdit *mmo1 = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QWidget *pnl1 = nullptr;
    TQuery *qry1 = nullptr;

private:
    std::vector<std::unique_ptr<TreeViewData>> records_;
};
