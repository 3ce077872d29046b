/*
 * Builds a fixed-size dialog in code and checks the entered property name only when OK is pressed.
 * The name's form is checked first through IsValidPropertyName, and then PropertyDefinitions must
 * not define it yet. OK closes with 1, and Cancel or the title bar closes with 2. The drop-down
 * combo is filled at construction through TformSelectDropDownList, and the tool button hands it to
 * NewDropDownList.
 */
#include "TformAddProjectProperty.h"

#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "IniFileBatch.h"
#include "MessageDialogTypes.h"
#include "PropertyDefinitions.h"
#include "TformSelectDropDownList.h"
#include "Utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TformAddProjectProperty::TformAddProjectProperty(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formAddProjectProperty"));
    setWindowTitle(QStringLiteral("增加属性名称"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(310, 170);

    lbl1 = new QLabel(QStringLiteral("列表选择："), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(12, 74, 64, 16);

    btnNewDropDownList = new QToolButton(this);
    btnNewDropDownList->setObjectName(QStringLiteral("btnNewDropDownList"));
    btnNewDropDownList->setToolTip(QStringLiteral("创建新的列表类型"));
    btnNewDropDownList->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    btnNewDropDownList->setAutoRaise(true);
    btnNewDropDownList->setGeometry(274, 69, 24, 24);
    connect(btnNewDropDownList, &QToolButton::clicked, this, &TformAddProjectProperty::btnNewDropDownListClick);

    lbledtPropertyNameLabel = new QLabel(QStringLiteral("属性名称："), this);
    lbledtPropertyNameLabel->setObjectName(QStringLiteral("lbledtPropertyNameLabel"));
    lbledtPropertyNameLabel->setGeometry(12, 8, 120, 16);
    lbledtPropertyName = new QLineEdit(this);
    lbledtPropertyName->setObjectName(QStringLiteral("lbledtPropertyName"));
    lbledtPropertyName->setGeometry(12, 26, 286, 22);
    lbledtPropertyNameLabel->setBuddy(lbledtPropertyName);

    cbbDropDownList = new QComboBox(this);
    cbbDropDownList->setObjectName(QStringLiteral("cbbDropDownList"));
    // Not editable, so a list can only be chosen, not typed.
    cbbDropDownList->setEditable(false);
    cbbDropDownList->setGeometry(78, 70, 190, 22);

    btnOK = DialogButton(this, "btnOK", OkCaption, &TformAddProjectProperty::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(138, 136, 75, 25);

    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformAddProjectProperty::reject, EnterKey::Never);
    btnCancel->setGeometry(223, 136, 75, 25);

    chkApplyOnlyCurrentProject = new QCheckBox(QStringLiteral("仅适用于当前工程"), this);
    chkApplyOnlyCurrentProject->setObjectName(QStringLiteral("chkApplyOnlyCurrentProject"));
    chkApplyOnlyCurrentProject->setToolTip(QStringLiteral("如果该属性应用于所有工程，请不要选中此项"));
    chkApplyOnlyCurrentProject->setGeometry(12, 104, 160, 17);
    chkApplyOnlyCurrentProject->setChecked(false);

    chkUseDropDown = new QCheckBox(QStringLiteral("使用下拉列表选择"), this);
    chkUseDropDown->setObjectName(QStringLiteral("chkUseDropDown"));
    chkUseDropDown->setGeometry(12, 52, 160, 17);
    chkUseDropDown->setChecked(true);
    // The connection is made after the box is checked, so the combo keeps its default enabled
    // state and follows only later toggles.
    connect(chkUseDropDown, &QCheckBox::toggled, this, &TformAddProjectProperty::chkUseDropDownClick);

    // Tab runs from the name through the check boxes and the list to OK and then Cancel.
    setTabOrder(lbledtPropertyName, chkUseDropDown);
    setTabOrder(chkUseDropDown, cbbDropDownList);
    setTabOrder(cbbDropDownList, chkApplyOnlyCurrentProject);
    setTabOrder(chkApplyOnlyCurrentProject, btnOK);
    setTabOrder(btnOK, btnCancel);

    TformSelectDropDownList::FillListNames(cbbDropDownList);
}

QString TformAddProjectProperty::PropertyName() const { return lbledtPropertyName->text().trimmed(); }

// Both checks use the trimmed text, as PropertyName returns it. why is written only on failure,
// and must then point at a string.
bool TformAddProjectProperty::IsValidPropertyName(const QString &text, QString *why) {
    if (text.trimmed().isEmpty()) {
        *why = QStringLiteral("属性名称不能为空。");
        return false;
    }
    // IniFileBatch::CanBeKey decides the name's form, and any refusal gets this one message.
    if (!IniFileBatch::CanBeKey(text.trimmed())) {
        *why = QStringLiteral("属性名称不能包含“=”，也不能以“[”或“;”开头。");
        return false;
    }
    return true;
}

void TformAddProjectProperty::btnNewDropDownListClick() { TformSelectDropDownList::NewDropDownList(cbbDropDownList); }

// Unchecking only disables the combo; the caller still reads chkUseDropDown to learn whether the
// combo's text applies.
void TformAddProjectProperty::chkUseDropDownClick() { cbbDropDownList->setEnabled(chkUseDropDown->isChecked()); }

void TformAddProjectProperty::btnOKClick() {
    const QString name = PropertyName();
    QString why;
    // On either refusal the dialog stays open, with focus back on the name.
    if (!IsValidPropertyName(name, &why)) {
        ShowMessageBox(QStringLiteral("错误"), why, mkError, mbOK);
        lbledtPropertyName->setFocus();
        return;
    }
    // A new PropertyDefinitions is asked on each press, so a property defined since the dialog
    // opened is still caught.
    if (PropertyDefinitions().IsDefined(name)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("属性\"%1\"已经存在。").arg(name), mkError, mbOK);
        lbledtPropertyName->setFocus();
        return;
    }
    // Nothing is stored here; a result of 1 tells the caller to read the entered choices.
    done(1);
}

void TformAddProjectProperty::reject() { done(2); }

void TformAddProjectProperty::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred each time it shows, and the name then takes focus so typing can start at once.
    CenterOnScreen(this);
    lbledtPropertyName->setFocus();
}
