#pragma once
// "自动评估设置": the program-wide settings with which worksheet windows mark
// and colour judged numbers (section "自动评估"): the mark shape and text
// colour of borderline and of failed numbers, the warning multiple and the
// colour depth of the two mark pictures. The main window shows it through
// Modal::exec and calls SaveSettings after a result of 1; "取消(&C)" closes
// with 2 and writes nothing.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class TformAutoEvaluateSetup : public QDialog {
    Q_OBJECT
public:
    // Builds the form and shows the stored settings (LoadSettings).
    explicit TformAutoEvaluateSetup(QWidget *owner = nullptr);

    // Fills the controls from the settings; a depth outside 1..5 shows as the
    // nearest, a colour that is none of the box's entries as an extra entry.
    void LoadSettings();
    // Writes the eight settings in one replacement of the settings file, then
    // gives every open worksheet window (the preview included) the two
    // colours. False, after an error message, when the file could not be
    // written; no window changes then.
    bool SaveSettings();

    // The colour (0x00BBGGRR) chosen in a colour box.
    static int SelectedColor(const QComboBox *box);
    // Selects a colour in a colour box, adding an entry for one it lacks.
    static void SelectColor(QComboBox *box, int color);

    QCheckBox *chkDrawQualified = nullptr, *chkDrawUnQualified = nullptr, *chkUpperWarning = nullptr;
    QComboBox *cbbDrawQualified = nullptr, *cbbDrawUnQualified = nullptr;
    QComboBox *color1 = nullptr, *color2 = nullptr;
    QLineEdit *edtTimes = nullptr;
    QSlider *tbCircl = nullptr, *tbSanjiao = nullptr;
    QLabel *imgCircle = nullptr, *imgSanjiao = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;

public slots:
    void chkDrawQualifiedClick();
    void chkDrawUnQualifiedClick();
    void chkUpperWarningClick();
    // Closes with 1 when "倍时警告" holds a number above 0; otherwise says so
    // and stays open with the text selected.
    void btnOKClick();
    // Show the mark picture of the new depth (empty when the file is missing).
    void tbCirclChange();
    void tbSanjiaoChange();
    void reject() override;

private:
    // The marks as stored; written back when the box shows none selected.
    int storedQualified_ = 1, storedUnqualified_ = 0;
};
