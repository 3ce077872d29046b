/*
 * A fixed-size dialog that edits name=value lines in a two-column grid: name in column 0, value in
 * column 1. The constructor turns each given line into one row. Toolbar buttons and the grid's
 * context menu both call the same four row handlers. Lines() reads the rows back, and btnOKClick
 * checks every non-empty row before closing with 1. Cancel and Escape go through reject and close
 * with 2. The grid is the only state, and the dialog writes nothing itself.
 */
#include "TformCellRefFields.h"

#include "DialogButtons.h"
#include "IniFileBatch.h"
#include "MessageDialogTypes.h"
#include "NameValueLines.h"
#include "Utility.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

// A lone CR counts as well as LF, so values split by either are refused.
bool HasLineBreak(const QString &text) { return text.contains(u'\n') || text.contains(u'\r'); }

void Refuse(const QString &text) { ShowMessageBox(QStringLiteral("错误"), text, mkError, mbOK); }

} // namespace

TformCellRefFields::TformCellRefFields(QWidget *owner, const QStringList &lines, bool saveWhenExit)
    : QDialog(owner) {
    setObjectName(QStringLiteral("formCellRefFields"));
    setWindowTitle(QStringLiteral("工作表参照内容"));
    // Widgets are placed by absolute geometry, not by a layout, so the size is fixed to match.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(266, 295);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    tlb1 = new QToolBar(this);
    tlb1->setObjectName(QStringLiteral("tlb1"));
    tlb1->setGeometry(8, 4, 250, 26);
    // Each command gets a menu action and a tool button connected to the same member handler, so
    // menu and toolbar act the same.
    const auto command = [this](QAction **action, QToolButton **button, const QString &name, const QString &caption,
                                const QString &buttonName, const QString &hint, const QString &glyph,
                                void (TformCellRefFields::*handler)()) {
        *action = pm1->addAction(caption);
        (*action)->setObjectName(name);
        connect(*action, &QAction::triggered, this, handler);
        *button = new QToolButton(tlb1);
        (*button)->setObjectName(buttonName);
        (*button)->setText(glyph);
        (*button)->setToolTip(hint);
        (*button)->setAutoRaise(true);
        connect(*button, &QToolButton::clicked, this, handler);
        tlb1->addWidget(*button);
    };
    command(&mnuInsertRow, &btnInsertRow, QStringLiteral("mnuInsertRow"), QStringLiteral("插入行(&I)"),
            QStringLiteral("btnInsertRow"), QStringLiteral("插入行"), QStringLiteral("⤒"),
            &TformCellRefFields::mnuInsertRowClick);
    command(&mnuAppendRow, &btnAppendRow, QStringLiteral("mnuAppendRow"), QStringLiteral("追加行(&A)"),
            QStringLiteral("btnAppendRow"), QStringLiteral("追加行"), QStringLiteral("+"),
            &TformCellRefFields::mnuAppendRowClick);
    command(&mnuDeleteRow, &btnDeleteRow, QStringLiteral("mnuDeleteRow"), QStringLiteral("删除行(&D)"),
            QStringLiteral("btnDeleteRow"), QStringLiteral("删除行"), QStringLiteral("-"),
            &TformCellRefFields::mnuDeleteRowClick);
    tlb1->addSeparator();
    command(&mnuClearAll, &btnClearRow, QStringLiteral("mnuClearAll"), QStringLiteral("清除全部(&C)"),
            QStringLiteral("btnClearRow"), QStringLiteral("清除全部"), QStringLiteral("×"),
            &TformCellRefFields::mnuClearAllClick);

    vleCellRefFields = new QTableWidget(0, 2, this);
    vleCellRefFields->setObjectName(QStringLiteral("vleCellRefFields"));
    vleCellRefFields->setGeometry(8, 32, 250, 200);
    vleCellRefFields->setHorizontalHeaderLabels({QStringLiteral("参照名称"), QStringLiteral("参照值")});
    vleCellRefFields->verticalHeader()->hide();
    vleCellRefFields->setColumnWidth(0, 114);
    vleCellRefFields->setColumnWidth(1, 129);
    vleCellRefFields->setSelectionMode(QAbstractItemView::SingleSelection);
    vleCellRefFields->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vleCellRefFields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm1->popup(vleCellRefFields->viewport()->mapToGlobal(at)); });
    // The value is everything after the first '=', e.g. "Grade=A=1" gives "A=1". A line without
    // '=' has indexOf -1, so mid(0) makes the whole line the value.
    for (const QString &line : lines)
        InsertRow(vleCellRefFields->rowCount(), NameValueLines::NameOf(line), line.mid(line.indexOf(u'=') + 1));

    chkSaveWhenExit = new QCheckBox(QStringLiteral("关闭程序时保存以备下次使用"), this);
    chkSaveWhenExit->setObjectName(QStringLiteral("chkSaveWhenExit"));
    chkSaveWhenExit->setGeometry(8, 238, 250, 20);
    chkSaveWhenExit->setChecked(saveWhenExit);

    btnOK = DialogButton(this, "btnOK", OkCaption, &TformCellRefFields::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(102, 264, 75, 25);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformCellRefFields::reject, EnterKey::Never);
    btnCancel->setGeometry(183, 264, 75, 25);
}

