// TformContent: the search panels and the search of the active project's
// tree by title or by worksheet content.

#include "TformContent.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "KeyText.h"
#include "ProjectFile.h"
#include "ShellIcons.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TTable.h"
#include "TformMain.h"
#include "Utility.h"
#include "WorkbookPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// A result carries the key of the node it found (it is looked up again
// when clicked, as the tree may have been rebuilt meanwhile).
constexpr int ResultKeyRole = Qt::UserRole + 1;

} // namespace

void TformContent::CreateSearchPanels() {
    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    auto *grid = new QGridLayout(pnlSearch);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setSpacing(3);
    auto *label = new QLabel(QStringLiteral("查找条件："), pnlSearch);
    grid->addWidget(label, 0, 0, 1, 2);
    cbbSearchCondition = new QComboBox(pnlSearch);
    cbbSearchCondition->setObjectName(QStringLiteral("cbbSearchCondition"));
    cbbSearchCondition->addItems({QStringLiteral("标题"), QStringLiteral("工作表内容")});
    cbbSearchCondition->setCurrentIndex(-1);
    grid->addWidget(cbbSearchCondition, 1, 0);
    cbbSearchOper = new QComboBox(pnlSearch);
    cbbSearchOper->setObjectName(QStringLiteral("cbbSearchOper"));
    cbbSearchOper->addItems({QStringLiteral("等于"), QStringLiteral("包含")});
    cbbSearchOper->setCurrentIndex(1);
    grid->addWidget(cbbSearchOper, 1, 1);
    edtSearchValue = new QLineEdit(pnlSearch);
    edtSearchValue->setObjectName(QStringLiteral("edtSearchValue"));
    grid->addWidget(edtSearchValue, 2, 0, 1, 2);
    chkNotIncludeTemplate = new QCheckBox(QStringLiteral("仅在工作表中查找"), pnlSearch);
    chkNotIncludeTemplate->setObjectName(QStringLiteral("chkNotIncludeTemplate"));
    chkNotIncludeTemplate->setChecked(true);
    grid->addWidget(chkNotIncludeTemplate, 3, 0);
    btnStartSearch = new QToolButton(pnlSearch);
    btnStartSearch->setObjectName(QStringLiteral("btnStartSearch"));
    btnStartSearch->setText(QStringLiteral("开始查找"));
    btnStartSearch->setIcon(ShellIcons::Get(QStringLiteral("search")));
    btnStartSearch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    grid->addWidget(btnStartSearch, 3, 1);
    connect(btnStartSearch, &QToolButton::clicked, this, &TformContent::btnStartSearchClick);
    // The panel's default button: Enter in the value starts the search.
    connect(edtSearchValue, &QLineEdit::returnPressed, this, &TformContent::btnStartSearchClick);
    pnlSearch->hide();

    pnlSearchResult = new QWidget(this);
    pnlSearchResult->setObjectName(QStringLiteral("pnlSearchResult"));
    auto *results = new QVBoxLayout(pnlSearchResult);
    results->setContentsMargins(0, 0, 0, 0);
    tvSearchResult = new QTreeWidget(pnlSearchResult);
    tvSearchResult->setObjectName(QStringLiteral("tvSearchResult"));
    tvSearchResult->setHeaderHidden(true);
    tvSearchResult->setRootIsDecorated(false);
    tvSearchResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->addWidget(tvSearchResult);
    connect(tvSearchResult, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { tvSearchResultClick(item); });
    pnlSearchResult->hide();
}

void TformContent::btnSearchClick() {
    pnlSearch->show();
    pnlSearchResult->hide();
    btnCloseSearchResult->setEnabled(true);
}

void TformContent::btnSearchAgainClick() {
    pnlSearchResult->hide();
    pnlSearch->show();
    btnSearchAgain->setEnabled(false);
    btnCloseSearchResult->setEnabled(true);
}

void TformContent::btnCloseSearchResultClick() {
    pnlSearch->hide();
    pnlSearchResult->hide();
    btnCloseSearchResult->setEnabled(false);
}

void TformContent::tvSearchResultClick(QTreeWidgetItem *result) {
    const QVariant key = result ? result->data(0, ResultKeyRole) : QVariant();
    QTreeWidget *tree = ActiveTree();
    if (!key.isValid() || !tree)
        return;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == key.toDouble()) {
            tree->setCurrentItem(*it);
            tree->scrollToItem(*it);
            return;
        }
}

