#pragma once
// "输入密码": asks for a project's current password. It has no behaviour of
// its own: the caller shows it (Modal::exec), and after OK (1) reads the
// text of Password and checks it with ProjectPassword::Matches. Label1's
// text may be replaced by the caller.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *Password = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
