/*
 * Builds the fixed-size one-line input dialog and maps OK to result 1 and Cancel to 2. Each time
 * it is shown, the prompt is resized to its text and the edit takes focus with its text selected,
 * so typing replaces any preset value.
 */
#include "TformInputQuery.h"

#include "DialogButtons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TformInputQuery::TformInputQuery(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formInputQuery"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(350, 95);

    lblprompt = new QLabel(this);
    lblprompt->setObjectName(QStringLiteral("lblprompt"));
    lblprompt->move(8, 9);

    edtInputString = new QLineEdit(this);
    edtInputString->setObjectName(QStringLiteral("edtInputString"));
    edtInputString->setGeometry(8, 27, 332, edtInputString->sizeHint().height());

    OKBtn = DialogButton(this, "OKBtn", OkCaption, &TformInputQuery::OKBtnClick, EnterKey::Default);
    OKBtn->setGeometry(70, 59, 75, 25);

    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, &TformInputQuery::reject, EnterKey::Never);
    CancelBtn->setGeometry(206, 59, 75, 25);

    setTabOrder(edtInputString, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

void TformInputQuery::OKBtnClick() { done(1); }

// Escape and the window's close button also reach reject, so they too give 2 rather than QDialog's
// 0.
void TformInputQuery::reject() { done(2); }

void TformInputQuery::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Sized after showing, so the label fits whatever prompt text was set since construction.
    lblprompt->adjustSize();
    edtInputString->setFocus();
    edtInputString->selectAll();
}
