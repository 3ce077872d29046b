/*
 * Builds the tip editor: a text area above a row with the OK and Cancel buttons, which close the
 * dialog as accepted or rejected.
 */
#include "TFormDocumnentTips.h"

#include "DialogButtons.h"

#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFormDocumnentTips::TFormDocumnentTips(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("FormDocumnentTips"));
    setWindowTitle(QStringLiteral("提示信息"));
    redt1 = new QTextEdit(this);
    redt1->setObjectName(QStringLiteral("redt1"));
    redt1->setMinimumSize(420, 240);
    pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    btn1 = DialogButton(this, "btn1", OkCaption, &QDialog::accept);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject);
    pnl1->setLayout(ButtonRow({btn1, btnCancel}));
    auto *layout = new QVBoxLayout(this);
    // A stretch of 1 makes the text area take all extra height, so the buttons stay at the bottom.
    layout->addWidget(redt1, 1);
    layout->addWidget(pnl1);
}
