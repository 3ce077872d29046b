#include "DbTreeView.h"

#include "EDatabaseError.h"
#include "IMainWindow.h"
#include "KeyText.h"
#include "ProgramGlobals.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TTable.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cassert>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int NodeRecRole = Qt::UserRole + 1;
constexpr int ImageIndexRole = Qt::UserRole + 2;
constexpr int MaxSlots = 65534;
constexpr int MaxPasses = 1024;

QList<QIcon> &imageList() {
    static QList<QIcon> icons;
    return icons;
}

// Switches a table's filter off for the lifetime of the object and back on
// afterwards when it was on.
class FilterOff {
public:
    explicit FilterOff(TTable *table) : table_(table), was_(table->Filtered()) {
        if (was_)
            table_->SetFiltered(false);
    }
    ~FilterOff() {
        if (was_ && table_->Active())
            table_->SetFiltered(true);
    }
    FilterOff(const FilterOff &) = delete;
    FilterOff &operator=(const FilterOff &) = delete;

private:
    TTable *table_;
    bool was_;
};

class ControlsDisabled {
public:
    explicit ControlsDisabled(TTable *table) : table_(table) { table_->DisableControls(); }
    ~ControlsDisabled() { table_->EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    TTable *table_;
};

// One record of a tree table as the builder needs it.
struct Row {
    bool hasKey = false;
    double pt = 0;
    double fpt = 0;
    double originPt = 0;
    QString title;
    qint16 type = 0;
    bool jj = false;
    bool deleted = false;
    bool tempIdNull = true;
    int tempId = 0;
    int slot = 0; // 1.. for shown records, 0 for the others
};

NodeRec *makeRec(const Row &row) {
    auto *rec = new NodeRec;
    rec->Pt = row.pt;
    rec->Fpt = row.fpt;
    rec->OriginPt = row.originPt;
    rec->Jj = row.jj;
    rec->Type = row.type;
    rec->Deleted = row.deleted;
    return rec;
}

QTreeWidgetItem *makeNode(const QString &title, NodeRec *rec, int image) {
    auto *node = new QTreeWidgetItem(QStringList{title});
    SetNodeRec(node, rec);
    SetNodeImage(node, image);
    return node;
}

void freeItems(const QList<QTreeWidgetItem *> &items) {
    for (QTreeWidgetItem *item : items) {
        DeleteNode(item);
    }
}

// Frees the records of node and of everything below it.
void freeRecords(QTreeWidgetItem *node) {
    delete GetNodeRec(node);
    SetNodeRec(node, nullptr);
    for (int i = 0; i < node->childCount(); ++i)
        freeRecords(node->child(i));
}

double drawFraction() { return double(RandomAbove6552()) / 32767.0; }

bool alphaSortDown() {
    IMainWindow *main = ProgramGlobals::formMain();
    return main && main->IsAlphaSortDown();
}

} // namespace

NodeRec *GetNodeRec(const QTreeWidgetItem *node) {
    if (!node)
        return nullptr;
    return reinterpret_cast<NodeRec *>(node->data(0, NodeRecRole).value<quintptr>());
}

void SetNodeRec(QTreeWidgetItem *node, NodeRec *rec) {
    if (node)
        node->setData(0, NodeRecRole, QVariant::fromValue(reinterpret_cast<quintptr>(rec)));
}

int NodeImageIndex(const QTreeWidgetItem *node) {
    if (!node)
        return -1;
    const QVariant v = node->data(0, ImageIndexRole);
    return v.isValid() ? v.toInt() : -1;
}

void SetNodeImage(QTreeWidgetItem *node, int imageIndex) {
    if (!node)
        return;
    node->setData(0, ImageIndexRole, imageIndex);
    const QList<QIcon> &icons = imageList();
    node->setIcon(0, imageIndex >= 0 && imageIndex < icons.size() ? icons.at(imageIndex) : QIcon());
}

void SetNodeImageList(const QList<QIcon> &icons) { imageList() = icons; }