void TformContent::AddSearchResult(const QString &caption, QTreeWidgetItem *node) {
    auto *result = new QTreeWidgetItem(tvSearchResult, QStringList{caption});
    if (const NodeRec *rec = GetNodeRec(node))
        result->setData(0, ResultKeyRole, rec->Pt);
    SetNodeImage(result, NodeImageIndex(node));
}

bool TformContent::TitleMatches(const QString &text, const QString &value, int oper) const {
    return oper == 0 ? text == value : text.contains(value);
}

void TformContent::btnStartSearchClick() {
    ProjectFile *project = ActiveProject();
    QTreeWidget *tree = ActiveTree();
    if (PageControl1->count() == 0 || !project || !tree) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("没有打开工程，请先打开或者创建工程后使用查找功能。"),
                       mkError, mbOK);
        return;
    }
    const QString value = edtSearchValue->text();
    const int condition = cbbSearchCondition->currentIndex();
    const int oper = cbbSearchOper->currentIndex();
    if (value.isEmpty() || condition < 0 || oper < 0) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("请输入查找条件。"), mkError, mbOK);
        edtSearchValue->setFocus();
        return;
    }
    tvSearchResult->clear();
    const bool worksheetsOnly = chkNotIncludeTemplate->isChecked();

    if (condition == 0) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const NodeRec *rec = GetNodeRec(*it);
            if (TitleMatches((*it)->text(0), value, oper) && (!worksheetsOnly || (rec && rec->Type == ntWorksheet)))
                AddSearchResult((*it)->text(0), *it);
        }
    } else {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TTable *table = project->table.get();
        if (!table->Active())
            table->Open();
        TCell cell;
        TTable *library = GetLibraryTable();
        TBookmark bookmark;
        bool libraryFiltered = false;
        if (library) {
            if (!library->Active())
                library->Open();
            library->First();
            bookmark = library->GetBookmark();
            libraryFiltered = library->Filtered();
            library->SetFiltered(true);
        }
        const QString worksheetPassword = project->GetWorksheetPassword();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const NodeRec *rec = GetNodeRec(*it);
            if (!rec || rec->Deleted)
                continue;
            if (!(rec->Type == ntWorksheet || (rec->Type == ntTemplate && !worksheetsOnly)))
                continue;
            table->SetFilter(QStringLiteral("pt=") + KeyText::FromDouble(rec->Pt));
            table->SetFiltered(true);
            table->Refresh();
            table->First();
            if (table->RecordCount() != 1)
                continue;
            bool opened = false;
            if (rec->Type == ntWorksheet) {
                const QString file =
                    WorkbookPath::In(project->GetWorkFolder(), table->FieldByName(QStringLiteral("FileName"))->AsString());
                opened = !file.isEmpty() && cell.OpenFile(file, worksheetPassword) > 0;
            } else if (library) {
                library->SetFilter(QStringLiteral("pt=") +
                                   KeyText::FromDouble(table->FieldByName(QStringLiteral("OriginPt"))->AsFloat()));
                library->Refresh();
                library->First();
                if (library->RecordCount() == 1)
                    opened = cell.OpenFile(AppFolder() + LibFolderName + u'/' +
                                               library->FieldByName(QStringLiteral("FileName"))->AsString() +
                                               QStringLiteral(".cll"),
                                           GetDocumentPassword()) > 0;
            }
            if (!opened)
                continue;
            for (int s = 0; s < cell.GetTotalSheets(); ++s) {
                bool found = false;
                for (int c = 0; c < cell.GetCols(s) && !found; ++c)
                    for (int r = 0; r < cell.GetRows(s) && !found; ++r)
                        found = TitleMatches(cell.GetCellString(c, r, s), value, oper);
                if (found)
                    AddSearchResult((*it)->text(0), *it);
            }
            cell.closefile();
        }
        if (library) {
            library->SetFilter(QString());
            library->SetFiltered(libraryFiltered);
            try {
                library->GotoBookmark(bookmark);
            } catch (const std::exception &) {
                // the position it had is gone; the table stays where it is
            }
        }
        QApplication::restoreOverrideCursor();
    }
    if (project->table->Active()) {
        project->table->SetFilter(QString());
        project->table->SetFiltered(false);
    }
    if (tvSearchResult->topLevelItemCount() == 0)
        new QTreeWidgetItem(tvSearchResult, QStringList{QStringLiteral("没有找到任何结果，请改变查找条件再试。")});
    pnlSearchResult->show();
    pnlSearch->hide();
    btnSearchAgain->setEnabled(true);
    btnCloseSearchResult->setEnabled(true);
}
