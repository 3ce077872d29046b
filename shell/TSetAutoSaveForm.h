#pragma once
// "设置自动保存": whether auto-save runs, what it saves and how often. The
// caller writes the values to section "AutoSave" on OK and re-arms the
// timer; the dialog only reads them and checks the interval.

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TSetAutoSaveForm : public QDialog {
    Q_OBJECT
public:
    // Reads "UseAutoSave" (default on), "AutoSaveMode" (0) and "Interval"
    // (6) of section "AutoSave" into the controls.
    explicit TSetAutoSaveForm(QWidget *owner = nullptr);

    // RadioGroup1's item index (0 all projects, 1 the current project,
    // 2 the current worksheet).
    int ItemIndex() const;
    void SetItemIndex(int index);
    // The interval edit's text as an integer (0 when it is none).
    int IntervalMinutes() const;

    QFrame *Bevel1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QCheckBox *checkUserAutoSave = nullptr;
    QGroupBox *RadioGroup1 = nullptr;
    QButtonGroup *radioItems = nullptr;
    QLineEdit *LabeledEdit1 = nullptr;

public slots:
    // Enables the scope and interval with the box; an unticked box turns an
    // interval that is no whole number into "10", so the stored interval is
    // always a number.
    void checkUserAutoSaveClick();
    // Closes with OK unless auto-save is on and the interval is no whole
    // number from 2 to 120 (a message, the focus on the interval).
    void OKBtnClick();
};