int ImageIndexFor(int type, bool jj, bool deleted) {
    switch (type) {
    case ntWorksheet:
        return deleted ? 6 : (jj ? 2 : 11);
    case ntFolder:
        return 0;
    case ntTemplate:
        return 4;
    default:
        break;
    }
    if (type >= ntOutsideFirst && type <= ntOutsideLast)
        return 7 + (type - ntOutsideFirst) / 2;
    return -1;
}

void FreeSubtreeData(QTreeWidget *tree, QTreeWidgetItem *node) {
    Q_UNUSED(tree);
    if (!node)
        return;
    // The record is no data the view shows: the model keeps quiet about its
    // going, or a shown tree would measure its rows again at every node.
    QAbstractItemModel *model = node->treeWidget() ? node->treeWidget()->model() : nullptr;
    const QSignalBlocker quiet(model);
    freeRecords(node);
}

void FreeTreeData(QTreeWidget *tree) {
    if (!tree)
        return;
    const QSignalBlocker quiet(tree->model());
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        freeRecords(tree->topLevelItem(i));
}

void DeleteNode(QTreeWidgetItem *node) {
    if (!node)
        return;
    FreeSubtreeData(node->treeWidget(), node);
    delete node;
}

QTreeWidgetItem *FindNodeByKey(const QTreeWidget *tree, double pt) {
    if (!tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == pt)
            return *it;
    return nullptr;
}

double RoundKey(double key) {
    if (!std::isfinite(key))
        return key;
    const double significant = QString::number(key, 'g', 14).toDouble();
    return QString::number(significant, 'f', 13).toDouble();
}

