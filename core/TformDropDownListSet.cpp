/*
 * Edits named drop-down lists kept in a list file. lstDropListName shows listNames, ListBox1 shows
 * the items of the current list, and listItems holds one string list per name at the same index.
 * Adding, replacing and removing items and adding lists change only these in-memory lists, which
 * Execute writes with SaveLists after OK. Deleting a list and importing change the file at once. A
 * Hold counter silences both list boxes' selection handlers while code rebuilds or reselects rows.
 * Export writes the in-memory lists to a file the user chooses.
 */
#include "TformDropDownListSet.h"

#include "ConfirmMessageBox.h"
#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "DropDownListFile.h"
#include "EIniFileException.h"
#include "IniFileBatch.h"
#include "MessageBoxFlags.h"
#include "MessageDialogTypes.h"
#include "Modal.h"
#include "SharedFileUpdate.h"
#include "Utility.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

// The filter string shared by the export and import file dialogs.
const QString kDropDownListFilter = QStringLiteral("岚衡列表导出文件(*.dpd)|*.dpd|所有文件(*.*)|*.*");

// canonicalFilePath is empty for a file that does not exist, so a missing first path never counts
// as the same. Otherwise, both paths are resolved before they are compared.
bool samePath(const QString &a, const QString &b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Keeps a list box's selection signal from running a handler while code
// changes its rows.
struct Hold {
    // Holds nest. LoadLists holds and then calls ShowItems, which holds again, so the count goes
    // 1, 2, 1, 0 and the handlers stay silent throughout.
    explicit Hold(int &count) : count_(count) { ++count_; }
    ~Hold() { --count_; }
    int &count_;
};

// Every button starts 100 pixels wide with auto-default off; the item buttons are narrowed to 80
// afterwards.
QPushButton *makeButton(const QString &name, const QString &text, QWidget *parent, int x, int y) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, 100, 25);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TformDropDownListSet::TformDropDownListSet(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formDropDownListSet"));
    setWindowTitle(QStringLiteral("自定义下拉列表"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(470, 330);

    pnl2 = new QWidget(this);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    pnl2->setGeometry(8, 8, 218, 280);
    lstDropListName = new QListWidget(pnl2);
    lstDropListName->setObjectName(QStringLiteral("lstDropListName"));
    lstDropListName->setGeometry(0, 0, 110, 280);
    btnAddDropDownList = makeButton(QStringLiteral("btnAddDropDownList"), QStringLiteral("增加列表类型(&A)"), pnl2, 118, 0);
    btnDeleteList = makeButton(QStringLiteral("btnDeleteList"), QStringLiteral("删除(&D)"), pnl2, 118, 32);
    btnExport = makeButton(QStringLiteral("btnExport"), QStringLiteral("导出列表(&P)"), pnl2, 118, 223);
    btnImport = makeButton(QStringLiteral("btnImport"), QStringLiteral("导入列表(&I)"), pnl2, 118, 255);

    pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setGeometry(234, 8, 228, 280);
    Edit1 = new QLineEdit(pnl1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(0, 0, 228, 22);
    Edit1->setAttribute(Qt::WA_InputMethodEnabled, true);
    ListBox1 = new QListWidget(pnl1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setGeometry(0, 30, 140, 250);
    btnAdd = makeButton(QStringLiteral("btnAdd"), QStringLiteral("增加(&Z)"), pnl1, 148, 30);
    btnAdd->setFixedWidth(80);
    btnReplace = makeButton(QStringLiteral("btnReplace"), QStringLiteral("替换(&R)"), pnl1, 148, 62);
    btnReplace->setFixedWidth(80);
    btnRemove = makeButton(QStringLiteral("btnRemove"), QStringLiteral("删除(&E)"), pnl1, 148, 94);
    btnRemove->setFixedWidth(80);

    // OK only closes with 1. Saving is done by Execute, so a form shown any other way saves
    // nothing.
    OKBtn = DialogButton(this, "OKBtn", OkCaption, [this] { done(1); }, EnterKey::Default);
    OKBtn->setGeometry(298, 297, 75, 25);
    Button1 = DialogButton(this, "Button1", CancelCaption, &TformDropDownListSet::reject, EnterKey::Never);
    Button1->setGeometry(387, 297, 75, 25);

    // Selection changes reach the handlers only while no Hold is active. Rows changed by code
    // therefore neither refill ListBox1 nor overwrite Edit1.
    connect(lstDropListName, &QListWidget::currentRowChanged, this, [this] {
        if (holding_ == 0)
            lstDropListNameClick();
    });
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] {
        if (holding_ == 0)
            ListBox1Click();
    });
    connect(btnAdd, &QPushButton::clicked, this, &TformDropDownListSet::btnAddClick);
    connect(btnReplace, &QPushButton::clicked, this, &TformDropDownListSet::btnReplaceClick);
    connect(btnRemove, &QPushButton::clicked, this, &TformDropDownListSet::btnRemoveClick);
    connect(btnAddDropDownList, &QPushButton::clicked, this, &TformDropDownListSet::btnAddDropDownListClick);
    connect(btnDeleteList, &QPushButton::clicked, this, &TformDropDownListSet::btnDeleteListClick);
    connect(btnExport, &QPushButton::clicked, this, &TformDropDownListSet::btnExportClick);
    connect(btnImport, &QPushButton::clicked, this, &TformDropDownListSet::btnImportClick);

    // The default list file is created if it is absent, before LoadLists reads it.
    listFileName = DropDownListFile::DefaultFileName();
    DropDownListFile(listFileName).EnsureExists();
    LoadLists();
}

TformDropDownListSet::~TformDropDownListSet() = default;

bool TformDropDownListSet::Execute(QWidget *owner) {
    TformDropDownListSet form(owner);
    // A save that fails brings the dialog back with the lists as edited.
    while (Modal::exec(&form) == 1)
        if (form.SaveLists())
            return true;
    // Returns false on cancel or any result other than 1; nothing is saved then.
    return false;
}

int TformDropDownListSet::CurrentList() const {
    const int row = lstDropListName->currentRow();
    // The row is checked against both lists, so a row beyond either of them gives -1.
    return row >= 0 && row < listNames.size() && row < listItems.size() ? row : -1;
}

void TformDropDownListSet::SayError(const QString &text) {
    Modal::messageBox(this, text, QString(), MB_OK | MB_ICONERROR);
}

void TformDropDownListSet::ShowItems(int list) {
    // Held so that clearing and refilling ListBox1 does not copy an item into Edit1. A list index
    // out of range leaves ListBox1 empty.
    Hold hold(holding_);
    ListBox1->clear();
    if (list >= 0 && list < listItems.size())
        ListBox1->addItems(listItems.at(list));
}

// --- The file ----------------------------------------------------------------------------

void TformDropDownListSet::LoadLists() {
    Hold hold(holding_);
    // listItems is cleared, and ReadAll then fills the names and their items in parallel.
    listItems.clear();
    lstDropListName->clear();
    DropDownListFile(listFileName).ReadAll(listNames, listItems);
    lstDropListName->addItems(listNames);
    ListBox1->clear();
    if (!listNames.isEmpty()) {
        // The handler is silenced here, so the first list is selected and shown directly. An empty
        // file leaves both boxes empty.
        lstDropListName->setCurrentRow(0);
        ShowItems(0);
    }
}

bool TformDropDownListSet::SaveLists() {
    try {
        DropDownListFile(listFileName).WriteLists(listNames, listItems);
    } catch (const EIniFileException &e) {
        // On failure, the dialog's lists stay as edited, and Execute shows the dialog again.
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("保存下拉列表失败：") + e.message(), mkError, mbOK);
        return false;
    }
    return true;
}

// --- Lists and items ------------------------------------------------------------------------

void TformDropDownListSet::lstDropListNameClick() { ShowItems(CurrentList()); }

void TformDropDownListSet::ListBox1Click() {
    // Copies the clicked item into Edit1, where it can be edited and used for a replacement.
    if (QListWidgetItem *item = ListBox1->currentItem())
        Edit1->setText(item->text());
}

void TformDropDownListSet::btnAddClick() {
    const int list = CurrentList();
    if (list < 0) {
        SayError(QStringLiteral("请先选择一个列表。"));
        return;
    }
    const QString text = Edit1->text();
    // The checks use the trimmed text, but the text is stored as typed. For example, "  Apple "
    // passes, is compared as "Apple" and is stored with its spaces.
    if (text.trimmed().isEmpty()) {
        SayError(QStringLiteral("列表值不能为空，请重新填写列表值。"));
        return;
    }
    // Each item becomes a key in the list file, so it must pass CanBeKey.
    if (!IniFileBatch::CanBeKey(text.trimmed())) {
        SayError(QStringLiteral("列表值不能包含“=”，也不能以“[”或“;”开头。"));
        return;
    }
    for (int i = 0; i < ListBox1->count(); ++i) {
        // Duplicates are compared trimmed and without case, so "apple" is refused when "Apple " is
        // present.
        if (ListBox1->item(i)->text().trimmed().compare(text.trimmed(), Qt::CaseInsensitive) == 0) {
            Modal::messageBox(this, QStringLiteral("列表值已经存在，不需要添加。"), QString(),
                              MB_OK | MB_ICONWARNING);
            return;
        }
    }
    ListBox1->addItem(text);
    listItems[list].append(text);
    Edit1->clear();
}

void TformDropDownListSet::btnReplaceClick() {
    const int list = CurrentList();
    const int row = ListBox1->currentRow();
    // Needs a current list and an item row inside that list.
    if (list < 0 || row < 0 || row >= listItems.at(list).size()) {
        Modal::messageBox(nullptr, QStringLiteral("没有替换目标项。"), QString(), MB_OK | MB_ICONERROR);
        return;
    }
    const QString text = Edit1->text();
    if (text.trimmed().isEmpty()) {
        ShowMessageBox(QString(), QStringLiteral("空名称不能加入！"), mkError, mbOK);
        return;
    }
    if (!IniFileBatch::CanBeKey(text.trimmed())) {
        SayError(QStringLiteral("列表值不能包含“=”，也不能以“[”或“;”开头。"));
        return;
    }
    // ListBox1 and listItems receive the same text, after the same empty and key checks used for
    // adding.
    ListBox1->item(row)->setText(text);
    listItems[list][row] = text;
}

void TformDropDownListSet::btnRemoveClick() {
    const int list = CurrentList();
    const int row = ListBox1->currentRow();
    if (list < 0 || row < 0 || row >= listItems.at(list).size())
        return;
    // Held because taking the row moves the current row, which would otherwise copy another item
    // into Edit1. listItems shrinks before the item is taken, so the indexes stay matched.
    Hold hold(holding_);
    listItems[list].removeAt(row);
    delete ListBox1->takeItem(row);
}

void TformDropDownListSet::btnAddDropDownListClick() {
    QString name;
    if (!InputQueryDlg(QStringLiteral("列表名称"), QStringLiteral("请输入列表名称"), name))
        return;
    // Only the trimmed name is checked and stored.
    name = name.trimmed();
    if (name.isEmpty()) {
        SayError(QStringLiteral("列表名称不能为空，请填写列表名称。"));
        return;
    }
    // A list name becomes a section name in the file, so it must pass CanBeSection.
    if (!IniFileBatch::CanBeSection(name)) {
        SayError(QStringLiteral("列表名称不能包含“]”。"));
        return;
    }
    // Compared without case, as items are.
    if (listNames.contains(name, Qt::CaseInsensitive)) {
        SayError(QStringLiteral("列表名称已经存在。"));
        return;
    }
    // Held so that selecting the new row does not run lstDropListNameClick. ListBox1 is cleared
    // directly because the new list has no items.
    Hold hold(holding_);
    listNames.append(name);
    listItems.append(QStringList());
    lstDropListName->addItem(name);
    lstDropListName->setCurrentRow(int(listNames.size()) - 1);
    ListBox1->clear();
}

void TformDropDownListSet::btnDeleteListClick() {
    const int list = CurrentList();
    if (list < 0) {
        SayError(QStringLiteral("请先选择一个列表。"));
        return;
    }
    const QString name = listNames.at(list);
    if (ShowConfirmMessageBox(QStringLiteral("确认"), QStringLiteral("确实要删除") + name + QStringLiteral("?"), mkQuestion,
                              mbYes | mbNo) != mrYes)
        return;
    // The list is erased from the file at once, before OK. If that fails, the dialog keeps the
    // list.
    try {
        DropDownListFile(listFileName).EraseList(name);
    } catch (const EIniFileException &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("删除列表失败：") + e.message(), mkError, mbOK);
        return;
    }
    // Clearing the selection, the item box and the edit leaves no list current, so Add and Delete
    // ask for a list first.
    Hold hold(holding_);
    listNames.removeAt(list);
    listItems.removeAt(list);
    delete lstDropListName->takeItem(list);
    lstDropListName->setCurrentRow(-1);
    ListBox1->clear();
    Edit1->clear();
}

