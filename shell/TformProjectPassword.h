#pragma once
// "设置工程密码": switches the active project's password on or off and sets
// it. The caller shows it (Modal::exec) and after OK (1) stores the text of
// edtPassword, which is empty when the password is switched off.
//
// The stored password is a hash, so the dialog cannot show it: a caller
// that has just had the current password typed (TPasswordDlg) hands that
// text to SetCurrentPassword, and the edits show it as they would show the
// stored password.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TformProjectPassword : public QDialog {
    Q_OBJECT
public:
    // Reads whether the project on the navigator's active page has a
    // password and prepares the controls: with one, "启用密码" ticked and
    // labels and edits enabled; without, all disabled and the edits empty.
    explicit TformProjectPassword(QWidget *owner = nullptr);

    // Shows the current password (as typed by the user) in both edits.
    void SetCurrentPassword(const QString &password);

    QLabel *lbl1 = nullptr;
    QLabel *lbl2 = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QCheckBox *chkSetPassword = nullptr;
    QLineEdit *edtRePassword = nullptr;

public slots:
    // Ticking enables labels and edits; unticking disables them and empties
    // the edits.
    void chkSetPasswordClick();
    // Closes with OK when the password is switched off, when both edits
    // agree on a new password, or when both are empty and the user confirms
    // removing the password; otherwise stays open with the first edit
    // selected.
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void EnableEdits(bool enabled);
    void FocusFirstEdit();
};
