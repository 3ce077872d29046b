// TformAutoFillConfirm: the settings of one run of sample values.

#include "TformAutoFillConfirm.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "MessageDialogTypes.h"
#include "TIniFile.h"
#include "Utility.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

// The two edits are filled from the settings file, "1.0" and "0" when a key is absent; the
// overwrite box starts unchecked.
TformAutoFillConfirm::TformAutoFillConfirm(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformAutoFillConfirm"));
    setWindowTitle(QStringLiteral("样本数据设置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("自动填数字");
    lbledtRange = new QLineEdit(ini.ReadString(section, QStringLiteral("Range"), QStringLiteral("1.0")), this);
    lbledtRange->setObjectName(QStringLiteral("lbledtRange"));
    lbledtPrecision = new QLineEdit(ini.ReadString(section, QStringLiteral("Precision"), QStringLiteral("0")), this);
    lbledtPrecision->setObjectName(QStringLiteral("lbledtPrecision"));
    form->addRow(QStringLiteral("数据偏差范围（相对于标准值）："), lbledtRange);
    form->addRow(QStringLiteral("保留小数的位数："), lbledtPrecision);
    layout->addLayout(form);
    chkOverwrite = new QCheckBox(QStringLiteral("覆盖现有值"), this);
    chkOverwrite->setObjectName(QStringLiteral("chkOverwrite"));
    layout->addWidget(chkOverwrite);
    btnOK = DialogButton(this, "btnOK", OkCaption, &TformAutoFillConfirm::btnOKClick);
    // Cancel closes with 2 and checks nothing.
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, [this] { done(2); });
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
}

// The checks run in order and the first that fails is reported. E.g. range "0" gives the band
// message. Range "2" with decimals "-1" gives the decimals message. Range "abc" gives the general
// message whatever the decimals say.
void TformAutoFillConfirm::btnOKClick() {
    // Shows the error and focuses the edit to correct; the dialog stays open because done is not
    // called.
    const auto refuse = [](const QString &text, QLineEdit *edit) {
        ShowMessageBox(QStringLiteral("错误"), text, mkError, mbOK);
        edit->setFocus();
    };
    bool rangeRead = false, precisionRead = false;
    const double range = lbledtRange->text().trimmed().toDouble(&rangeRead);
    // A whole number only: "2.5" or "" fails to read and ends in the general message.
    const int precision = lbledtPrecision->text().trimmed().toInt(&precisionRead);
    // "inf" and "nan" read as numbers but are none.
    rangeRead = rangeRead && std::isfinite(range);
    if (rangeRead && range <= 0)
        refuse(QStringLiteral("偏差范围必须为一大于0的数字！"), lbledtRange);
    else if (rangeRead && precisionRead && precision < 0)
        refuse(QStringLiteral("小数位数必须为一不小于0的整数！"), lbledtPrecision);
    else if (!rangeRead || !precisionRead || (resultsFinite && !resultsFinite(range, chkOverwrite->isChecked())))
        refuse(QStringLiteral("数字不合法！"), lbledtRange);
    else
        done(1);
}

void TformAutoFillConfirm::showEvent(QShowEvent *event) {
    // Moving after the base showEvent centres the dialog at its final size on the owner's
    // top-level window.
    QDialog::showEvent(event);
    // Centred on the window that asks.
    if (QWidget *owner = parentWidget())
        move(owner->window()->frameGeometry().center() - rect().center());
}
