/*
 * Builds the fixed-size property chooser: a non-editable combo, an add button, OK and Cancel. OK
 * closes with 1 only when a name is chosen; Cancel, Escape and closing give 2. Adding a property
 * first updates the combo, then the definitions and the drop-down list file, then the active
 * project's list. So a failed save still leaves the name chosen and appended.
 */
#include "TformProjPropList.h"

#include "DialogButtons.h"
#include "DropDownListFile.h"
#include "EIniFileException.h"
#include "IniFileBatch.h"
#include "MessageDialogTypes.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "PropertyDefinitions.h"
#include "TformAddProjectProperty.h"
#include "Utility.h"

#include <QComboBox>
#include <QPushButton>

TformProjPropList::TformProjPropList(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formProjPropList"));
    setWindowTitle(QStringLiteral("工程属性列表"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(290, 90);

    cbbProjPropList = new QComboBox(this);
    cbbProjPropList->setObjectName(QStringLiteral("cbbProjPropList"));
    cbbProjPropList->setEditable(false);
    cbbProjPropList->setGeometry(12, 14, 266, 22);

    btnAddNew = DialogButton(this, "btnAddNew", QStringLiteral("增加(&A)..."), &TformProjPropList::btnAddNewClick,
                             EnterKey::Never);
    btnAddNew->setGeometry(12, 54, 75, 25);

    btnOK = DialogButton(this, "btnOK", OkCaption, &TformProjPropList::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(118, 54, 75, 25);

    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformProjPropList::reject, EnterKey::Never);
    btnCancel->setGeometry(203, 54, 75, 25);
}

void TformProjPropList::LoadPropertyDefinitions() {
    cbbProjPropList->clear();
    cbbProjPropList->addItems(PropertyDefinitions().Names());
    // No entry is chosen after filling, so OK refuses until the user picks one.
    cbbProjPropList->setCurrentIndex(-1);
}

void TformProjPropList::btnOKClick() {
    // Refuses both index -1, as after a reload, and an empty entry text.
    if (cbbProjPropList->currentIndex() < 0 || cbbProjPropList->currentText().isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("请选择一个工程属性。"), mkError, mbOK);
        return;
    }
    done(1);
}

void TformProjPropList::btnAddNewClick() {
    QString name;
    if (!InputQueryDlg(QStringLiteral("新的工程属性"), QStringLiteral("请输入新的工程属性的名称："), name))
        return;
    name = name.trimmed();
    QString why;
    if (!TformAddProjectProperty::IsValidPropertyName(name, &why)) {
        ShowMessageBox(QStringLiteral("错误"), why, mkError, mbOK);
        return;
    }
    // MatchFixedString ignores case, so a name that differs from an entry only in case selects
    // that entry instead of adding a second one.
    const int existing = cbbProjPropList->findText(name, Qt::MatchFixedString);
    if (existing >= 0) {
        cbbProjPropList->setCurrentIndex(existing);
    } else {
        cbbProjPropList->addItem(name);
        cbbProjPropList->setCurrentIndex(cbbProjPropList->count() - 1);
    }
    try {
        PropertyDefinitions().Define(name, QString());
        // Only a name usable as an ini section gets a list of its own; any other name is still
        // defined.
        if (IniFileBatch::CanBeSection(name))
            DropDownListFile().CreateEmptyList(name);
    } catch (const EIniFileException &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能保存属性定义：") + e.message(), mkError, mbOK);
    }
    // Reached even when saving the definitions threw, so the project gets N= either way.
    if (ProjectFile *project = ProgramGlobals::activeProject())
        project->properties.append(name + u'=');
}

void TformProjPropList::reject() { done(2); }
