// TformCellRemarks: the remark library of one remark cell.

#include "TformCellRemarks.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "EDatabaseError.h"
#include "MessageDialogTypes.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TIniFile.h"
#include "TQuery.h"
#include "Utility.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The shared select list. OpenList appends the where condition and orderClause.
const QString ListColumns = QStringLiteral("select remarks,qualified,sn,type,templatePt,col,row,LastUseTime,Frequency "
                                           "from remark.db where ");
// Grid column indices. Sn and type are hidden but kept in each row.
enum GridColumn { ColRemarks = 0, ColQualified = 1, ColSn = 2, ColType = 3 };

// The conclusion column picks from "合格", "不合格" and "/".
class ConclusionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *box = new QComboBox(parent);
        box->addItems({QStringLiteral("合格"), QStringLiteral("不合格"), QStringLiteral("/")});
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        auto *box = static_cast<QComboBox *>(editor);
        // Text not in the list, such as the empty text of a new row, makes findText return -1, and
        // qMax selects "合格".
        box->setCurrentIndex(qMax(0, box->findText(index.data().toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        // Writing the text back fires itemChanged, which GridEdited saves into qry1.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

// Only builds and adds the button; the constructor makes the click connections.
QToolButton *MakeToolButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint) {
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

void ReportFailure(const EDatabaseError &e) {
    // The database message goes along as the box's detail text.
    ShowMessageBox(QStringLiteral("错误"), QStringLiteral("操作没有完成。"), mkError, mbOK, e.Message());
}

} // namespace

// Builds the UI, reads the sort order, stores the cell's key and loads a list. The signals are
// connected only at the end, so the first load starts neither GridEdited nor tbc1Change.
TformCellRemarks::TformCellRemarks(QWidget *owner, double templatePtValue, int colValue, int rowValue)
    : QDialog(owner) {
    setObjectName(QStringLiteral("TformCellRemarks"));
    setWindowTitle(QStringLiteral("评语"));
    resize(585, 280);
    auto *layout = new QVBoxLayout(this);

    rg1 = new QGroupBox(QStringLiteral("排序方式"), this);
    rg1->setObjectName(QStringLiteral("rg1"));
    rg1Items = new QButtonGroup(rg1);
    auto *orders = new QHBoxLayout(rg1);
    const QString orderTexts[] = {QStringLiteral("最近使用的评语排在前面"), QStringLiteral("使用次数最多的评语排在前面")};
    for (int i = 0; i < 2; ++i) {
        auto *item = new QRadioButton(orderTexts[i], rg1);
        rg1Items->addButton(item, i);
        orders->addWidget(item);
    }
    // The group stays hidden, but its checked button still sets the list order.
    rg1->hide();
    layout->addWidget(rg1);

    tlb1 = new QToolBar(this);
    tlb1->setObjectName(QStringLiteral("tlb1"));
    btnInsert = MakeToolButton(tlb1, QStringLiteral("btnInsert"), QStringLiteral("插入"), QStringLiteral("插入一条新评语"));
    btnAppend = MakeToolButton(tlb1, QStringLiteral("btnAppend"), QStringLiteral("添加"), QStringLiteral("在最后添加一条新评语"));
    btnDelete = MakeToolButton(tlb1, QStringLiteral("btnDelete"), QStringLiteral("删除"), QStringLiteral("删除当前选择的评语"));
    layout->addWidget(tlb1);

    tbc1 = new QTabBar(this);
    tbc1->setObjectName(QStringLiteral("tbc1"));
    tbc1->setDrawBase(false);
    // Tab 0 lists this cell's own remarks (type 2 with its templatePt, col and row), tab 1 the
    // general ones (type 1).
    tbc1->addTab(QStringLiteral("专用"));
    tbc1->addTab(QStringLiteral("通用"));
    layout->addWidget(tbc1);

    dbgrdRemarks = new QTableWidget(0, 4, this);
    dbgrdRemarks->setObjectName(QStringLiteral("dbgrdRemarks"));
    dbgrdRemarks->setHorizontalHeaderLabels(
        {QStringLiteral("评语内容"), QStringLiteral("结论"), QStringLiteral("Sn"), QStringLiteral("type")});
    dbgrdRemarks->setColumnHidden(ColSn, true);
    dbgrdRemarks->setColumnHidden(ColType, true);
    dbgrdRemarks->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrdRemarks->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click chooses the row; typing or a second click edits it.
    dbgrdRemarks->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed);
    dbgrdRemarks->setItemDelegateForColumn(ColQualified, new ConclusionDelegate(dbgrdRemarks));
    dbgrdRemarks->setColumnWidth(ColQualified, 60);
    // 585 - 95 gives the remark column 490 pixels.
    dbgrdRemarks->setColumnWidth(ColRemarks, 585 - 95);
    dbgrdRemarks->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(dbgrdRemarks, 1);

    pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->hide();

    btnSave = DialogButton(this, "btnSave", QStringLiteral("保存改动(&S)"), [this] { btnSaveClick(); }, EnterKey::Never);
    // Disabled until OpenList has opened a list.
    btnSave->setEnabled(false);
    btnOK = DialogButton(this, "btnOK", OkCaption, [this] { done(1); }, EnterKey::Default);
    // Cancel goes through reject and gives code 0, not 1.
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject, EnterKey::Never);
    layout->addLayout(ButtonRow({btnOK, btnCancel}, {btnSave}));

    qry1 = new TQuery(this);
    qry1->setObjectName(QStringLiteral("qry1"));
    qry1->SetRequestLive(true);
    // With cached updates, edits, inserts and deletes are held in qry1 until btnSaveClick applies
    // them.
    qry1->SetCachedUpdates(true);
    qry1->SetUpdateMode(upWhereChanged);
    qry1->SetDatabaseName(AppFolder() + LibFolderName);

    // The radio group holds -1 .. 1; a larger value lists by use count.
    const int order = TIniFile(AppFolder::settingsFile())
                          .ReadInteger(QStringLiteral("SysProperty"), QStringLiteral("评语排序方式"), 0);
    // E.g. a stored 5 becomes 1, by use count. A stored -3 becomes -1: no button is checked and
    // the list has no order clause.
    const int index = qBound(-1, order, 1);
    if (index >= 0)
        rg1Items->button(index)->setChecked(true);
    // Sets orderClause before the first OpenList so the first query is already ordered.
    rg1Click();

    // Must be set before OpenList(0), which binds these three as parameters.
    templatePt = templatePtValue;
    col = colValue;
    row = rowValue;

    OpenList(0);
    // When this cell has no remarks of its own, the general list is shown instead. The tab strip
    // is moved with its signals blocked so the list is not loaded twice.
    if (qry1->IsEmpty()) {
        OpenList(1);
        const QSignalBlocker blocker(tbc1);
        tbc1->setCurrentIndex(1);
    }

    connect(tbc1, &QTabBar::currentChanged, this, &TformCellRemarks::tbc1Change);
    connect(rg1Items, &QButtonGroup::idClicked, this, [this] { rg1Click(); });
    connect(btnInsert, &QToolButton::clicked, this, &TformCellRemarks::btnInsertClick);
    connect(btnAppend, &QToolButton::clicked, this, &TformCellRemarks::btnAppendClick);
    connect(btnDelete, &QToolButton::clicked, this, &TformCellRemarks::btnDeleteClick);
    connect(dbgrdRemarks, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { GridEdited(item->row(), item->column()); });
    connect(dbgrdRemarks, &QTableWidget::cellDoubleClicked, this, [this] { dbgrdRemarksDblClick(); });
}

