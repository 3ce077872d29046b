// TformContent: the search panels, the results each project page keeps,
// and the search of the active project's tree by title or by worksheet
// content.

#include "TformContent.h"

#include "CellEditor.h"
#include "ContentSearch.h"
#include "DbTreeView.h"
#include "EscapeStop.h"
#include "IDocumentWindow.h"
#include "ProjectFile.h"
#include "ShellIcons.h"
#include "TCell.h"
#include "TTable.h"
#include "TformMain.h"
#include "Utility.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// A result carries the key of the node it found (it is looked up again
// when clicked, as the tree may have been rebuilt meanwhile).
constexpr int ResultKeyRole = Qt::UserRole + 1;

// The longest the content search's count in the status bar lags, in
// milliseconds.
constexpr int SearchProgressInterval = 250;

// The texts an open worksheet window shows: its workbook as it stands, and
// in a cell being typed the text typed so far (nothing is committed).
std::shared_ptr<const ContentSearch::Texts> ShownTexts(TCell *cell) {
    ContentSearch::Texts::CellText typed;
    if (cell->isEditing())
        if (const auto *editor = cell->findChild<CellEditor *>(); editor && editor->isVisible())
            typed = {cell->GetCurSheet(), cell->GetCurrentCol(), cell->GetCurrentRow(), editor->cellText()};
    return ContentSearch::Texts::Of(cell->workbook(), typed);
}

} // namespace

// What the search panels keep of one page: its results, whether it shows
// them, and the texts its content searches read (by file and look).
class TformContent::PageSearch : public QObject {
public:
    using QObject::QObject;
    QList<SearchResult> results;
    // The page shows its results (else the criteria, while the panels are open).
    bool showing = false;
    // Counts changes of results, for the list to know it shows them.
    quint64 generation = 0;
    ContentSearch::Memory memory;
};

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
    connect(tvSearchResult, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { tvSearchResultDblClick(item); });
    pnlSearchResult->hide();
}

// --- Page state -----------------------------------------------------------------------------

TformContent::PageSearch *TformContent::PageSearchOf(QWidget *page, bool make) {
    if (!page)
        return nullptr;
    for (QObject *child : page->children())
        if (auto *state = dynamic_cast<PageSearch *>(child))
            return state;
    return make ? new PageSearch(page) : nullptr;
}

void TformContent::ShowPageSearch() {
    if (!pnlSearch || !PageControl1)
        return;
    QWidget *page = PageControl1->count() > 0 ? PageControl1->currentWidget() : nullptr;
    PageSearch *state = PageSearchOf(page, false);
    const bool results = searchOpen_ && state && state->showing;
    // The list is filled again only when it is to show other results.
    if (!results) {
        tvSearchResult->clear();
        listedSearch_ = nullptr;
    } else if (listedSearch_ != state || listedGeneration_ != state->generation) {
        tvSearchResult->clear();
        QList<QTreeWidgetItem *> items;
        items.reserve(state->results.size());
        for (const SearchResult &result : std::as_const(state->results)) {
            auto *item = new QTreeWidgetItem(QStringList{result.caption});
            if (result.hasNode)
                item->setData(0, ResultKeyRole, result.pt);
            if (result.image >= 0)
                SetNodeImage(item, result.image);
            items.append(item);
        }
        tvSearchResult->addTopLevelItems(items);
        listedSearch_ = state;
        listedGeneration_ = state->generation;
    }
    const bool appearing = results && pnlSearchResult->isHidden();
    pnlSearchResult->setVisible(results);
    pnlSearch->setVisible(searchOpen_ && !results);
    btnSearchAgain->setEnabled(results);
    btnCloseSearchResult->setEnabled(searchOpen_);
    FitSearchPanes(appearing);
}

void TformContent::FitSearchPanes(bool resultsAppearing) {
    QWidget *upper = Splitter1->widget(0);
    // Inner layouts first: a panel shown or hidden in them changes the hint.
    for (QWidget *panel : {panelSysStructure, upper})
        if (QLayout *layout = panel->layout()) {
            layout->invalidate();
            layout->activate();
        }
    const int needed = upper->sizeHint().height();
    upper->setFixedHeight(needed);
    // The splitter keeps the heights it gave until they are set again.
    const QList<int> sizes = Splitter1->sizes();
    if (sizes.size() != 3)
        return;
    const int below = sizes[0] + sizes[1] + sizes[2] - needed;
    if (below <= 0)
        return; // not laid out yet: the panes take their preferred heights
    int results = 0;
    if (!pnlSearchResult->isHidden())
        results = resultsAppearing || sizes[1] <= 0 ? below * 2 / 5 : qMin(sizes[1], below);
    Splitter1->setSizes({needed, results, below - results});
}

// --- Panels -----------------------------------------------------------------------------------

void TformContent::btnSearchClick() {
    searchOpen_ = true;
    if (PageSearch *state = PageSearchOf(PageControl1->count() > 0 ? PageControl1->currentWidget() : nullptr, false))
        state->showing = false;
    ShowPageSearch();
}

void TformContent::btnSearchAgainClick() { btnSearchClick(); }

void TformContent::btnCloseSearchResultClick() {
    searchOpen_ = false;
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageSearch *state = PageSearchOf(PageControl1->widget(i), false))
            state->showing = false;
    ShowPageSearch();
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
            tvSysStructureClick();
            return;
        }
}

