#pragma once
// "每日提示": pages through the main window's open tips table from its current
// record, and keeps the two tip switches of section "View". The main window
// shows it modally from the status bar and, at start, as a window that
// stays on top (startup instance), which closes itself on OK.

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TTable;

class TformTips : public QDialog {
    Q_OBJECT
public:
    // Reads "启动时显示提示" and "状态栏滚动显示提示" (both default on),
    // refreshes the table and shows its current record.
    TformTips(QWidget *owner, TTable *tips, bool startupInstance);

    // Shows the current record's Title and Content (nothing for an empty or
    // closed table).
    void ShowCurrentTip();

    QFrame *bvl1 = nullptr;
    QToolButton *btnPrevious = nullptr;
    QToolButton *btnNext = nullptr;
    QLabel *img1 = nullptr;
    QLabel *txtTipTitle = nullptr;
    QPlainTextEdit *mmo1 = nullptr;
    QCheckBox *chkStartShow = nullptr;
    QCheckBox *chkAutoTipGoes = nullptr;
    QPushButton *btnOK = nullptr;

public slots:
    void btnNextClick();
    void btnPreviousClick();
    // Writes both boxes to "View"; closes with OK.
    void btnOKClick();

private:
    TTable *tips_;
    bool startup_;
};
