#include "TFormDocumnentTips.h"

#include <QHBoxLayout>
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
    btn1 = new QPushButton(QStringLiteral("确定(&O)"), pnl1);
    btn1->setObjectName(QStringLiteral("btn1"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), pnl1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout(pnl1);
    buttons->addStretch();
    buttons->addWidget(btn1);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(redt1, 1);
    layout->addWidget(pnl1);
    connect(btn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