// An absent item reads as an empty string, the same as an empty cell.
QString TformCellRefFields::Cell(int row, int column) const {
    const QTableWidgetItem *item = vleCellRefFields->item(row, column);
    return item ? item->text() : QString();
}

// Both items are always created, so each row added here has text items to edit.
void TformCellRefFields::InsertRow(int row, const QString &name, const QString &value) {
    vleCellRefFields->insertRow(row);
    vleCellRefFields->setItem(row, 0, new QTableWidgetItem(name));
    vleCellRefFields->setItem(row, 1, new QTableWidgetItem(value));
}

// A row with only a name gives "name=", one with only a value gives "=value".
QStringList TformCellRefFields::Lines() const {
    QStringList lines;
    for (int row = 0; row < vleCellRefFields->rowCount(); ++row) {
        const QString name = Cell(row, 0), value = Cell(row, 1);
        if (!name.isEmpty() || !value.isEmpty())
            lines.append(name + u'=' + value);
    }
    return lines;
}

void TformCellRefFields::mnuInsertRowClick() {
    const int current = vleCellRefFields->currentRow();
    // With no current row this is the same as appending.
    const int row = current >= 0 ? current : vleCellRefFields->rowCount();
    InsertRow(row, QString(), QString());
    // The new row becomes current in the name column, ready for typing.
    vleCellRefFields->setCurrentCell(row, 0);
}

void TformCellRefFields::mnuAppendRowClick() {
    const int row = vleCellRefFields->rowCount();
    InsertRow(row, QString(), QString());
    vleCellRefFields->setCurrentCell(row, 0);
}

void TformCellRefFields::mnuDeleteRowClick() {
    const int row = vleCellRefFields->currentRow();
    // currentRow is -1 when no cell is current.
    if (vleCellRefFields->rowCount() == 0 || row < 0)
        return;
    // Only Yes deletes; Cancel or closing the box leaves the row.
    if (ShowMessageBox(QStringLiteral("警告"), QStringLiteral("确实删除参照\"%1\"？").arg(Cell(row, 0)), mkWarning,
                       mbYes | mbCancel) != mrYes)
        return;
    vleCellRefFields->removeRow(row);
}

void TformCellRefFields::mnuClearAllClick() {
    if (vleCellRefFields->rowCount() == 0)
        return;
    if (ShowMessageBox(QStringLiteral("警告"), QStringLiteral("确实清除全部内容？"), mkWarning, mbYes | mbCancel) !=
        mrYes)
        return;
    vleCellRefFields->setRowCount(0);
}

// Each non-empty row is checked in order: key rules, line break in the value, then a
// case-insensitive clash with an earlier name. The first failure is reported and stops the check
// with the dialog open. E.g. rows "Size" and "size" refuse the second row. Empty rows are skipped
// and never count as duplicates.
void TformCellRefFields::btnOKClick() {
    QStringList seen;
    for (int row = 0; row < vleCellRefFields->rowCount(); ++row) {
        const QString name = Cell(row, 0), value = Cell(row, 1);
        if (name.isEmpty() && value.isEmpty())
            continue;
        // Made current before the checks, so the faulty row is selected while its message shows.
        vleCellRefFields->setCurrentCell(row, 0);
        // A row with a value but no name reaches here with an empty name and is refused.
        if (!IniFileBatch::CanBeKey(name)) {
            Refuse(QStringLiteral("参照名称\"%1\"不能使用：名称不能为空，不能包含“=”或换行，不能以“[”或“;”开头，前后也不能有空格。")
                       .arg(name));
            return;
        }
        if (HasLineBreak(value)) {
            Refuse(QStringLiteral("参照\"%1\"的值不能包含换行。").arg(name));
            return;
        }
        for (const QString &other : std::as_const(seen))
            if (other.compare(name, Qt::CaseInsensitive) == 0) {
                Refuse(QStringLiteral("参照名称\"%1\"和\"%2\"不区分大小写时相同，不能同时使用。").arg(other, name));
                return;
            }
        seen.append(name);
    }
    done(1);
}

// Escape and Cancel both end here, so the caller sees 2 for either.
void TformCellRefFields::reject() { done(2); }