void BuildTreeFromTable(QTreeWidget *tree, TTable *table, TTable *lookupTable, const QString &titleField,
                        quint8 mode) {
    if (!tree || !table)
        return;
    if (!table->Active())
        table->Open();
    if (lookupTable && lookupTable->Active())
        lookupTable->Refresh();
    const bool showRecycled = mode == 1 || (mode == 0 && ShowRecycledDocs);

    // Read the table once, in key order.
    std::vector<Row> rows;
    {
        FilterOff filterOff(table);
        ControlsDisabled disabled(table);
        table->Refresh();
        TField *ptField = table->FieldByName(QStringLiteral("Pt"));
        TField *fptField = table->FieldByName(QStringLiteral("Fpt"));
        TField *typeField = table->FieldByName(QStringLiteral("Type"));
        TField *jjField = table->FieldByName(QStringLiteral("Jj"));
        TField *titleFieldPtr = table->FieldByName(titleField);
        TField *deletedField = table->FindField(QStringLiteral("Deleted"));
        TField *originField = table->FindField(QStringLiteral("OriginPt"));
        TField *tempIdField = table->FindField(QStringLiteral("TempId"));
        for (table->First(); !table->Eof(); table->Next()) {
            Row row;
            row.hasKey = !ptField->IsNull();
            row.pt = ptField->AsFloat();
            row.fpt = fptField->AsFloat();
            row.type = qint16(typeField->AsInteger());
            row.jj = jjField->AsBoolean();
            row.title = titleFieldPtr->AsString();
            row.deleted = deletedField && deletedField->AsBoolean();
            row.originPt = originField ? originField->AsFloat() : 0;
            if (tempIdField) {
                row.tempIdNull = tempIdField->IsNull();
                row.tempId = tempIdField->AsInteger();
            }
            rows.push_back(std::move(row));
        }
    }

    // Slots: shown records in key order, from 1; the rest take none.
    std::unordered_map<double, size_t> byKey;
    std::vector<size_t> shown;
    for (size_t i = 0; i < rows.size(); ++i) {
        Row &row = rows[i];
        if (row.hasKey)
            byKey.emplace(row.pt, i);
        if (!row.hasKey || (row.deleted && !showRecycled) || int(shown.size()) >= MaxSlots)
            continue;
        shown.push_back(i);
        row.slot = int(shown.size());
    }

    // Passes: a record is placed when it is a root, or when its parent's
    // slot (the TempId written so far) holds a node. A pass that places
    // nothing new leaves everything as it was, so later passes would too.
    std::vector<QTreeWidgetItem *> nodes(shown.size() + 1, nullptr);
    std::vector<int> written(rows.size(), 0); // TempId as the walk leaves it (0: null)
    QList<QTreeWidgetItem *> roots;
    bool complete = shown.empty();
    for (int pass = 1; pass <= MaxPasses && !complete; ++pass) {
        int unplaced = 0, placed = 0;
        for (const size_t i : shown) {
            const Row &row = rows[i];
            if (nodes[row.slot])
                continue;
            QTreeWidgetItem *parent = nullptr;
            bool place = row.fpt == 0;
            if (!place) {
                const auto it = byKey.find(row.fpt);
                const int parentSlot = it == byKey.end() ? 0 : written[it->second];
                parent = parentSlot > 0 ? nodes[parentSlot] : nullptr;
                place = parent != nullptr;
            }
            if (place) {
                // A node goes below the node of its parent record; a root has none.
                assert(parent ? GetNodeRec(parent)->Pt == row.fpt : row.fpt == 0);
                QTreeWidgetItem *node = makeNode(row.title, makeRec(row), ImageIndexFor(row.type, row.jj, row.deleted));
                if (parent)
                    parent->addChild(node);
                else
                    roots.append(node);
                nodes[row.slot] = node;
                ++placed;
            } else {
                ++unplaced;
            }
            written[i] = row.slot;
        }
        complete = unplaced == 0;
        if (!complete && placed == 0 && pass > 1)
            break;
    }

    tree->setUpdatesEnabled(false);
    FreeTreeData(tree);
    tree->clear();
    if (complete) {
        tree->addTopLevelItems(roots);
    } else {
        freeItems(roots);
        tree->addTopLevelItem(makeNode(QStringLiteral("数据不完整"), new NodeRec, -1));
    }
    if (alphaSortDown())
        tree->sortItems(0, Qt::AscendingOrder);
    tree->setUpdatesEnabled(true);

    // Store the slots in TempId, writing only what changed, in one commit.
    TField *tempIdField = table->FindField(QStringLiteral("TempId"));
    if (!tempIdField || !table->CanModify())
        return;
    bool changes = false;
    for (size_t i = 0; i < rows.size() && !changes; ++i)
        changes = written[i] == 0 ? !rows[i].tempIdNull : (rows[i].tempIdNull || rows[i].tempId != written[i]);
    if (!changes)
        return;
    FilterOff filterOff(table);
    ControlsDisabled disabled(table);
    const bool ownTransaction = !table->InTransaction();
    try {
        if (ownTransaction)
            table->StartTransaction();
        size_t i = 0;
        for (table->First(); !table->Eof() && i < rows.size(); table->Next(), ++i) {
            const Row &row = rows[i];
            const bool same = written[i] == 0 ? row.tempIdNull : (!row.tempIdNull && row.tempId == written[i]);
            if (same)
                continue;
            table->Edit();
            if (written[i] == 0)
                tempIdField->Clear();
            else
                tempIdField->SetAsInteger(written[i]);
            table->Post();
        }
        if (ownTransaction)
            table->Commit();
    } catch (const EDatabaseError &) {
        // TempId is scratch: a table that refuses it keeps its tree.
        if (ownTransaction)
            table->Rollback();
    }
}

bool LocateSelectedNode(QTreeWidget *tree, TTable *table) {
    if (!tree || !table)
        return false;
    const NodeRec *rec = GetNodeRec(tree->currentItem());
    if (!rec)
        return false;
    if (!table->Active())
        table->Open();
    ControlsDisabled disabled(table);
    return table->FindKey({rec->Pt});
}

bool PtExists(TTable *table, double pt) {
    const bool hadRecord = !table->IsEmpty() && !(table->Eof() && table->Bof());
    const double current = hadRecord ? table->FieldByName(QStringLiteral("Pt"))->AsFloat() : 0;
    const bool found = table->FindKey({pt});
    if (hadRecord)
        table->FindKey({current});
    return found;
}

