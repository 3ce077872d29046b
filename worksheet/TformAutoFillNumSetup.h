#pragma once
// "自动填写数字格式设置": how signed numbers are written. The caller sets
// the two boxes, shows the dialog and reads them back after a result of 1.

#include <QDialog>

class QCheckBox;
class QPushButton;

class TformAutoFillNumSetup : public QDialog {
    Q_OBJECT
public:
    explicit TformAutoFillNumSetup(QWidget *owner = nullptr);

    QCheckBox *chkAddSign = nullptr;
    QCheckBox *chkNumNewLine = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
