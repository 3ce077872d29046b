// TformMultiCellRemark: one remark for several cells.

#include "TformMultiCellRemark.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TformMultiCellRemark::TformMultiCellRemark(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformMultiCellRemark"));
    setWindowTitle(QStringLiteral("评语"));
    auto *layout = new QVBoxLayout(this);
    mmo1 = new QPlainTextEdit(this);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(mmo1, 1);

    rg1 = new QGroupBox(QStringLiteral("评语结论"), this);
    rg1->setObjectName(QStringLiteral("rg1"));
    rg1Items = new QButtonGroup(rg1);
    auto *verdicts = new QHBoxLayout(rg1);
    const QString texts[] = {QStringLiteral("合格"), QStringLiteral("不合格"), QStringLiteral("/")};
    for (int i = 0; i < 3; ++i) {
        auto *item = new QRadioButton(texts[i], rg1);
        rg1Items->addButton(item, i);
        verdicts->addWidget(item);
    }
    rg1Items->button(0)->setChecked(true);
    layout->addWidget(rg1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TformMultiCellRemark::Conclusion() const {
    QAbstractButton *chosen = rg1Items->checkedButton();
    return chosen ? chosen->text() : QStringLiteral("合格");
}
