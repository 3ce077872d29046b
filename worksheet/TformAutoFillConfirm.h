#pragma once
// "样本数据设置": the band and the decimals of sample values and whether
// filled cells are overwritten. The edits start with the settings'
// "自动填数字" Range and Precision; OK checks them before closing with 1.

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TformAutoFillConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TformAutoFillConfirm(QWidget *owner = nullptr);

    QLineEdit *lbledtRange = nullptr;
    QLineEdit *lbledtPrecision = nullptr;
    QCheckBox *chkOverwrite = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Whether every value made with a band (and the overwrite choice) is a
    // finite number; unset, every band passes.
    std::function<bool(double range, bool overwrite)> resultsFinite;

public slots:
    // Closes with 1 when the band is a finite number above 0 whose values
    // are finite and the decimals a whole number of 0 or more; else says
    // what is wrong and keeps the dialog open with the edit to mend focused.
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;
};