int RandomAbove6552() {
    int value = 0;
    do
        value = int(QRandomGenerator::global()->bounded(32768));
    while (value < 6553);
    return value;
}

namespace {

// Appends the record of a new node with the given key; the key.
double appendRecord(TTable *table, double key, double fpt, const QString &titleField, const QString &title, int type,
                    double originPt, bool jj) {
    // No record holds the new key yet.
    assert(!PtExists(table, key));

    table->Append();
    table->FieldByName(QStringLiteral("Pt"))->SetAsFloat(key);
    table->FieldByName(QStringLiteral("Fpt"))->SetAsFloat(fpt);
    table->FieldByName(titleField)->SetAsString(title);
    table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(jj);
    table->FieldByName(QStringLiteral("Type"))->SetAsInteger(type);
    if (TField *deleted = table->FindField(QStringLiteral("Deleted")))
        deleted->SetAsBoolean(false);
    if (TField *origin = table->FindField(QStringLiteral("OriginPt")))
        origin->SetAsFloat(originPt == -1 ? key : originPt);
    table->Post();
    return key;
}

// Appends a record after the one the table stands on, with a fresh key
// between that key and the next key of the whole table (above the largest
// key: up to 1 above it); its key. Each candidate is drawn afresh from the
// record's own key, so one that rounds onto a neighbour is simply drawn
// again. When not even the middle of the two neighbours holds a key of 14
// significant digits, none fits between them and the new key goes one above
// the largest key of the table.
double appendRecordAfterCurrent(TTable *table, double fpt, const QString &titleField, const QString &title, int type,
                                double originPt, bool jj) {
    ControlsDisabled disabled(table);
    const double s = table->FieldByName(QStringLiteral("Pt"))->AsFloat();
    table->Next();
    const bool hasNext = !table->Eof();
    const double n = hasNext ? table->FieldByName(QStringLiteral("Pt"))->AsFloat() : 0;

    auto aboveLast = [&] {
        const TBookmark mark = table->GetBookmark();
        table->Last();
        const double last = table->FieldByName(QStringLiteral("Pt"))->AsFloat();
        table->GotoBookmark(mark);
        return RoundKey(last + 1);
    };
    auto fits = [&](double key) { return key > s && (!hasNext || key < n) && !PtExists(table, key); };
    const double middle = RoundKey(hasNext ? s + (n - s) / 2 : s + 0.5);
    if (!fits(middle))
        return appendRecord(table, aboveLast(), fpt, titleField, title, type, originPt, jj);
    for (int draw = 0; draw < 1000; ++draw) {
        const double key = RoundKey(hasNext ? s + (n - s) * drawFraction() : s + drawFraction());
        if (fits(key))
            return appendRecord(table, key, fpt, titleField, title, type, originPt, jj);
    }
    return appendRecord(table, middle, fpt, titleField, title, type, originPt, jj);
}

} // namespace

QTreeWidgetItem *InsertNodeRecord(QTreeWidget *tree, TTable *table, bool asChild, const QString &titleField,
                                  const QString &title, double &newPt, int type, double originPt, bool jj) {
    if (!tree || !table)
        return nullptr;
    QTreeWidgetItem *selected = tree->currentItem();
    const NodeRec *selectedRec = GetNodeRec(selected);
    if (!selectedRec)
        return nullptr;
    if (!table->Active())
        table->Open();
    FilterOff filterOff(table);
    if (!LocateSelectedNode(tree, table))
        return nullptr;

    const double fpt = asChild ? table->FieldByName(QStringLiteral("Pt"))->AsFloat() : selectedRec->Fpt;
    const double key = appendRecordAfterCurrent(table, fpt, titleField, title, type, originPt, jj);

    auto *rec = new NodeRec;
    rec->Pt = key;
    rec->Fpt = fpt;
    rec->OriginPt = originPt;
    rec->Jj = jj;
    rec->Type = qint16(type);
    rec->Deleted = false;
    QTreeWidgetItem *parent = asChild ? selected : selected->parent();
    // The new record's parent is the record of the node it goes below.
    assert(!parent || GetNodeRec(parent)->Pt == fpt);
    QTreeWidgetItem *node = makeNode(title, rec, ImageIndexFor(type, jj, false));
    // Among its siblings where a rebuilt tree puts it: a build places the
    // children keyed above their parent first, then those keyed below it,
    // each in key order.
    const auto rank = [fpt](double pt) { return std::pair(fpt != 0 && pt < fpt, pt); };
    const int siblings = parent ? parent->childCount() : tree->topLevelItemCount();
    int at = 0;
    while (at < siblings) {
        const NodeRec *sibling = GetNodeRec(parent ? parent->child(at) : tree->topLevelItem(at));
        if (sibling && rank(sibling->Pt) > rank(key))
            break;
        ++at;
    }
    if (parent)
        parent->insertChild(at, node);
    else
        tree->insertTopLevelItem(at, node);
    tree->setCurrentItem(node);
    newPt = key;
    return node;
}

