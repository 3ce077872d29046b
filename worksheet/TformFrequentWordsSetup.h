#pragma once
// "常用词语设置": edits the saved phrases, one per grid row. The caller gives
// the phrases and, after a result of 1, stores Words(). A row is typed in
// place; Enter ends the row's edit (it closes the dialog only while no row
// is being edited). OK takes the row being typed and refuses a phrase the
// settings file cannot hold as a key ("=", or "[" or ";" at the start),
// naming it.

#include <QDialog>
#include <QStringList>

class QKeyEvent;
class QPushButton;
class QTableWidget;
class QToolBar;
class QToolButton;

class TformFrequentWordsSetup : public QDialog {
    Q_OBJECT
public:
    // One row per phrase; one empty row for none.
    TformFrequentWordsSetup(QWidget *owner, const QStringList &words);

    // The rows' texts in grid order; rows blank after trimming are left out.
    QStringList Words() const;

    QTableWidget *strgridWords = nullptr;
    QToolBar *tlb1 = nullptr;
    QToolButton *btnAdd = nullptr, *btnRemove = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public slots:
    // Adds an empty row at the end and opens it for typing.
    void btnAddClick();
    // Asks, then removes the selected row (nothing with no row selected).
    void btnRemoveClick();
    void btnOKClick();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString RowText(int row) const;
    // The editor of the row being typed, none when no row is.
    QWidget *OpenEditor() const;
    // Writes the text of a row being typed into its cell.
    void CommitTyping();
};