TformCellRemarks::~TformCellRemarks() = default;

// -1 while no order button is checked.
int TformCellRemarks::SortIndex() const { return rg1Items->checkedId(); }

void TformCellRemarks::rg1Click() {
    // Only sets the clause; the list shown changes order at the next OpenList.
    switch (SortIndex()) {
    case 0: orderClause = QStringLiteral(" order by LastUseTime desc"); break;
    case 1: orderClause = QStringLiteral(" order by frequency"); break;
    default: orderClause.clear(); break;
    }
}

void TformCellRemarks::OpenList(int tab) {
    // Open can throw EDatabaseError. shownTab_ is then not updated and still names the list shown
    // before.
    qry1->Close();
    qry1->SQL().Clear();
    if (tab == 0) {
        qry1->SQL().Add(ListColumns + QStringLiteral("type=2 and templatept=:templatept and col=:col and row=:row") +
                        orderClause);
        qry1->ParamByName(QStringLiteral("templatept"))->SetAsFloat(templatePt);
        qry1->ParamByName(QStringLiteral("col"))->SetAsInteger(col);
        qry1->ParamByName(QStringLiteral("row"))->SetAsInteger(row);
    } else {
        qry1->SQL().Add(ListColumns + QStringLiteral("type=1") + orderClause);
    }
    qry1->Open();
    // shownTab_ tells AddRow which key fields a new record gets, and tells tbc1Change where to
    // return the strip.
    shownTab_ = tab;
    FillGrid();
    btnSave->setEnabled(true);
}

