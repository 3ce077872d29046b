// TformAutoFillNumSetup: the signed-number settings.

#include "TformAutoFillNumSetup.h"

#include "DialogButtons.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Both boxes start unchecked for the caller to set; OK closes with 1, Cancel with 2.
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
    btnOK = DialogButton(this, "btnOK", OkCaption, [this] { done(1); }, EnterKey::Default);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, [this] { done(2); });
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
}

void TformAutoFillNumSetup::showEvent(QShowEvent *event) {
    // The base showEvent runs first so rect() has the shown size.
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}
