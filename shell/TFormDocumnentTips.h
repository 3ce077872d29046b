#pragma once
// "提示信息": edits the tip text of a template ("设置提示信息"). The caller
// fills redt1 before showing it and reads it after OK.

#include <QDialog>

class QPushButton;
class QTextEdit;
class QWidget;

class TFormDocumnentTips : public QDialog {
    Q_OBJECT
public:
    explicit TFormDocumnentTips(QWidget *owner = nullptr);

    QTextEdit *redt1 = nullptr;
    QWidget *pnl1 = nullptr;
    QPushButton *btn1 = nullptr;
    QPushButton *btnCancel = nullptr;
};
