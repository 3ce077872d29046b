/*
 * Edits a project's properties as name=value rows in a grid, binding each row whose property
 * definition names a drop-down list to that list's items. Rows come from the shared definitions or
 * from a project and stay only in the grid until SaveToProject writes them. Add, delete, the value
 * memory and import write the definition settings and the list file at once. offered_ keeps each
 * row's value as last loaded or offered, so CommitEdits asks about a value only after it changes.
 * RememberValue then stores the value in a list and spreads the new items to every row sharing
 * that list.
 */
#include "TframeProjProp.h"

#include "ConfirmMessageBox.h"
#include "DropDownListFile.h"
#include "EIniFileException.h"
#include "EKARException.h"
#include "EProjectError.h"
#include "IniFileBatch.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "NameValueLines.h"
#include "ProjectFile.h"
#include "PropertyDefinitions.h"
#include "PropertyExportFile.h"
#include "TValueListEditor.h"
#include "TformAddProjectProperty.h"
#include "TformSelectDropDownList.h"
#include "Utility.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPropertyFileFilter = QStringLiteral("工程属性输出文件(*.prp)|*.prp|所有文件(*.*)|*.*");

// Takes the message from the project's own exception types, else decodes what() from the local
// 8-bit encoding.
QString errorText(const std::exception &e) {
    if (const auto *k = dynamic_cast<const EKARException *>(&e))
        return k->Message();
    if (const auto *p = dynamic_cast<const EProjectError *>(&e))
        return p->Message();
    if (const auto *i = dynamic_cast<const EIniFileException *>(&e))
        return i->message();
    return QString::fromLocal8Bit(e.what());
}

void showError(const QString &text) { ShowMessageBox(QStringLiteral("错误"), text, mkError, mbOK); }

} // namespace

