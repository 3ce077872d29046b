#include "TformInputQuery.h"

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

    OKBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(70, 59, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TformInputQuery::OKBtnClick);

    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(206, 59, 75, 25);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &TformInputQuery::reject);

    setTabOrder(edtInputString, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
}

void TformInputQuery::OKBtnClick() { done(1); }

void TformInputQuery::reject() { done(2); }

void TformInputQuery::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    lblprompt->adjustSize();
    edtInputString->setFocus();
    edtInputString->selectAll();
}
