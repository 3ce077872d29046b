#pragma once
// "评语": one remark and its conclusion for several cells. The caller fills
// mmo1, shows the dialog modally and after a result of 1 reads mmo1's text
// and the chosen conclusion (Conclusion).

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

class TformMultiCellRemark : public QDialog {
    Q_OBJECT
public:
    explicit TformMultiCellRemark(QWidget *owner = nullptr);

    // "合格", "不合格" or "/".
    QString Conclusion() const;

    QPlainTextEdit *mmo1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QGroupBox *rg1 = nullptr;
    QButtonGroup *rg1Items = nullptr;
};
