#pragma once
// "加入到评语库": asks whether a remark typed into a remark cell joins the
// general library, the library of this cell, or neither, and with which
// verdict. The caller sets lblPrompt's text, shows the dialog modally and
// after a result of 1 reads rg1's and rg2's choices (ChosenOption,
// ChosenVerdict).

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TformAddRemarkConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TformAddRemarkConfirm(QWidget *owner = nullptr);

    // 0 general library, 1 this cell's library, 2 none.
    int ChosenOption() const;
    // "合格", "不合格" or "/".
    QString ChosenVerdict() const;

    QLabel *lblPrompt = nullptr;
    QLabel *img1 = nullptr;
    QGroupBox *rg1 = nullptr;
    QButtonGroup *rg1Items = nullptr;
    QGroupBox *rg2 = nullptr;
    QButtonGroup *rg2Items = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