void TformContent::tvSearchResultDblClick(QTreeWidgetItem *result) {
    QTreeWidgetItem *selected = SelectedNode();
    const QVariant key = result ? result->data(0, ResultKeyRole) : QVariant();
    if (ProjectFile *project = ActiveProject(); project && key.isValid() && GetNodeRec(selected) &&
                                                GetNodeRec(selected)->Pt == key.toDouble())
        project->OpenSelectedDocument();
}

bool TformContent::TitleMatches(const QString &text, const QString &value, int oper) const {
    return ContentSearch::Matches(text, value, oper);
}

// --- Searching ----------------------------------------------------------------------------------

// The searched nodes' workbooks are read on every core while the status
// bar shows how far the search is; no other command runs meanwhile. Esc
// stops it: what was found so far is listed, followed by a line saying how
// far it got. A result per sheet that holds a match, in tree order. An
// open worksheet is searched as its window shows it; the texts of the
// files read are kept with the page, and an unchanged file is not read
// again by the next search.
bool TformContent::SearchContent(ProjectFile *project, QTreeWidget *tree, const QString &value, int oper,
                                 bool worksheetsOnly, QList<SearchResult> &results) {
    // The worksheets open in windows, by key.
    QHash<double, TCell *> shown;
    for (IEditWindow *window : std::as_const(project->documents))
        if (IDocumentWindow *document = window ? window->AsDocument() : nullptr;
            document && document->GetDocKind() == 1 && document->GetDocCell())
            shown.insert(document->GetPt(), document->GetDocCell());
    // What a result shows of its node, taken before the search lets events in.
    QList<SearchResult> searched;
    QList<ContentSearch::Node> nodes;
    QHash<int, std::shared_ptr<const ContentSearch::Texts>> shownTexts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const NodeRec *rec = GetNodeRec(*it);
        if (!rec || rec->Deleted || !(rec->Type == ntWorksheet || (rec->Type == ntTemplate && !worksheetsOnly)))
            continue;
        if (TCell *cell = rec->Type == ntWorksheet ? shown.value(rec->Pt) : nullptr)
            shownTexts.insert(int(nodes.size()), ShownTexts(cell));
        nodes.append({rec->Pt, rec->Type == ntTemplate});
        searched.append({(*it)->text(0), rec->Pt, true, NodeImageIndex(*it)});
    }

    WaitCursor wait;
    const ProjectFile::BusyScope busy(project);
    const QPointer<QWidget> page = project->tabSheet;
    PageSearch *state = PageSearchOf(page, true);
    ContentSearch search(value, oper, &state->memory);
    if (const QString why = search.Locate(*project, nodes); !why.isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能读取工程的工作表目录，没有进行查找。"), mkError, mbOK,
                       why);
        return false;
    }
    for (auto it = shownTexts.cbegin(); it != shownTexts.cend(); ++it)
        search.SetShown(it.key(), it.value());
    // The bar moves with every whole percent (and the count at least every
    // SearchProgressInterval), never more often: painting is not searching.
    const QPointer<TformMain> main = main_;
    const int total = search.Count();
    int shownPercent = -1;
    QElapsedTimer shownAt;
    const auto showProgress = [&](int done) {
        const int percent = total > 0 ? int(qint64(done) * 100 / total) : 0;
        if (!main || (percent == shownPercent && !shownAt.hasExpired(SearchProgressInterval)))
            return;
        main->ShowStatusProgress(
            percent, QStringLiteral("正在查找工作表内容：已查找 %1 个，共 %2 个。按 Esc 键停止。").arg(done).arg(total));
        shownPercent = percent;
        shownAt.start();
    };
    EscapeStop escape;
    showProgress(0);
    const ContentSearch::Outcome outcome = search.Run(QThread::idealThreadCount(), [&](int done) {
        showProgress(done);
        return !escape.Poll();
    });

    for (int i = 0; i < outcome.Searched(); ++i)
        for (int k = 0; k < outcome.sheets.at(i); ++k)
            results.append(searched.at(i));
    QString done = QStringLiteral("查找完成。");
    if (outcome.Stopped()) {
        done = QStringLiteral("查找已停止：已查找 %1 个工作表，共 %2 个。").arg(outcome.Searched()).arg(outcome.total);
        results.append({done});
    }
    if (main)
        main->ShowStatusProgress(0, done);
    return true;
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
    const bool worksheetsOnly = chkNotIncludeTemplate->isChecked();
    const QPointer<QWidget> page = project->tabSheet;

    QList<SearchResult> results;
    if (condition == 0) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const NodeRec *rec = GetNodeRec(*it);
            if (TitleMatches((*it)->text(0), value, oper) && (!worksheetsOnly || (rec && rec->Type == ntWorksheet)))
                results.append({(*it)->text(0), rec ? rec->Pt : 0, rec != nullptr, NodeImageIndex(*it)});
        }
    } else if (!SearchContent(project, tree, value, oper, worksheetsOnly, results)) {
        return;
    }
    if (project->table->Active()) {
        project->table->SetFilter(QString());
        project->table->SetFiltered(false);
    }
    if (results.isEmpty())
        results.append({QStringLiteral("没有找到任何结果，请改变查找条件再试。")});
    // The results go to the page searched, shown while it is the active one.
    if (PageSearch *state = PageSearchOf(page, true)) {
        state->results = std::move(results);
        state->showing = true;
        ++state->generation;
    }
    searchOpen_ = true;
    ShowPageSearch();
}
