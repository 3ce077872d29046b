/*
 * Builds a checkable tree of a project's documents to print and reads back the checked ones.
 * LoadPrintTree finds the root record and AddPrintTreeChildren adds children by filtering the
 * table on fpt, going down into folders and templates. FilterKeeper restores the table's own
 * filter afterwards. A visited list of pt values adds each record at most once. Checking a node
 * spreads to its subtree through NodeChanged. The tree items own the NodeRecs, which
 * GetCheckedDocuments hands out, until the destructor's FreeTreeData.
 */
#include "TformPrintSelect.h"

#include "DbTreeView.h"
#include "DialogButtons.h"
#include "KeyText.h"
#include "TField.h"
#include "TTable.h"
#include "Utility.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <limits>

namespace {

// Reads the key fields of the record the table stands on.
NodeRec *ReadNodeRec(TTable *table) {
    // The record goes either to a tree item through AddNode or is deleted by the caller.
    auto *rec = new NodeRec;
    rec->Pt = table->FieldByName(QStringLiteral("pt"))->AsFloat();
    rec->Fpt = table->FieldByName(QStringLiteral("fpt"))->AsFloat();
    rec->OriginPt = table->FieldByName(QStringLiteral("originPt"))->AsFloat();
    rec->Jj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
    rec->Type = static_cast<qint16>(table->FieldByName(QStringLiteral("Type"))->AsInteger());
    rec->Deleted = table->FieldByName(QStringLiteral("Deleted"))->AsBoolean();
    return rec;
}

// The picture of a node: worksheets 2, folders 0, templates 4.
int PictureOf(int type) {
    // -1 for any other type: AddNode then sets no image.
    switch (type) {
    case ntWorksheet:
        return 2;
    case ntFolder:
        return 0;
    case ntTemplate:
        return 4;
    default:
        return -1;
    }
}

// Restores a table's filter when it goes out of scope.
class FilterKeeper {
public:
    explicit FilterKeeper(TTable *table) : table_(table), filter_(table->Filter()), filtered_(table->Filtered()) {}
    ~FilterKeeper() {
        // Filtering is switched off before the filter text changes, then the old on/off state is
        // put back.
        table_->SetFiltered(false);
        table_->SetFilter(filter_);
        table_->SetFiltered(filtered_);
    }
    FilterKeeper(const FilterKeeper &) = delete;
    FilterKeeper &operator=(const FilterKeeper &) = delete;

private:
    TTable *table_;
    QString filter_;
    bool filtered_;
};

} // namespace

// 0 stands for any count that is not taken. After IsIntegerText, "$1F", "x1F" and "0x1F" give 31;
// "-3", "0" and "3000000000" give 0.
int TformPrintSelect::Copies() const {
    const QString text = lbledtCount->text();
    if (!IsIntegerText(text))
        return 0;
    QString digits = text.trimmed();
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    int base = 10;
    // "$" and "x" are tested before "0x"; "0x" starts with '0', so the tests cannot overlap.
    if (digits.startsWith(u'$') || digits.startsWith(u'x', Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    const qint64 value = digits.toLongLong(nullptr, base);
    return negative || value <= 0 || value > std::numeric_limits<int>::max() ? 0 : int(value);
}

TformPrintSelect::TformPrintSelect(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("formPrintSelect"));
    setWindowTitle(QStringLiteral("选择打印"));
    resize(353, 393);
    auto *layout = new QGridLayout(this);
    tvProjectDocs = new QTreeWidget(this);
    tvProjectDocs->setObjectName(QStringLiteral("tvProjectDocs"));
    tvProjectDocs->setHeaderHidden(true);
    tvProjectDocs->setIndentation(19);
    tvProjectDocs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(tvProjectDocs, 0, 0, 1, 3);
    chkExceptTemplate = new QCheckBox(QStringLiteral("不打印模板"), this);
    chkExceptTemplate->setObjectName(QStringLiteral("chkExceptTemplate"));
    chkExceptTemplate->setChecked(true);
    layout->addWidget(chkExceptTemplate, 1, 0, 1, 3);
    auto *label = new QLabel(QStringLiteral("打印份数："), this);
    lbledtCount = new QLineEdit(QStringLiteral("1"), this);
    lbledtCount->setObjectName(QStringLiteral("lbledtCount"));
    label->setBuddy(lbledtCount);
    layout->addWidget(label, 2, 0);
    layout->addWidget(lbledtCount, 2, 1);
    btnOK = DialogButton(this, "btnOK", OkCaption, &TformPrintSelect::btnOKClick, EnterKey::Default);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, [this] { done(2); });
    layout->addLayout(ButtonRow({btnOK, btnCancel}), 3, 0, 1, 3);
    // Every check change reaches NodeChanged, which spreads it down.
    connect(tvProjectDocs, &QTreeWidget::itemChanged, this, &TformPrintSelect::NodeChanged);
}

