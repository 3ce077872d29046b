// TformCellSampleList: the library's sample texts for one cell.

#include "TformCellSampleList.h"

#include "AppFolder.h"
#include "DialogButtons.h"
#include "Gb18030.h"
#include "Modal.h"
#include "SysDataDef.h"
#include "TField.h"
#include "TQuery.h"
#include "Utility.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString ShownText(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

} // namespace

TformCellSampleList::TformCellSampleList(QWidget *owner) : QDialog(owner) {
    setObjectName(QStringLiteral("TformCellSampleList"));
    setWindowTitle(QStringLiteral("单元格示例列表"));
    resize(420, 360);
    auto *layout = new QVBoxLayout(this);
    spl1 = new QSplitter(Qt::Vertical, this);
    spl1->setObjectName(QStringLiteral("spl1"));
    tv1 = new QTreeWidget(spl1);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->header()->hide();
    tv1->setRootIsDecorated(false);
    tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mmo1 = new QPlainTextEdit(spl1);
    mmo1->setObjectName(QStringLiteral("mmo1"));
    mmo1->setReadOnly(true);
    layout->addWidget(spl1, 1);

    pnl1 = new QWidget(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    btnOk = DialogButton(this, "btnOk", OkCaption, [this] { done(1); }, EnterKey::Default);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &QDialog::reject, EnterKey::Never);
    QHBoxLayout *buttons = ButtonRow({btnOk, btnCancel});
    buttons->setContentsMargins(0, 0, 0, 0);
    pnl1->setLayout(buttons);
    layout->addWidget(pnl1);

    qry1 = new TQuery(this);
    qry1->setObjectName(QStringLiteral("qry1"));

    connect(tv1, &QTreeWidget::currentItemChanged, this, [this] { tv1Click(); });
    connect(tv1, &QTreeWidget::itemDoubleClicked, this, [this] { tv1DblClick(); });
}

TformCellSampleList::~TformCellSampleList() = default;

QString TformCellSampleList::NodeCaption(const QString &text) {
    if (Gb18030::byteLength(text) <= 40)
        return text;
    return Gb18030::leftBytes(text, 37) + QStringLiteral("...");
}

int TformCellSampleList::ShowForCell(int sheet, int col, int row, double templateId) {
    qry1->Close();
    qry1->SetDatabaseName(AppFolder() + ProjectLibFolderName);
    qry1->SQL().Clear();
    qry1->SQL().Add(QStringLiteral("select SampleId,content from CellSample.db where SampleId not in "
                                   "(select SampleId from CellSampleIndex.db where sheet=:sheet and col=:col and "
                                   "row=:row and templateId=:templateId) order by SampleId"));
    qry1->ParamByName(QStringLiteral("sheet"))->SetAsInteger(sheet);
    qry1->ParamByName(QStringLiteral("col"))->SetAsInteger(col);
    qry1->ParamByName(QStringLiteral("row"))->SetAsInteger(row);
    qry1->ParamByName(QStringLiteral("templateId"))->SetAsFloat(templateId);
    qry1->Open();
    tv1->clear();
    records_.clear();
    for (qry1->First(); !qry1->Eof(); qry1->Next()) {
        auto record = std::make_unique<TreeViewData>();
        record->sampleId = qry1->FieldByName(QStringLiteral("SampleId"))->AsInteger();
        record->content = qry1->FieldByName(QStringLiteral("content"))->AsString();
        auto *node = new QTreeWidgetItem(tv1, {NodeCaption(record->content)});
        node->setData(0, Qt::UserRole, int(records_.size()));
        records_.push_back(std::move(record));
    }
    qry1->Close();
    if (tv1->topLevelItemCount() > 0)
        tv1->setCurrentItem(tv1->topLevelItem(0));
    tv1Click();
    return Modal::exec(this);
}

const TreeViewData *TformCellSampleList::SelectedData() const {
    const QTreeWidgetItem *node = tv1->currentItem();
    if (!node)
        return nullptr;
    const int index = node->data(0, Qt::UserRole).toInt();
    return index >= 0 && index < int(records_.size()) ? records_[size_t(index)].get() : nullptr;
}

void TformCellSampleList::tv1Click() {
    const TreeViewData *record = SelectedData();
    mmo1->setPlainText(record ? ShownText(record->content) : QString());
}

void TformCellSampleList::tv1DblClick() {
    if (SelectedData())
        done(1);
}
