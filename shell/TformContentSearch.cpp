// TformContent: the search panels and the search of the active project's
// tree by title or by worksheet content.

#include "TformContent.h"

#include "ContentSearch.h"
#include "DbTreeView.h"
#include "EscapeStop.h"
#include "ProjectFile.h"
#include "ShellIcons.h"
#include "TTable.h"
#include "TformMain.h"
#include "Utility.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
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

void TformContent::AddSearchResult(const QString &caption, double pt, int image) {
    auto *result = new QTreeWidgetItem(tvSearchResult, QStringList{caption});
    result->setData(0, ResultKeyRole, pt);
    SetNodeImage(result, image);
}

bool TformContent::TitleMatches(const QString &text, const QString &value, int oper) const {
    return ContentSearch::Matches(text, value, oper);
}

// The searched nodes' workbooks are read on every core while the status
// bar shows how far the search is; no other command runs meanwhile. Esc
// stops it: what was found so far is listed, followed by a line saying how
// far it got. A result per sheet that holds a match, in tree order.
bool TformContent::SearchContent(ProjectFile *project, QTreeWidget *tree, const QString &value, int oper,
                                 bool worksheetsOnly) {
    // What a result shows of its node, taken before the search lets events in.
    struct Searched {
        QString caption;
        double pt;
        int image;
    };
    QList<Searched> searched;
    QList<ContentSearch::Node> nodes;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const NodeRec *rec = GetNodeRec(*it);
        if (!rec || rec->Deleted || !(rec->Type == ntWorksheet || (rec->Type == ntTemplate && !worksheetsOnly)))
            continue;
        nodes.append({rec->Pt, rec->Type == ntTemplate});
        searched.append({(*it)->text(0), rec->Pt, NodeImageIndex(*it)});
    }

    WaitCursor wait;
    const ProjectFile::BusyScope busy(project);
    ContentSearch search(value, oper);
    if (const QString why = search.Locate(*project, nodes); !why.isEmpty()) {
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能读取工程的工作表目录，没有进行查找。"), mkError, mbOK,
                       why);
        return false;
    }
    // The bar moves with every whole percent (and the count at least every
    // SearchProgressInterval), never more often: painting is not searching.
    const QPointer<TformMain> main = main_;
    const int total = search.Count();
    int shownPercent = -1;
    QElapsedTimer shown;
    const auto showProgress = [&](int done) {
        const int percent = total > 0 ? int(qint64(done) * 100 / total) : 0;
        if (!main || (percent == shownPercent && !shown.hasExpired(SearchProgressInterval)))
            return;
        main->ShowStatusProgress(
            percent, QStringLiteral("正在查找工作表内容：已查找 %1 个，共 %2 个。按 Esc 键停止。").arg(done).arg(total));
        shownPercent = percent;
        shown.start();
    };
    EscapeStop escape;
    showProgress(0);
    const ContentSearch::Outcome outcome = search.Run(QThread::idealThreadCount(), [&](int done) {
        showProgress(done);
        return !escape.Poll();
    });

    for (int i = 0; i < outcome.Searched(); ++i)
        for (int k = 0; k < outcome.sheets.at(i); ++k)
            AddSearchResult(searched.at(i).caption, searched.at(i).pt, searched.at(i).image);
    QString done = QStringLiteral("查找完成。");
    if (outcome.Stopped()) {
        done = QStringLiteral("查找已停止：已查找 %1 个工作表，共 %2 个。").arg(outcome.Searched()).arg(outcome.total);
        new QTreeWidgetItem(tvSearchResult, QStringList{done});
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
    tvSearchResult->clear();
    const bool worksheetsOnly = chkNotIncludeTemplate->isChecked();

    if (condition == 0) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const NodeRec *rec = GetNodeRec(*it);
            if (TitleMatches((*it)->text(0), value, oper) && (!worksheetsOnly || (rec && rec->Type == ntWorksheet)))
                AddSearchResult((*it)->text(0), *it);
        }
    } else if (!SearchContent(project, tree, value, oper, worksheetsOnly)) {
        return;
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