// Grid row r matches query record r + 1 (RecNo counts from 1); GridEdited, AddRow and
// btnDeleteClick rely on this. filling_ keeps GridEdited from treating these new items as edits.
void TformCellRemarks::FillGrid() {
    filling_ = true;
    dbgrdRemarks->setRowCount(0);
    int r = 0;
    for (qry1->First(); !qry1->Eof(); qry1->Next(), ++r) {
        dbgrdRemarks->insertRow(r);
        dbgrdRemarks->setItem(r, ColRemarks, new QTableWidgetItem(qry1->FieldByName(QStringLiteral("remarks"))->AsString()));
        dbgrdRemarks->setItem(r, ColQualified,
                              new QTableWidgetItem(qry1->FieldByName(QStringLiteral("qualified"))->AsString()));
        dbgrdRemarks->setItem(r, ColSn, new QTableWidgetItem(qry1->FieldByName(QStringLiteral("sn"))->AsString()));
        dbgrdRemarks->setItem(r, ColType, new QTableWidgetItem(qry1->FieldByName(QStringLiteral("type"))->AsString()));
    }
    if (r > 0)
        dbgrdRemarks->setCurrentCell(0, ColRemarks);
    filling_ = false;
}

// True after an add or delete in this dialog, or while qry1 holds updates not yet applied.
bool TformCellRemarks::PendingChanges() const { return changed || (qry1->Active() && qry1->UpdatesPending()); }

bool TformCellRemarks::ChosenRemark(QString &text, QString &conclusion) const {
    const int r = dbgrdRemarks->currentRow();
    // Without a current row nothing is chosen and text and conclusion stay as given.
    if (r < 0 || r >= dbgrdRemarks->rowCount())
        return false;
    const QTableWidgetItem *remark = dbgrdRemarks->item(r, ColRemarks);
    const QTableWidgetItem *verdict = dbgrdRemarks->item(r, ColQualified);
    text = remark ? remark->text() : QString();
    conclusion = verdict ? verdict->text() : QString();
    return true;
}

void TformCellRemarks::GridEdited(int gridRow, int gridColumn) {
    // Only the remark and conclusion columns are written back; changes to hidden columns or made
    // while filling are ignored.
    if (filling_ || (gridColumn != ColRemarks && gridColumn != ColQualified))
        return;
    try {
        // E.g. an edit in grid row 2 posts into record 3. If that fails, the record's edit is
        // cancelled and reported.
        qry1->SetRecNo(gridRow + 1);
        qry1->Edit();
        qry1->FieldByName(gridColumn == ColRemarks ? QStringLiteral("remarks") : QStringLiteral("qualified"))
            ->SetAsString(dbgrdRemarks->item(gridRow, gridColumn)->text());
        qry1->Post();
    } catch (const EDatabaseError &e) {
        qry1->Cancel();
        ReportFailure(e);
    }
}