double InsertChildRecord(TTable *table, double parentPt, const QString &titleField, const QString &title, int type,
                         double originPt, bool jj) {
    return InsertRecordAfter(table, parentPt, parentPt, titleField, title, type, originPt, jj);
}

double InsertRecordAfter(TTable *table, double afterPt, double parentPt, const QString &titleField,
                         const QString &title, int type, double originPt, bool jj) {
    if (!table)
        return 0;
    if (!table->Active())
        table->Open();
    FilterOff filterOff(table);
    {
        ControlsDisabled disabled(table);
        if (!table->FindKey({afterPt}))
            return 0;
    }
    return appendRecordAfterCurrent(table, parentPt, titleField, title, type, originPt, jj);
}

namespace {

// AddChildNodes below one parent; ancestors holds the keys on the way down,
// so a record that is its own ancestor (a damaged table) ends the descent.
void addChildNodes(QTreeWidget *tree, QTreeWidgetItem *parent, TTable *table, double parentPt,
                   QSet<double> &ancestors) {
    if (ancestors.contains(parentPt))
        return;
    ancestors.insert(parentPt);
    table->SetFilter(QStringLiteral("fpt=") + KeyText::FromDouble(parentPt));
    table->SetFiltered(true);
    struct Child {
        NodeRec *rec;
        QString title;
    };
    QList<Child> children;
    {
        ControlsDisabled disabled(table);
        TField *deleted = table->FindField(QStringLiteral("Deleted"));
        TField *origin = table->FindField(QStringLiteral("OriginPt"));
        for (table->First(); !table->Eof(); table->Next()) {
            auto *rec = new NodeRec;
            rec->Pt = table->FieldByName(QStringLiteral("Pt"))->AsFloat();
            rec->Fpt = parentPt;
            rec->OriginPt = origin ? origin->AsFloat() : 0;
            rec->Jj = table->FieldByName(QStringLiteral("Jj"))->AsBoolean();
            rec->Type = qint16(table->FieldByName(QStringLiteral("Type"))->AsInteger());
            rec->Deleted = deleted && deleted->AsBoolean();
            children.append({rec, table->FieldByName(QStringLiteral("Title"))->AsString()});
        }
    }
    for (const Child &child : children) {
        int image = -1;
        if (child.rec->Type == ntFolder)
            image = 0;
        else if (child.rec->Type == ntWorksheet)
            image = child.rec->Deleted ? 6 : 2;
        else if (child.rec->Type == ntTemplate)
            image = 4;
        QTreeWidgetItem *node = makeNode(child.title, child.rec, image);
        parent->addChild(node);
        addChildNodes(tree, node, table, child.rec->Pt, ancestors);
    }
    ancestors.remove(parentPt);
}

} // namespace

void AddChildNodes(QTreeWidget *tree, QTreeWidgetItem *parent, TTable *table, double parentPt) {
    if (!tree || !parent || !table)
        return;
    if (!table->Active())
        table->Open();
    QSet<double> ancestors;
    addChildNodes(tree, parent, table, parentPt, ancestors);
}
