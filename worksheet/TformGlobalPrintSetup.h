#pragma once
// "全局打印设置": the binding margin every print of the program leaves on
// the left, kept in the settings section "GlobalPrintSetup": "留装订线"
// (default true) and "装订宽度" in tenths of a millimetre (default 150).
// The dialog shows and takes whole millimetres, from 0 to 1000; the caller
// stores them with SaveGlobalPrintSetup after OK (1).

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TformGlobalPrintSetup : public QDialog {
    Q_OBJECT
public:
    // Filled from the settings; the width is shown in whole millimetres.
    explicit TformGlobalPrintSetup(QWidget *owner = nullptr);

    // A width that is not a whole number of millimetres from 0 to 1000 is
    // refused ("宽度应该是一个大于或者等于0的整数，请重新填写。") and the dialog
    // stays open; otherwise it closes with 1.
    void OKBtnClick();
    // Writes "留装订线" and, for a valid width, "装订宽度" (tenths of a
    // millimetre). Throws EIniFileException when the settings cannot be written.
    void SaveGlobalPrintSetup();

    QCheckBox *chk1 = nullptr;
    QLineEdit *edtWidth = nullptr;
    QLabel *lbl1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // The widest binding margin taken, in millimetres.
    static constexpr int MaxWidth = 1000;

private:
    // The width typed, in millimetres; false when it is not one taken.
    bool Width(int &millimetres) const;
};
