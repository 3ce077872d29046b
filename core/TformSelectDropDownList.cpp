/*
 * Builds a fixed-size modal picker over the names of the custom drop-down lists, with a tool
 * button that creates a new empty list and selects it. The constructor places the widgets by
 * absolute geometry, wires the buttons and fills the combo box once from the list file.
 * FillListNames and NewDropDownList are static, so other forms can run them on their own combo
 * box. OK ends the dialog with result 1 only when a name is selected; Cancel ends it with 2.
 */
#include "TformSelectDropDownList.h"

#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "DropDownListFile.h"
#include "EIniFileException.h"
#include "IniFileBatch.h"
#include "MessageDialogTypes.h"
#include "Utility.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TformSelectDropDownList::TformSelectDropDownList(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formSelectDropDownList"));
    setWindowTitle(QStringLiteral("选择下拉列表类型"));
    // This flag and setFixedSize below keep the dialog from being resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(300, 96);

    lbl1 = new QLabel(QStringLiteral("列表选择："), this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(12, 20, 64, 16);

    cbbDropDownList = new QComboBox(this);
    cbbDropDownList->setObjectName(QStringLiteral("cbbDropDownList"));
    cbbDropDownList->setEditable(false);
    cbbDropDownList->setGeometry(78, 16, 178, 22);

    btnNewDropDownList = new QToolButton(this);
    btnNewDropDownList->setObjectName(QStringLiteral("btnNewDropDownList"));
    btnNewDropDownList->setToolTip(QStringLiteral("创建新的列表类型"));
    btnNewDropDownList->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    btnNewDropDownList->setAutoRaise(true);
    btnNewDropDownList->setGeometry(262, 15, 24, 24);
    connect(btnNewDropDownList, &QToolButton::clicked, this, &TformSelectDropDownList::btnNewDropDownListClick);

    btnOK = DialogButton(this, "btnOK", OkCaption, &TformSelectDropDownList::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(126, 58, 75, 25);

    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformSelectDropDownList::reject, EnterKey::Never);
    btnCancel->setGeometry(211, 58, 75, 25);

    // Filling comes last, so the combo box already exists, and the first name, if any, is selected
    // before the dialog shows.
    FillListNames(cbbDropDownList);
}

void TformSelectDropDownList::FillListNames(QComboBox *box) {
    box->clear();
    box->addItems(DropDownListFile().ListNames());
    // An empty file leaves index -1, which btnOKClick refuses.
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

bool TformSelectDropDownList::NewDropDownList(QComboBox *box) {
    QString name;
    if (!InputQueryDlg(QStringLiteral("下拉列表名称"), QStringLiteral("请输入新的下拉列表名称："), name))
        return false;
    name = name.trimmed();
    if (name.isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("列表名称不能为空，请填写列表名称。"), mkError, mbOK);
        return false;
    }
    // The name must be usable as a section name of the list file. The message names ']' as the
    // character refused.
    if (!IniFileBatch::CanBeSection(name)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("列表名称不能包含“]”。"), mkError, mbOK);
        return false;
    }
    DropDownListFile file;
    if (file.HasList(name)) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("下拉列表\"%1\"已经存在。").arg(name), mkError, mbOK);
        return false;
    }
    // On a write failure the method returns before addItem, so the box gains no name the file
    // failed to store.
    try {
        file.CreateEmptyList(name);
    } catch (const EIniFileException &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能保存下拉列表：") + e.message(), mkError, mbOK);
        return false;
    }
    box->addItem(name);
    // The new name is appended at the end rather than sorted, and becomes the selection.
    box->setCurrentIndex(box->count() - 1);
    return true;
}

void TformSelectDropDownList::btnNewDropDownListClick() { NewDropDownList(cbbDropDownList); }

void TformSelectDropDownList::btnOKClick() {
    if (cbbDropDownList->currentIndex() < 0 || cbbDropDownList->currentText().isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("请选择一个下拉列表类型。"), mkError, mbOK);
        return;
    }
    done(1);
}

// Overriding reject makes Escape and Cancel both end with result 2 instead of QDialog's usual 0.
void TformSelectDropDownList::reject() { done(2); }

void TformSelectDropDownList::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // The dialog is centred on every show, after the base class has handled the event.
    CenterOnScreen(this);
}