TformPrintSelect::~TformPrintSelect() { FreeTreeData(tvProjectDocs); }

QTreeWidgetItem *TformPrintSelect::AddNode(QTreeWidgetItem *parentNode, const QString &title, NodeRec *rec) {
    // Blocked so that setting the check state of a new item does not spread through NodeChanged.
    const QSignalBlocker quiet(tvProjectDocs);
    auto *node = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem(tvProjectDocs);
    node->setText(0, title);
    // Checkable but not editable, so a title cannot be renamed here.
    node->setFlags((node->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    SetNodeRec(node, rec);
    if (const int picture = PictureOf(rec->Type); picture >= 0)
        SetNodeImage(node, picture);
    SetNodeChecked(node, false);
    return node;
}

void TformPrintSelect::LoadPrintTree(TTable *table, double rootPt) {
    if (!table)
        return;
    if (!table->Active())
        table->Open();
    // Declared before any filter change, so the table's own filter comes back on every return
    // path.
    const FilterKeeper keeper(table);
    table->SetFiltered(false);
    if (!table->FindKey({rootPt}))
        return;
    NodeRec *rec = ReadNodeRec(table);
    // pt is set from the key that was searched for, not from the field read back.
    rec->Pt = rootPt;
    QTreeWidgetItem *node = AddNode(nullptr, table->FieldByName(QStringLiteral("Title"))->AsString(), rec);
    // The root counts as visited, so a child record pointing back to it is not added again.
    QList<double> visited{rootPt};
    AddPrintTreeChildren(node, table, rootPt, visited);
    tvProjectDocs->expandAll();
}

void TformPrintSelect::AddPrintTreeChildren(QTreeWidgetItem *parentNode, TTable *table, double parentPt,
                                            QList<double> &visited) {
    // The records are collected first: the recursion filters the same table.
    table->SetFiltered(false);
    table->SetFilter(QStringLiteral("fpt=") + KeyText::FromDouble(parentPt));
    table->SetFiltered(true);
    QList<NodeRec *> records;
    QStringList titles;
    for (table->First(); !table->Eof(); table->Next()) {
        records.append(ReadNodeRec(table));
        titles.append(table->FieldByName(QStringLiteral("Title"))->AsString());
    }
    for (int i = 0; i < records.size(); ++i) {
        NodeRec *rec = records.at(i);
        // A record already in the tree, as in a cycle of fpt links, is skipped and its NodeRec
        // freed, which ends the recursion.
        if (visited.contains(rec->Pt)) {
            delete rec;
            continue;
        }
        visited.append(rec->Pt);
        QTreeWidgetItem *node = AddNode(parentNode, titles.at(i), rec);
        // Only folders and templates are searched for children; other records are leaves.
        if (rec->Type == ntFolder || rec->Type == ntTemplate)
            AddPrintTreeChildren(node, table, rec->Pt, visited);
    }
}

void TformPrintSelect::NodeChanged(QTreeWidgetItem *node, int column) {
    // spreading_ ignores the itemChanged signals that SetSubtreeChecked's own changes raise.
    if (spreading_ || column != 0 || !node)
        return;
    spreading_ = true;
    SetSubtreeChecked(node, IsNodeChecked(node));
    spreading_ = false;
}

const QList<NodeRec *> &TformPrintSelect::GetCheckedDocuments(bool includeAll) {
    // Rebuilt on every call; the pointers stay owned by the tree items and last only as long as
    // the dialog.
    checkedDocuments.clear();
    // The iterator walks the tree in pre-order, so the list follows the tree from top to bottom.
    for (QTreeWidgetItemIterator it(tvProjectDocs); *it; ++it) {
        NodeRec *rec = GetNodeRec(*it);
        if (!rec || !IsNodeChecked(*it))
            continue;
        // Without includeAll, checked folders and templates are left out and only worksheets are
        // returned.
        if (!includeAll && rec->Type != ntWorksheet)
            continue;
        checkedDocuments.append(rec);
    }
    return checkedDocuments;
}

void TformPrintSelect::btnOKClick() {
    if (Copies() > 0) {
        done(1);
        return;
    }
    // The dialog stays open and focus goes back to the count.
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("打印份数必需是大于0的数字！"), mkError, mbOK);
    lbledtCount->setFocus();
}
