#pragma once
// The one-line input dialog behind InputQueryDlg: a prompt, an edit, OK
// (result 1, the default button) and Cancel (result 2).

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TformInputQuery : public QDialog {
    Q_OBJECT
public:
    explicit TformInputQuery(QWidget *owner = nullptr);

    QLabel *lblprompt = nullptr;
    QLineEdit *edtInputString = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

public slots:
    void OKBtnClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
};
