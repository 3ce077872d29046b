/*
 * Lets the user pick nodes from another project's tree. OpenSourceProject either borrows a project
 * already open in the center controller, which is held busy while the dialog lives, or reads,
 * password-checks and unpacks a project file into a ProjectFile the dialog owns. Either way it
 * then points two read-only tables at the source's folder and table and builds the tree. Ticking a
 * node spreads to its subtree through the itemChanged handler, and the cascading flag keeps the
 * code's own check changes from re-entering it. After the dialog closes, callers read
 * GetCheckedItems and the source's folder, table name and password.
 */
#include "TformImportFromProject.h"

#include "CenterController.h"
#include "DbTreeView.h"
#include "DialogButtons.h"
#include "DialogPlacement.h"
#include "EProjectError.h"
#include "INavigator.h"
#include "KArchiver.h"
#include "Modal.h"
#include "NodeRec.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "ProjectPassword.h"
#include "TPasswordDlg.h"
#include "TTable.h"
#include "Utility.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Shows the format error, with an optional detail that callers fill with the path and any
// exception text.
void BadFormat(const QString &detail = QString()) {
    ShowMessageBox(QString(), QStringLiteral("工程文件的格式不正确！"), mkError, mbOK, detail);
}

// Whether the archive at path has a "*.DB" entry; raises when it is no
// archive.
bool HasTableEntry(const QString &path) {
    TKArchiver archive;
    archive.FileName = path;
    archive.OpenArchive(KAR::fmOpenRead);
    TKARArchiveItem item;
    return archive.FindFirst(QStringLiteral("*.DB"), item, 63, QString());
}

} // namespace

TformImportFromProject::TformImportFromProject(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formImportFromProject"));
    setWindowTitle(QStringLiteral("导入工作表"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    resize(420, 480);

    tvProjectStructure = new QTreeWidget(this);
    tvProjectStructure->setObjectName(QStringLiteral("tvProjectStructure"));
    tvProjectStructure->setHeaderHidden(true);
    tvProjectStructure->setIndentation(19);
    tvProjectStructure->setIconSize(QSize(16, 16));
    // Every change to an item's first column, including its check state, goes to ItemChanged.
    connect(tvProjectStructure, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int column) {
                if (column == 0)
                    ItemChanged(item);
            });

    chkShowTrash = new QCheckBox(QStringLiteral("显示已经删除的工作表"), this);
    chkShowTrash->setObjectName(QStringLiteral("chkShowTrash"));
    // Rebuilds the tree with or without deleted worksheets, but only once a source is open.
    connect(chkShowTrash, &QCheckBox::clicked, this, &TformImportFromProject::chkShowTrashClick);

    btnOK = DialogButton(this, "btnOK", OkCaption, [this] { done(QDialog::Accepted); }, EnterKey::Default);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, [this] { done(QDialog::Rejected); }, EnterKey::Never);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tvProjectStructure);
    layout->addLayout(ButtonRow({btnOK, btnCancel}, {chkShowTrash}));

    // Two tables on the same source table; BuildTreeFromTable reads through both.
    tbl1 = new TTable(this);
    tbl2 = new TTable(this);
    CenterOnScreen(this);
}

TformImportFromProject::~TformImportFromProject() {
    FreeTreeData(tvProjectStructure);
    tbl1->Close();
    tbl2->Close();
    // Releasing the busy scope lets the project on the other page close again.
    sourceBusy.reset();
    // The unpacked source goes with its project object.
    fileSource.reset();
}

// Both come from tbl1, which OpenSourceProject points at the source's folder and table.
QString TformImportFromProject::SourceFolder() const { return tbl1->DatabaseName(); }
QString TformImportFromProject::SourceTableName() const { return tbl1->TableName(); }

