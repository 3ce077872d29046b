// TformMultiCellRemark: one remark for several cells.

#include "TformMultiCellRemark.h"

#include "DialogButtons.h"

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
    // The scroll bar is always shown.
    mmo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(mmo1, 1);

    rg1 = new QGroupBox(QStringLiteral("评语结论"), this);
    rg1->setObjectName(QStringLiteral("rg1"));
    rg1Items = new QButtonGroup(rg1);
    auto *verdicts = new QHBoxLayout(rg1);
    const QString texts[] = {QStringLiteral("合格"), QStringLiteral("不合格"), QStringLiteral("/")};
    // The ids 0 to 2 follow the texts' order.
    for (int i = 0; i < 3; ++i) {
        auto *item = new QRadioButton(texts[i], rg1);
        rg1Items->addButton(item, i);
        verdicts->addWidget(item);
    }
    // "合格" starts checked, so Conclusion gives it when the user picks nothing.
    rg1Items->button(0)->setChecked(true);
    layout->addWidget(rg1);

    btnOK = DialogButton(this, "btnOK", OkCaption, [this] { done(1); }, EnterKey::Default);
    // Cancel goes through QDialog::reject and ends with 0; only 1 counts as OK.
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject, EnterKey::Never);
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
}

QString TformMultiCellRemark::Conclusion() const {
    QAbstractButton *chosen = rg1Items->checkedButton();
    // The group is exclusive by default, so at most one button is checked; with none, "合格" is
    // returned.
    return chosen ? chosen->text() : QStringLiteral("合格");
}
