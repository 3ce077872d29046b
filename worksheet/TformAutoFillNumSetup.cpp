// TformAutoFillNumSetup: the signed-number settings.

#include "TformAutoFillNumSetup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TformAutoFillNumSetup::TformAutoFillNumSetup(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformAutoFillNumSetup"));
    setWindowTitle(QStringLiteral("自动填写数字格式设置"));
    auto *layout = new QVBoxLayout(this);
    chkAddSign = new QCheckBox(QStringLiteral("正值数据前面加“+”号"), this);
    chkAddSign->setObjectName(QStringLiteral("chkAddSign"));
    chkNumNewLine = new QCheckBox(QStringLiteral("数据、正负号分行填写"), this);
    chkNumNewLine->setObjectName(QStringLiteral("chkNumNewLine"));
    layout->addWidget(chkAddSign);
    layout->addWidget(chkNumNewLine);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TformAutoFillNumSetup::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}