TframeProjProp::TframeProjProp(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("frmProjProp"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    resize(408, 265);

    actionAdd = new QAction(QStringLiteral("增加属性(&A)..."), this);
    actionAdd->setObjectName(QStringLiteral("actionAdd"));
    actionAdd->setToolTip(QStringLiteral("增加属性"));
    actionAdd->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    connect(actionAdd, &QAction::triggered, this, &TframeProjProp::actionAddExecute);
    actionDelete = new QAction(QStringLiteral("删除属性(&D)"), this);
    actionDelete->setObjectName(QStringLiteral("actionDelete"));
    actionDelete->setToolTip(QStringLiteral("删除属性"));
    actionDelete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(actionDelete, &QAction::triggered, this, &TframeProjProp::actionDeleteExecute);
    actionModify = new QAction(QStringLiteral("修改属性名称(&M)..."), this);
    actionModify->setObjectName(QStringLiteral("actionModify"));
    actionModify->setToolTip(QStringLiteral("修改属性名称"));
    actionModify->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(actionModify, &QAction::triggered, this, &TframeProjProp::actionModifyExecute);

    tlbEditTools = new QToolBar(this);
    tlbEditTools->setObjectName(QStringLiteral("tlbEditTools"));
    tlbEditTools->setIconSize(QSize(24, 24));
    auto addButton = [this](const QString &name) {
        auto *button = new QToolButton(tlbEditTools);
        button->setObjectName(name);
        button->setAutoRaise(true);
        tlbEditTools->addWidget(button);
        return button;
    };
    toolbtnAdd = addButton(QStringLiteral("toolbtnAdd"));
    toolbtnAdd->setDefaultAction(actionAdd);
    toolbtnDelete = addButton(QStringLiteral("toolbtnDelete"));
    toolbtnDelete->setDefaultAction(actionDelete);
    toolbtnModifyKey = addButton(QStringLiteral("toolbtnModifyKey"));
    toolbtnModifyKey->setDefaultAction(actionModify);
    toolbtnImport = addButton(QStringLiteral("toolbtnImport"));
    toolbtnImport->setToolTip(QStringLiteral("导入属性定义文件"));
    toolbtnImport->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(toolbtnImport, &QToolButton::clicked, this, &TframeProjProp::toolbtnImportClick);
    toolbtnExport = addButton(QStringLiteral("toolbtnExport"));
    toolbtnExport->setToolTip(QStringLiteral("导出属性定义文件"));
    toolbtnExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(toolbtnExport, &QToolButton::clicked, this, &TframeProjProp::toolbtnExportClick);

    vlstedtProjectProp = new TValueListEditor(this);
    vlstedtProjectProp->setObjectName(QStringLiteral("vlstedtProjectProp"));
    vlstedtProjectProp->setFont(QFont(QStringLiteral("宋体"), 9));
    vlstedtProjectProp->horizontalHeader()->setStretchLastSection(false);
    vlstedtProjectProp->setColumnWidth(0, 129);
    vlstedtProjectProp->setColumnWidth(1, 274);
    connect(vlstedtProjectProp, &TValueListEditor::enterPressed, this, &TframeProjProp::vlstedtProjectPropKeyPress);

    pmProjProp = new QMenu(this);
    pmProjProp->setObjectName(QStringLiteral("pmProjProp"));
    // Menu items copy the icon and text of their actions and trigger them, so the popup and the
    // toolbar run the same handler.
    auto menuItem = [this](const QString &name, QAction *action) {
        QAction *item = pmProjProp->addAction(action->icon(), action->text());
        item->setObjectName(name);
        connect(item, &QAction::triggered, action, &QAction::trigger);
        return item;
    };
    mnuAddProperty = menuItem(QStringLiteral("mnuAddProperty"), actionAdd);
    mnuDelete = menuItem(QStringLiteral("mnuDelete"), actionDelete);
    mnuModifyKey = menuItem(QStringLiteral("mnuModifyKey"), actionModify);
    vlstedtProjectProp->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position arrives in viewport coordinates, so it is mapped from the viewport, not
    // the grid, to place the popup under the cursor.
    connect(vlstedtProjectProp, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmProjProp->popup(vlstedtProjectProp->viewport()->mapToGlobal(at)); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tlbEditTools);
    layout->addWidget(vlstedtProjectProp);
}

// The grid's events must not reach a frame that is being taken apart.
TframeProjProp::~TframeProjProp() { vlstedtProjectProp->blockSignals(true); }

// --- Loading and saving ---------------------------------------------------------------

// A row whose property is bound to a list offers that list's items; a list
// the file lacks gives an empty drop-down.
void TframeProjProp::BindRowDropDown(int row) {
    const QString name = vlstedtProjectProp->Key(row);
    if (name.isEmpty())
        return;
    // A new PropertyDefinitions object is made for each row. A name with no bound list leaves the
    // row without a pick list.
    const QString list = PropertyDefinitions().ListName(name);
    if (!list.isEmpty())
        vlstedtProjectProp->SetPickList(row, DropDownListFile().Items(list));
}

void TframeProjProp::LoadPropertyDefinitions() {
    for (const QString &name : PropertyDefinitions().Names())
        BindRowDropDown(vlstedtProjectProp->AppendRow(name, QString()));
    // Loaded values count as already offered, so a later CommitEdits asks only about values the
    // user changes.
    MarkValuesOffered();
}

void TframeProjProp::LoadFromProject(ProjectFile *project) {
    if (!project)
        return;
    for (const QString &line : project->properties) {
        const QString name = NameValueLines::NameOf(line);
        BindRowDropDown(vlstedtProjectProp->AppendRow(name, NameValueLines::Value(project->properties, name)));
    }
    MarkValuesOffered();
}

bool TframeProjProp::SaveToProject(ProjectFile *project) {
    if (!project)
        return false;
    // The open cell editor is committed first, so a value still being typed is part of what gets
    // saved.
    vlstedtProjectProp->CommitEditor();
    // The list is replaced before the write. If the write fails, the project still holds the
    // grid's rows in memory for its next save.
    project->properties = Strings();
    try {
        project->WriteProperties(false);
    } catch (const std::exception &e) {
        project->SetModified(true);
        showError(QStringLiteral("保存工程属性失败：") + errorText(e));
        return false;
    }
    return true;
}

QStringList TframeProjProp::Strings() const { return vlstedtProjectProp->Strings(); }

// --- Add, delete, rename ------------------------------------------------------------------

void TframeProjProp::actionAddExecute() {
    TformAddProjectProperty form;
    if (Modal::exec(&form) != 1)
        return;
    const QString name = form.PropertyName();
    const bool useDropDown = form.chkUseDropDown->isChecked();
    // When the drop-down option is unticked, the list name is empty, and Define receives it as is.
    const QString list = useDropDown ? form.cbbDropDownList->currentText() : QString();
    // A property the grid has already (one of this project only) keeps its
    // one row: a second row of that name would hide its value.
    int row = vlstedtProjectProp->FindRow(name);
    if (row < 0)
        row = vlstedtProjectProp->AppendRow(name, QString());
    if (useDropDown)
        vlstedtProjectProp->SetPickList(row, list.isEmpty() ? QStringList() : DropDownListFile().Items(list));
    // The property is defined in the settings only when it applies beyond this project. A failed
    // write is reported, but the row stays.
    if (!form.chkApplyOnlyCurrentProject->isChecked()) {
        try {
            PropertyDefinitions().Define(name, list);
        } catch (const EIniFileException &e) {
            showError(QStringLiteral("不能保存属性定义：") + e.message());
        }
    }
}

void TframeProjProp::actionDeleteExecute() {
    const int row = vlstedtProjectProp->currentRow();
    if (row < 0 || row >= vlstedtProjectProp->PropertyCount())
        return;
    const QString key = vlstedtProjectProp->Key(row);
    // A row with an empty name is deleted without asking.
    if (!key.isEmpty() && ShowConfirmMessageBox(QStringLiteral("确认删除"), QStringLiteral("确实删除属性") + key + QStringLiteral("？"),
                                                 mkWarning, mbYes | mbNo) != mrYes)
        return;
    vlstedtProjectProp->DeleteRow(row);
    PropertyDefinitions definitions;
    // The second question, about the shared definition, comes only for a named, defined property.
    // Answering No removes the row from this project alone.
    if (key.isEmpty() || !definitions.IsDefined(key))
        return;
    if (ShowConfirmMessageBox(QStringLiteral("确认"), QStringLiteral("其他工程也不再使用这个属性？"), mkQuestion, mbYes | mbNo) !=
        mrYes)
        return;
    try {
        definitions.Remove(key);
    } catch (const EIniFileException &e) {
        showError(QStringLiteral("不能保存属性定义：") + e.message());
    }
}

void TframeProjProp::actionModifyExecute() {
    const int row = vlstedtProjectProp->currentRow();
    if (row < 0 || row >= vlstedtProjectProp->PropertyCount())
        return;
    QString name = vlstedtProjectProp->Key(row);
    // The input box starts with the current name; cancelling leaves the row unchanged.
    if (!InputQueryDlg(QStringLiteral("属性名称"), QStringLiteral("请输入新的属性名称："), name))
        return;
    name = name.trimmed();
    QString why;
    if (!TformAddProjectProperty::IsValidPropertyName(name, &why)) {
        showError(why);
        return;
    }
    // Duplicates are checked case-insensitively against every other row, so a row can be renamed
    // to a different letter case of its own name.
    for (int other = 0; other < vlstedtProjectProp->PropertyCount(); ++other) {
        if (other != row && vlstedtProjectProp->Key(other).compare(name, Qt::CaseInsensitive) == 0) {
            showError(QStringLiteral("属性\"%1\"已经存在。").arg(name));
            return;
        }
    }
    vlstedtProjectProp->SetKey(row, name);
}

// --- Grid events ----------------------------------------------------------------------------

// Values are offered to the lists only when an edit is committed (Enter or
// the host's OK), never when the focus or the selection moves, so nothing
// typed meanwhile goes to a question.
void TframeProjProp::CommitEdits() {
    vlstedtProjectProp->CommitEditor();
    for (int row = 0; row < vlstedtProjectProp->PropertyCount(); ++row) {
        // Keys are lower-cased to match offered_, so rows whose names differ only in case share
        // one entry.
        const QString key = vlstedtProjectProp->Key(row).toLower();
        const QString value = vlstedtProjectProp->Value(row).trimmed();
        // Example: the loaded value is "A" and the user types " A "; trimmed, it equals the
        // offered value, so nothing is asked. Typing "B" stores B in offered_ before asking, so a
        // declined value is not asked about again until it changes.
        if (offered_.value(key) == value)
            continue;
        offered_.insert(key, value);
        RememberValue(row);
    }
}

void TframeProjProp::MarkValuesOffered() {
    offered_.clear();
    for (int row = 0; row < vlstedtProjectProp->PropertyCount(); ++row)
        offered_.insert(vlstedtProjectProp->Key(row).toLower(), vlstedtProjectProp->Value(row).trimmed());
}

void TframeProjProp::vlstedtProjectPropKeyPress() {
    CommitEdits();
    const int row = vlstedtProjectProp->currentRow();
    // The cursor moves to column 1, the value column, of the next row; on the last row it stays.
    if (row >= 0 && row < vlstedtProjectProp->PropertyCount() - 1)
        vlstedtProjectProp->setCurrentCell(row + 1, 1);
}

void TframeProjProp::ShowListWriteError(const QString &message) {
    showError(QStringLiteral("不能保存下拉列表：") + message);
}

// Offers to keep a value typed into a row in the row's drop-down list, or,
// for a row without one, in a list the user picks (which the row and its
// definition are then bound to). Every row whose list is the same offers
// the new value at once. Values are compared without regard to letter case,
// as list items are.
void TframeProjProp::RememberValue(int row) {
    // remembering_ stops a nested call while this one is showing its dialogs.
    if (remembering_ || row < 0 || row >= vlstedtProjectProp->PropertyCount())
        return;
    const QString value = vlstedtProjectProp->Value(row).trimmed();
    // Empty values, and values that cannot be a key in the list file, are never offered.
    if (value.isEmpty() || !IniFileBatch::CanBeKey(value))
        return;
    remembering_ = true;
    // This guard clears remembering_ on every return below, the early ones included.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{remembering_};

    const QString key = vlstedtProjectProp->Key(row);
    PropertyDefinitions definitions;
    const QString boundList = definitions.MemoryListName(key);
    // A row counts as listed only when it shows a pick list and its definition names a memory
    // list; otherwise the user is asked to pick a list.
    const bool hasList = vlstedtProjectProp->IsPickList(row) && !boundList.isEmpty();
    // A value the row's list already holds returns before any question.
    if (hasList && DropDownListFile::ContainsItem(vlstedtProjectProp->PickList(row), value))
        return;
    const QString question = QStringLiteral("是否将\"%1\"加入列表？").arg(value);
    if (ShowMessageBox(QStringLiteral("加入列表？"), question, mkQuestion, mbYes | mbNo) != mrYes)
        return;

    QString list = boundList;
    QStringList items;
    DropDownListFile lists;
    if (!hasList) {
        TformSelectDropDownList picker;
        // Cancelling the picker drops the value. CommitEdits has already recorded it in offered_,
        // so it is not offered again until it changes.
        if (Modal::exec(&picker) != 1)
            return;
        list = picker.cbbDropDownList->currentText();
        try {
            lists.AddItem(list, value);
            // The definition is rebound to the chosen list only when the property is defined in
            // the settings. A project-only property binds just its row.
            if (!key.isEmpty() && definitions.IsDefined(key))
                definitions.Define(key, list);
        } catch (const EIniFileException &e) {
            ShowListWriteError(e.message());
            return;
        }
        // The items are reread from the file, since the row had no list to extend.
        items = lists.Items(list);
    } else {
        try {
            lists.AddItem(list, value);
        } catch (const EIniFileException &e) {
            ShowListWriteError(e.message());
            return;
        }
        // Here the row's current items plus the value are used, without rereading the file.
        items = vlstedtProjectProp->PickList(row);
        items.append(value);
    }
    vlstedtProjectProp->SetPickList(row, items);
    // Other rows get the same items when their definition's memory list has the chosen list's
    // name, in any letter case.
    for (int other = 0; other < vlstedtProjectProp->PropertyCount(); ++other) {
        if (other == row)
            continue;
        if (definitions.MemoryListName(vlstedtProjectProp->Key(other)).compare(list, Qt::CaseInsensitive) == 0)
            vlstedtProjectProp->SetPickList(other, items);
    }
}

// --- Export and import ------------------------------------------------------------------------

void TframeProjProp::toolbtnExportClick() { ExportPropertyFile(); }

void TframeProjProp::toolbtnImportClick() { ImportPropertyFile(); }

bool TframeProjProp::ExportPropertyFile() {
    QString file = Modal::getSaveFileName(this, QStringLiteral("选择导出的文件名"), QString(), kPropertyFileFilter,
                                          QStringLiteral("prp"), true);
    if (file.isEmpty())
        return false;
    // The .prp extension is added when the chosen name has none. A trailing dot is dropped first,
    // so "data." becomes "data.prp", not "data..prp".
    if (QFileInfo(file).suffix().isEmpty()) {
        if (file.endsWith(u'.'))
            file.chop(1);
        file += QStringLiteral(".prp");
    }
    vlstedtProjectProp->CommitEditor();
    QStringList rows;
    for (int row = 0; row < vlstedtProjectProp->PropertyCount(); ++row) {
        const QString key = vlstedtProjectProp->Key(row);
        // Each row exports the value of the row that FindRow returns for its name, not necessarily
        // its own.
        rows.append(key + u'=' + vlstedtProjectProp->Value(vlstedtProjectProp->FindRow(key)));
    }
    try {
        // The file receives the settings' definition lines as well as the rows.
        PropertyExportFile(file).Write(PropertyDefinitions().Lines(), rows);
    } catch (const EIniFileException &e) {
        showError(QStringLiteral("导出属性定义文件失败：") + e.message());
        return false;
    }
    ShowMessageBox(QStringLiteral("信息"), QStringLiteral("成功导出属性定义和属性值。"), mkInformation, mbOK);
    return true;
}

bool TframeProjProp::ImportPropertyFile() {
    const QString file = Modal::getOpenFileName(this, QStringLiteral("选择导入的文件"), QString(), kPropertyFileFilter);
    if (file.isEmpty())
        return false;
    QString why;
    // The file is checked as INI text before it is read, and refused with the reason IsIniText
    // gives.
    if (!IniFileBatch::IsIniText(file, &why)) {
        showError(QStringLiteral("导入属性定义文件失败：") + why);
        return false;
    }
    const PropertyExportFile source(file);
    PropertyDefinitions definitions;
    try {
        for (const QString &line : source.Definitions()) {
            const QString name = NameValueLines::NameOf(line);
            // Only definitions already bound to a list are rebound to the list the file names;
            // other names in the file are not defined.
            if (!definitions.ListName(name).isEmpty())
                definitions.Define(name, NameValueLines::ValueOf(line));
        }
    } catch (const EIniFileException &e) {
        // A failure to write the settings is reported, but the values are still imported.
        showError(QStringLiteral("不能保存属性定义：") + e.message());
    }
    const QStringList values = source.Properties();
    // Only rows already in the grid receive values. Names in the file that no row has are ignored,
    // and rows the file lacks keep their values.
    for (int row = 0; row < vlstedtProjectProp->PropertyCount(); ++row) {
        const int at = NameValueLines::IndexOf(values, vlstedtProjectProp->Key(row));
        if (at >= 0)
            vlstedtProjectProp->SetValue(row, NameValueLines::ValueOf(values.at(at)));
    }
    // Imported values count as offered, so they are not put to the list memory.
    MarkValuesOffered();
    return true;
}
