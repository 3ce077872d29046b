/*
 * Shows and checks the auto-save settings. The constructor fills the controls from the "AutoSave"
 * section of the settings file. The tick box enables or disables the scope and interval controls.
 * OKBtnClick validates the interval before accepting. The caller then reads ItemIndex and
 * IntervalMinutes, which parse the same text with ToInteger.
 */
#include "TSetAutoSaveForm.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DialogButtons.h"
#include "TIniFile.h"
#include "Utility.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The standard text-to-integer conversion (as IsIntegerText accepts it):
// leading blanks, a sign, decimal digits or hexadecimal after "$", "x" or
// "0x".
int ToInteger(const QString &text, bool *ok) {
    *ok = false;
    // Only text that IsIntegerText accepts is parsed, so *ok stays false and 0 is returned for
    // anything else.
    if (!IsIntegerText(text))
        return 0;
    QString t = text.trimmed();
    bool negative = false;
    // The sign is stripped before the hex prefix, so "-0x10" gives -16 and "+$1F" gives 31.
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1);
    }
    int base = 10;
    for (const char *prefix : {"0x", "0X", "$", "x", "X"}) {
        if (t.startsWith(QLatin1String(prefix))) {
            t = t.mid(int(qstrlen(prefix)));
            base = 16;
            break;
        }
    }
    // toLongLong sets *ok, so an empty remainder after a prefix reports failure.
    const qint64 value = t.toLongLong(ok, base);
    return negative ? int(-value) : int(value);
}

} // namespace

TSetAutoSaveForm::TSetAutoSaveForm(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SetAutoSaveForm"));
    setWindowTitle(QStringLiteral("设置自动保存"));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::StyledPanel);
    checkUserAutoSave = new QCheckBox(QStringLiteral("启用自动保存"), Bevel1);
    checkUserAutoSave->setObjectName(QStringLiteral("checkUserAutoSave"));
    RadioGroup1 = new QGroupBox(QStringLiteral("保存范围："), Bevel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Each radio's id equals its index in items, so checkedId gives the item index directly, or -1
    // when none is checked.
    radioItems = new QButtonGroup(this);
    auto *radios = new QVBoxLayout(RadioGroup1);
    const QStringList items{QStringLiteral("所有打开的工程"), QStringLiteral("当前打开的工程"), QStringLiteral("当前文档")};
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), RadioGroup1);
        radio->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        radioItems->addButton(radio, i);
        radios->addWidget(radio);
    }
    auto *intervalLabel = new QLabel(QStringLiteral("保存时间间隔："), Bevel1);
    LabeledEdit1 = new QLineEdit(Bevel1);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    intervalLabel->setBuddy(LabeledEdit1);
    Label1 = new QLabel(QStringLiteral("分钟"), Bevel1);
    Label1->setObjectName(QStringLiteral("Label1"));

    auto *inner = new QGridLayout(Bevel1);
    inner->addWidget(checkUserAutoSave, 0, 0, 1, 3);
    inner->addWidget(RadioGroup1, 1, 0, 1, 3);
    inner->addWidget(intervalLabel, 2, 0);
    inner->addWidget(LabeledEdit1, 2, 1);
    inner->addWidget(Label1, 2, 2);

    OKBtn = DialogButton(this, "OKBtn", OkCaption, &TSetAutoSaveForm::OKBtnClick, EnterKey::Default);
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Bevel1);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}));

    connect(checkUserAutoSave, &QCheckBox::clicked, this, &TSetAutoSaveForm::checkUserAutoSaveClick);

    // Missing keys fall back to the CenterController defaults and to scope 0.
    const TIniFile ini(AppFolder::settingsFile());
    const QString section = QStringLiteral("AutoSave");
    checkUserAutoSave->setChecked(ini.ReadBool(section, QStringLiteral("UseAutoSave"), CenterController::DefaultUseAutoSave));
    SetItemIndex(ini.ReadInteger(section, QStringLiteral("AutoSaveMode"), 0));
    LabeledEdit1->setText(QString::number(ini.ReadInteger(section, QStringLiteral("Interval"), CenterController::DefaultAutoSaveInterval)));
    // The scope and interval controls start enabled only when the box is ticked, matching what
    // checkUserAutoSaveClick does on each click.
    RadioGroup1->setEnabled(checkUserAutoSave->isChecked());
    LabeledEdit1->setEnabled(checkUserAutoSave->isChecked());
}

int TSetAutoSaveForm::ItemIndex() const { return radioItems->checkedId(); }

void TSetAutoSaveForm::SetItemIndex(int index) {
    // An index with no button, such as a stored value of 5, leaves the current selection as it is.
    if (QAbstractButton *radio = radioItems->button(index))
        radio->setChecked(true);
}

int TSetAutoSaveForm::IntervalMinutes() const {
    bool ok = false;
    const int minutes = ToInteger(LabeledEdit1->text(), &ok);
    // Text that is not an integer gives 0, so the caller cannot tell it from a typed "0".
    return ok ? minutes : 0;
}

void TSetAutoSaveForm::checkUserAutoSaveClick() {
    const bool on = checkUserAutoSave->isChecked();
    RadioGroup1->setEnabled(on);
    LabeledEdit1->setEnabled(on);
    // When auto-save is switched off, an invalid interval is reset to "10", because OK no longer
    // checks it.
    if (!on && !IsIntegerText(LabeledEdit1->text()))
        LabeledEdit1->setText(QStringLiteral("10"));
}

void TSetAutoSaveForm::OKBtnClick() {
    // The interval is checked only while auto-save is on; when it is off, OK accepts whatever text
    // is there.
    if (checkUserAutoSave->isChecked()) {
        bool ok = false;
        const int minutes = ToInteger(LabeledEdit1->text(), &ok);
        if (!ok) {
            ShowMessageBox(QString(), QStringLiteral("请输入一个合理整数（2~120）。"), mkError, mbOK);
            LabeledEdit1->setFocus();
            return;
        }
        // Both ends are allowed: 2 and 120 pass, while 1 or 121 show the warning and keep the
        // dialog open.
        if (minutes < 2 || minutes > 120) {
            ShowMessageBox(QString(), QStringLiteral("存盘时间间隔不合理，请重新设定。"), mkWarning, mbOK);
            LabeledEdit1->setFocus();
            return;
        }
    }
    accept();
}
