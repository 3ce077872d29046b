// TformAddRemarkConfirm: the question whether a new remark joins the library.

#include "TformAddRemarkConfirm.h"

#include "DialogButtons.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

// Builds a prompt row, two exclusive radio groups and OK/Cancel, placed top to bottom in one
// vertical layout.
TformAddRemarkConfirm::TformAddRemarkConfirm(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformAddRemarkConfirm"));
    setWindowTitle(QStringLiteral("加入到评语库"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    img1 = new QLabel(this);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    img1->setAlignment(Qt::AlignTop);
    lblPrompt = new QLabel(this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    lblPrompt->setMinimumWidth(320);
    top->addWidget(img1);
    top->addWidget(lblPrompt, 1);
    layout->addLayout(top);

    rg1 = new QGroupBox(QStringLiteral("选项"), this);
    rg1->setObjectName(QStringLiteral("rg1"));
    // The ids 0..2 follow optionTexts and are what ChosenOption returns.
    rg1Items = new QButtonGroup(rg1);
    auto *options = new QVBoxLayout(rg1);
    const QString optionTexts[] = {QStringLiteral("将此评语加入到通用评语库，所有单元格都可使用。"),
                                   QStringLiteral("将此评语加入到专属评语库，仅本单元格可使用。"),
                                   QStringLiteral("不加入到评语库。")};
    for (int i = 0; i < 3; ++i) {
        auto *item = new QRadioButton(optionTexts[i], rg1);
        rg1Items->addButton(item, i);
        options->addWidget(item);
    }
    // Starts on the general library, so a plain OK adds the remark there.
    rg1Items->button(0)->setChecked(true);
    layout->addWidget(rg1);

    rg2 = new QGroupBox(QStringLiteral("评语结论"), this);
    rg2->setObjectName(QStringLiteral("rg2"));
    // The ids here only place the buttons; ChosenVerdict returns the button text.
    rg2Items = new QButtonGroup(rg2);
    auto *verdicts = new QGridLayout(rg2);
    const QString verdictTexts[] = {QStringLiteral("合格"), QStringLiteral("不合格"), QStringLiteral("/")};
    for (int i = 0; i < 3; ++i) {
        auto *item = new QRadioButton(verdictTexts[i], rg2);
        rg2Items->addButton(item, i);
        verdicts->addWidget(item, 0, i);
    }
    // Starts on "/", the third verdict.
    rg2Items->button(2)->setChecked(true);
    layout->addWidget(rg2);

    btnOK = DialogButton(this, "btnOK", OkCaption, [this] { done(1); }, EnterKey::Default);
    // Cancel goes through reject and gives QDialog's rejected code 0; only OK gives 1.
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject);
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
}

// checkedId returns -1 only when no button is checked; one is checked from construction on.
int TformAddRemarkConfirm::ChosenOption() const { return rg1Items->checkedId(); }

QString TformAddRemarkConfirm::ChosenVerdict() const {
    QAbstractButton *chosen = rg2Items->checkedButton();
    // Falls back to "/", the same as the initial verdict.
    return chosen ? chosen->text() : QStringLiteral("/");
}

void TformAddRemarkConfirm::showEvent(QShowEvent *event) {
    // Moving after the base showEvent uses the dialog's final size, e.g. an owner centre of
    // (500,400) and a rect centre of (200,100) put the top-left at (300,300).
    QDialog::showEvent(event);
    // Centred on the window that asks.
    if (QWidget *owner = parentWidget())
        move(owner->window()->frameGeometry().center() - rect().center());
}
