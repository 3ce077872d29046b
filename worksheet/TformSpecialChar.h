#pragma once
// "特殊字符": one special character picked from six pages (punctuation,
// special symbols, mathematical and unit symbols, numbering, pinyin), each a
// 13 x 7 grid; the enlarged preview shows the character last selected. A
// double click on the "特殊符号" grid is OK, on the other pages it does
// nothing. The caller appends SelectedChar() after a result of 1.

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TformSpecialChar : public QDialog {
    Q_OBJECT
public:
    explicit TformSpecialChar(QWidget *owner = nullptr);

    // The character of the active page's selected cell (empty for none).
    QString SelectedChar() const;
    // The characters of a page, in reading order.
    static QStringList CharacterSet(int page);
    static constexpr int Columns = 13, Rows = 7;

    QTabWidget *pgc1 = nullptr;
    // The six grids in page order: strgridBiaodian, strgridTeshu,
    // strgridShuxue, strgridDanwei, strgridShuzi, strgridPinyin.
    QList<QTableWidget *> grids;
    QLabel *lbl = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public slots:
    // Selects a cell of the active page and shows its character in the
    // preview (as selecting it with the mouse does).
    void strgridDanweiSelectCell(int row, int column);
    void btnOKClick();
    void strgridTeshuDblClick();
    void reject() override;
};
