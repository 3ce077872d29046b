/*
 * Builds the fixed-size project password dialog from absolutely placed controls. It ticks the box
 * and enables the edits only when the active project has a non-empty "Password" property.
 * OKBtnClick then decides whether OK may close. EnableEdits ties both labels and edits to the box
 * and empties the edits when the box is cleared. FocusFirstEdit sends the user back to the first
 * edit after a mismatch or a declined removal. Cancel closes as rejected.
 */
#include "TformProjectPassword.h"

#include "ConfirmMessageBox.h"
#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "Utility.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TformProjectPassword::TformProjectPassword(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formProjectPassword"));
    setWindowTitle(QStringLiteral("设置工程密码"));
    // The fixed-size hint and setFixedSize keep the window from being resized, since every control
    // below is placed by fixed coordinates.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(284, 150);

    lbl1 = new QLabel(QStringLiteral("输入密码："), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(16, 42, 70, 18);
    lbl2 = new QLabel(QStringLiteral("重输确认："), this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setGeometry(16, 74, 70, 18);

    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setGeometry(88, 40, 180, 22);
    lbl1->setBuddy(edtPassword);

    OKBtn = DialogButton(this, "OKBtn", OkCaption, &TformProjectPassword::OKBtnClick, EnterKey::Default);
    OKBtn->setGeometry(112, 112, 75, 25);

    // Enter never triggers Cancel. It closes with Rejected, so the caller stores nothing.
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, [this] { done(QDialog::Rejected); }, EnterKey::Never);
    CancelBtn->setGeometry(194, 112, 75, 25);

    chkSetPassword = new QCheckBox(QStringLiteral("启用密码"), this);
    chkSetPassword->setObjectName(QStringLiteral("chkSetPassword"));
    chkSetPassword->setGeometry(16, 12, 120, 18);
    // clicked fires only on a user click, not on the setChecked call below, so the constructor
    // calls EnableEdits itself.
    connect(chkSetPassword, &QCheckBox::clicked, this, &TformProjectPassword::chkSetPasswordClick);

    edtRePassword = new QLineEdit(this);
    edtRePassword->setObjectName(QStringLiteral("edtRePassword"));
    edtRePassword->setEchoMode(QLineEdit::Password);
    edtRePassword->setGeometry(88, 72, 180, 22);
    lbl2->setBuddy(edtRePassword);

    setTabOrder(chkSetPassword, edtPassword);
    setTabOrder(edtPassword, edtRePassword);
    setTabOrder(edtRePassword, OKBtn);
    setTabOrder(OKBtn, CancelBtn);

    // With no active project, the dialog opens as if the project had no password: box unticked,
    // edits disabled and empty.
    const ProjectFile *project = ProgramGlobals::activeProject();
    const bool hasPassword = project && !project->GetSysProperty(QStringLiteral("Password")).isEmpty();
    chkSetPassword->setChecked(hasPassword);
    EnableEdits(hasPassword);
}

void TformProjectPassword::SetCurrentPassword(const QString &password) {
    // When the password is off, the edits stay empty and disabled, so a handed-in password is
    // dropped.
    if (!chkSetPassword->isChecked())
        return;
    edtPassword->setText(password);
    edtRePassword->setText(password);
}

void TformProjectPassword::EnableEdits(bool enabled) {
    for (QWidget *w : std::initializer_list<QWidget *>{lbl1, lbl2, edtPassword, edtRePassword})
        w->setEnabled(enabled);
    // Clearing here keeps edtPassword empty whenever the box is off, which is the value the caller
    // stores for "no password".
    if (!enabled) {
        edtPassword->clear();
        edtRePassword->clear();
    }
}

void TformProjectPassword::FocusFirstEdit() {
    edtPassword->selectAll();
    edtPassword->setFocus();
}

void TformProjectPassword::chkSetPasswordClick() { EnableEdits(chkSetPassword->isChecked()); }

void TformProjectPassword::OKBtnClick() {
    if (!chkSetPassword->isChecked()) {
        done(QDialog::Accepted);
        return;
    }
    // Mismatch is checked before emptiness. For example, "abc" against an empty second edit gives
    // the mismatch warning, not the removal question.
    if (edtPassword->text() != edtRePassword->text()) {
        ShowMessageBox(QStringLiteral("警告"), QStringLiteral("两次输入的密码不相同，请重新输入。"), mkWarning, mbOK);
        FocusFirstEdit();
        return;
    }
    // Both edits empty with the box ticked means removing the password. Answering No keeps the
    // dialog open.
    if (edtPassword->text().isEmpty()) {
        // Removing the password is asked even with information dialogs off.
        if (ShowConfirmMessageBox(QStringLiteral("确认"), QStringLiteral("确实需要取消工程的密码？"), mkQuestion,
                                  mbYes | mbNo) == mrYes) {
            done(QDialog::Accepted);
            return;
        }
        FocusFirstEdit();
        return;
    }
    // Both edits match and are non-empty, so the new password is accepted.
    done(QDialog::Accepted);
}

void TformProjectPassword::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Runs after the base show handling, so the dialog is recentred each time it appears.
    CenterOnScreen(this);
}