void TformCellRemarks::AddRow(bool atEnd) {
    const int current = dbgrdRemarks->currentRow();
    // E.g. with 5 rows and row 2 current, the record is inserted before record 3. atEnd, or no
    // current row, appends after the last.
    const int at = atEnd || current < 0 ? dbgrdRemarks->rowCount() : current;
    try {
        if (at < dbgrdRemarks->rowCount()) {
            qry1->SetRecNo(at + 1);
            qry1->Insert();
        } else {
            qry1->Append();
        }
        // The new record gets the key of the list shown, so it is listed there again after a
        // reload.
        if (shownTab_ == 0) {
            qry1->FieldByName(QStringLiteral("type"))->SetAsInteger(2);
            qry1->FieldByName(QStringLiteral("templatePt"))->SetAsFloat(templatePt);
            qry1->FieldByName(QStringLiteral("col"))->SetAsInteger(col);
            qry1->FieldByName(QStringLiteral("row"))->SetAsInteger(row);
        } else {
            qry1->FieldByName(QStringLiteral("type"))->SetAsInteger(1);
        }
        qry1->Post();
    } catch (const EDatabaseError &e) {
        qry1->Cancel();
        ReportFailure(e);
        return;
    }
    // The grid changes only after Post succeeded, so grid rows stay lined up with the records.
    filling_ = true;
    dbgrdRemarks->insertRow(at);
    dbgrdRemarks->setItem(at, ColRemarks, new QTableWidgetItem(QString()));
    dbgrdRemarks->setItem(at, ColQualified, new QTableWidgetItem(QString()));
    dbgrdRemarks->setItem(at, ColSn, new QTableWidgetItem(QString()));
    dbgrdRemarks->setItem(at, ColType, new QTableWidgetItem(QString::number(shownTab_ == 0 ? 2 : 1)));
    filling_ = false;
    dbgrdRemarks->setCurrentCell(at, ColRemarks);
    changed = true;
}

void TformCellRemarks::btnInsertClick() { AddRow(false); }

void TformCellRemarks::btnAppendClick() { AddRow(true); }

void TformCellRemarks::btnDeleteClick() {
    // Asks before checking the row, so with no current row the question shows but nothing is
    // deleted.
    if (ShowMessageBox(QStringLiteral("删除确认"), QStringLiteral("确实删除当前记录？"), mkQuestion, mbOK | mbCancel) !=
        mrOk)
        return;
    const int r = dbgrdRemarks->currentRow();
    if (r < 0 || r >= dbgrdRemarks->rowCount())
        return;
    try {
        // Grid row r is record r + 1, the same mapping as in FillGrid.
        qry1->SetRecNo(r + 1);
        qry1->Delete();
    } catch (const EDatabaseError &e) {
        ReportFailure(e);
        return;
    }
    dbgrdRemarks->removeRow(r);
    changed = true;
}

bool TformCellRemarks::btnSaveClick() {
    // Nothing pending counts as success, so tbc1Change goes on at once.
    if (!qry1->Active() || !qry1->UpdatesPending())
        return true;
    try {
        qry1->ApplyUpdates();
        // Reopens after applying so the records hold the stored state. The grid is refilled and
        // keeps the current row while it still exists.
        qry1->Close();
        qry1->Open();
    } catch (const EDatabaseError &e) {
        ReportFailure(e);
        // On failure the grid is left as it is, and false keeps tbc1Change on the current tab.
        return false;
    }
    const int current = dbgrdRemarks->currentRow();
    FillGrid();
    if (current >= 0 && current < dbgrdRemarks->rowCount())
        dbgrdRemarks->setCurrentCell(current, ColRemarks);
    return true;
}

void TformCellRemarks::tbc1Change(int index) {
    if (PendingChanges()) {
        const int answer = ShowMessageBox(QStringLiteral("确认"), QStringLiteral("是否保存所作的改动？"), mkQuestion,
                                          mbYes | mbNo | mbCancel);
        // A save that failed keeps the list and its changes, as Cancel does.
        const bool go = answer == 7 || (answer == 6 && btnSaveClick());
        if (!go) {
            // The strip goes back to the tab whose list is still shown.
            const QSignalBlocker blocker(tbc1);
            // Blocking the signals keeps this reset from calling tbc1Change again.
            tbc1->setCurrentIndex(shownTab_);
            return;
        }
    }
    try {
        OpenList(index);
    } catch (const EDatabaseError &e) {
        // A list that fails to open is reported; nothing else is rolled back here.
        ReportFailure(e);
    }
}

// Closing with 1 lets the caller read the double-clicked row through ChosenRemark.
void TformCellRemarks::dbgrdRemarksDblClick() { done(1); }