// --- Export and import -------------------------------------------------------------------------

void TformDropDownListSet::btnExportClick() { ExportLists(); }

void TformDropDownListSet::btnImportClick() { ImportLists(); }

// Writes the in-memory lists, edits not yet saved included, without touching the list file.
bool TformDropDownListSet::ExportLists() {
    QString file = Modal::getSaveFileName(this, QStringLiteral("请指定保存的文件名"), QString(), kDropDownListFilter,
                                          QStringLiteral("dpd"), true);
    if (file.isEmpty())
        return false;
    // A name without a suffix gets ".dpd": "lists" and "lists." both become "lists.dpd", while
    // "lists.txt" is kept.
    if (QFileInfo(file).suffix().isEmpty()) {
        if (file.endsWith(u'.'))
            file.chop(1);
        file += QStringLiteral(".dpd");
    }
    try {
        DropDownListFile(file).WriteLists(listNames, listItems);
    } catch (const EIniFileException &e) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("导出列表失败：") + e.message(), mkError, mbOK);
        return false;
    }
    ShowMessageBox(QStringLiteral("信息"), QStringLiteral("成功导出列表定义。"), mkInformation, mbOK);
    return true;
}

// The chosen file replaces the list file in one atomic write; a file that is
// no list file, or a write that fails, leaves the old file and the lists.
bool TformDropDownListSet::ImportLists() {
    const QString file = Modal::getOpenFileName(this, QStringLiteral("请指定文件名"), QString(), kDropDownListFilter);
    if (file.isEmpty())
        return false;
    // Checked before anything is copied; why receives the reason.
    QString why;
    if (!IniFileBatch::IsIniText(file, &why)) {
        SayError(QStringLiteral("导入文件失败:") + why);
        return false;
    }
    // Importing the list file itself skips the copy and only reloads the file.
    if (!samePath(file, listFileName)) {
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly)) {
            SayError(QStringLiteral("导入文件失败:") + source.errorString());
            return false;
        }
        // The whole file is read and handed to SharedFileUpdate::apply. Its callback ignores the
        // current contents and returns these bytes.
        const QByteArray bytes = source.readAll();
        QString error;
        if (!SharedFileUpdate::apply(
                listFileName, [&](const QByteArray &, bool) -> std::optional<QByteArray> { return bytes; }, &error)) {
            SayError(QStringLiteral("导入文件失败:") + error);
            return false;
        }
    }
    // Reloading replaces the dialog's lists, including any unsaved edits, with the file's content.
    LoadLists();
    return true;
}

// Escape and closing the window also end here, so every way out except OK gives 2.
void TformDropDownListSet::reject() { done(2); }

void TformDropDownListSet::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Centred after every show, including when Execute shows the form again after a failed save.
    CenterOnScreen(this);
}
