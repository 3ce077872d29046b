#pragma once
// "常用词语设置": edits the saved phrases, one per grid row. The caller gives
// the phrases and, after a result of 1, stores Words() (rows blank after
// trimming are not stored). OK refuses a phrase the settings file cannot
// hold as a key ("=", or "[" or ";" at the start), naming it.

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;
class QToolBar;
class QToolButton;

class TformFrequentWordsSetup : public QDialog {
    Q_OBJECT
public:
    // One row per phrase; one empty row for none.
    TformFrequentWordsSetup(QWidget *owner, const QStringList &words);

    // The rows' texts in grid order.
    QStringList Words() const;

    QTableWidget *strgridWords = nullptr;
    QToolBar *tlb1 = nullptr;
    QToolButton *btnAdd = nullptr, *btnRemove = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public slots:
    // Adds an empty row at the end.
    void btnAddClick();
    // Asks, then removes the selected row (nothing with no row selected).
    void btnRemoveClick();
    void btnOKClick();
    void reject() override;

private:
    QString RowText(int row) const;
};
