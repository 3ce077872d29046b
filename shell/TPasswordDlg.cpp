/*
 * Lays out the password prompt at fixed coordinates in a fixed-size window. OK is the Enter-key
 * default and ends with Accepted. Cancel never takes Enter and ends with Rejected. Each showing
 * centres the dialog and focuses the password field.
 */
#include "TPasswordDlg.h"

#include "DialogButtons.h"
#include "DialogPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TPasswordDlg::TPasswordDlg(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("输入密码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(273, 121);

    Label1 = new QLabel(QStringLiteral("请输入工程当前密码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 10, 250, 18);

    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setGeometry(12, 34, 249, 22);
    // The buddy lets the label's mnemonic, if any, move focus to the field.
    Label1->setBuddy(Password);

    OKBtn = DialogButton(this, "OKBtn", OkCaption, [this] { done(QDialog::Accepted); }, EnterKey::Default);
    OKBtn->setGeometry(100, 80, 75, 25);

    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, [this] { done(QDialog::Rejected); }, EnterKey::Never);
    CancelBtn->setGeometry(186, 80, 75, 25);
}

// Centring runs after the base show, so it uses the size the dialog actually has. Focus is set on
// every show, not only the first.
void TPasswordDlg::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    CenterOnScreen(this);
    Password->setFocus();
}