bool TformImportFromProject::OpenSourceProject(const QString &path) {
    CenterController *controller = ProgramGlobals::centerController();
    // -1 when there is no controller or the path is not an open project, which sends the path down
    // the file branch.
    const int index = controller ? controller->IndexOfProject(path) : -1;
    INavigator *navigator = ProgramGlobals::formContent();
    // A project open on the navigator's active page is the one being imported into, so it is
    // refused as a source.
    if (index >= 0 && navigator && index == navigator->ActivePageIndex()) {
        ShowMessageBox(QString(), QStringLiteral("不能从本工程导入工作表到自己！"), mkError, mbOK);
        return false;
    }

    QString folder, table;
    // Tree mode: 0 for an open project; for a file, 1 with the trash box checked and 2 without.
    quint8 mode = 0;
    if (index >= 0) {
        openSource = controller->GetProject(index);
        if (!openSource || !openSource->table)
            return false;
        // Held until the destructor resets it.
        sourceBusy = std::make_unique<ProjectFile::BusyScope>(openSource);
        sourceFromFile = false;
        folder = openSource->table->DatabaseName();
        table = openSource->table->TableName();
        sourcePassword = openSource->GetWorksheetPassword();
    } else {
        // A standalone ProjectFile owned by this function until it is moved into fileSource.
        auto source = std::make_unique<ProjectFile>(nullptr, nullptr);
        source->SetFileName(path);
        try {
            // An archive without any table entry is reported here; an unreadable one throws into
            // the handlers below.
            if (!HasTableEntry(path)) {
                BadFormat(path);
                return false;
            }
            source->ReadProperties();
        } catch (const EProjectError &e) {
            ShowMessageBox(QString(), e.Message(), mkError, mbOK, path);
            return false;
        } catch (const std::exception &e) {
            BadFormat(path + u'\n' + QString::fromUtf8(e.what()));
            return false;
        }
        const QString stored = source->GetSysProperty(QStringLiteral("Password"));
        // An empty stored password means no protection; otherwise cancelling and a wrong entry
        // both end the open.
        if (!stored.isEmpty()) {
            TPasswordDlg dialog(this);
            dialog.Label1->setText(QStringLiteral("源工程已被加密，请输入源工程的密码："));
            if (Modal::exec(&dialog) != QDialog::Accepted ||
                !ProjectPassword::Matches(stored, dialog.Password->text())) {
                ShowMessageBox(QStringLiteral("密码错误"), QStringLiteral("输入的密码错误！"), mkError, mbOK);
                return false;
            }
        }
        try {
            // A false result ends the open without a message here.
            if (!source->ExtractArchive())
                return false;
        } catch (const std::exception &e) {
            BadFormat(path + u'\n' + QString::fromUtf8(e.what()));
            return false;
        }
        // The source's own table objects are not used: the dialog reads
        // through objects of its own that cannot write.
        source->table->Close();
        source->lookupTable->Close();
        // The tables read from the unpacked working folder, not from the archive path.
        folder = source->GetWorkFolder();
        table = source->table->TableName();
        sourcePassword = source->GetWorksheetPassword();
        // From here on the dialog owns the source, and its working folder goes with it.
        fileSource = std::move(source);
        sourceFromFile = true;
        mode = chkShowTrash->isChecked() ? 1 : 2;
    }

    // Each table is closed before being pointed at the source, so a later call replaces the
    // earlier source's tables.
    for (TTable *t : {tbl1, tbl2}) {
        t->Close();
        t->SetDatabaseName(folder);
        t->SetTableName(table);
        t->SetReadOnly(true);
        t->SetIndexFieldNames(QStringLiteral("Pt"));
    }
    // A failure to open is reported with the path and exception text, and the tree is then left as
    // it was.
    try {
        tbl1->Open();
        tbl2->Open();
    } catch (const std::exception &e) {
        BadFormat(path + u'\n' + QString::fromUtf8(e.what()));
        return false;
    }
    BuildTree(mode);
    return true;
}

void TformImportFromProject::BuildTree(quint8 mode) {
    // Set for the whole rebuild so that the itemChanged signals of new and unchecked items do not
    // cascade.
    cascading = true;
    FreeTreeData(tvProjectStructure);
    BuildTreeFromTable(tvProjectStructure, tbl1, tbl2, QStringLiteral("Title"), mode);
    // Every node starts unchecked.
    for (QTreeWidgetItemIterator it(tvProjectStructure); *it; ++it)
        SetNodeChecked(*it, false);
    cascading = false;
}

void TformImportFromProject::chkShowTrashClick() {
    if (tbl1->Active())
        BuildTree(chkShowTrash->isChecked() ? 1 : 2);
}

void TformImportFromProject::ItemChanged(QTreeWidgetItem *item) {
    // Changes made by the cascade itself stop here, so one tick walks the subtree once.
    if (cascading)
        return;
    cascading = true;
    // The subtree takes the clicked node's new state, whether ticked or cleared.
    SetSubtreeChecked(item, IsNodeChecked(item));
    cascading = false;
}

QList<NodeRec *> TformImportFromProject::GetCheckedItems(bool allTypes) {
    // Rebuilt on each call; the returned list and the member hold the same pointers to the tree's
    // node records.
    checkedItems.clear();
    for (QTreeWidgetItemIterator it(tvProjectStructure); *it; ++it) {
        NodeRec *rec = GetNodeRec(*it);
        // Nodes without a record are skipped; with allTypes false only worksheet nodes count.
        if (rec && IsNodeChecked(*it) && (allTypes || rec->Type == ntWorksheet))
            checkedItems.append(rec);
    }
    return checkedItems;
}
