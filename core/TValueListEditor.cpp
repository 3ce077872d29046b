/*
 * Wraps a two-column table whose value column edits through a PickListDelegate, which reads the
 * pick-list data stored on each value item. currentChanged reports the row the user leaves, and
 * Enter is taken before the table sees it. Application focus changes reveal when focus leaves the
 * grid within its own window. A Quiet counter silences rowLeft while code adds or removes rows.
 */
#include "TValueListEditor.h"

#include "PickListDelegate.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>

namespace {

// Holds back rowLeft while code changes the rows.
struct Quiet {
    // A counter rather than a flag, so nested changes stay quiet until the outermost one ends.
    explicit Quiet(int &count) : count_(count) { ++count_; }
    ~Quiet() { --count_; }
    int &count_;
};

} // namespace

TValueListEditor::TValueListEditor(QWidget *parent) : QTableWidget(0, 2, parent) {
    setHorizontalHeaderLabels({QStringLiteral("工程属性"), QStringLiteral("属性内容")});
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any trigger, including moving onto a cell, opens an editor. The key column never opens one,
    // since its items lack ItemIsEditable.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    delegate_ = new PickListDelegate(this);
    setItemDelegateForColumn(1, delegate_);
    // Enter inside an open editor reaches the delegate first, so the delegate's signal is passed
    // on as the grid's own.
    connect(delegate_, &PickListDelegate::enterPressed, this, &TValueListEditor::enterPressed);
    // Watched application-wide because focus can sit in a delegate's editor, a child of the
    // viewport, rather than in the grid itself.
    connect(qApp, &QApplication::focusChanged, this, &TValueListEditor::onFocusChanged);
}

// Nothing is reported while the grid and its window are taken apart.
TValueListEditor::~TValueListEditor() {
    disconnect(qApp, nullptr, this, nullptr);
    blockSignals(true);
}

QTableWidgetItem *TValueListEditor::cell(int row, int column) const {
    // Rows out of range give null, so the getters return empty text and the setters do nothing.
    if (row < 0 || row >= rowCount())
        return nullptr;
    return item(row, column);
}

QString TValueListEditor::Key(int row) const {
    const QTableWidgetItem *c = cell(row, 0);
    return c ? c->text() : QString();
}

void TValueListEditor::SetKey(int row, const QString &key) {
    if (QTableWidgetItem *c = cell(row, 0))
        c->setText(key);
}

QString TValueListEditor::Value(int row) const {
    const QTableWidgetItem *c = cell(row, 1);
    return c ? c->text() : QString();
}

void TValueListEditor::SetValue(int row, const QString &value) {
    if (QTableWidgetItem *c = cell(row, 1))
        c->setText(value);
}

int TValueListEditor::AppendRow(const QString &key, const QString &value) {
    // Inserting a row can move the current index, and Quiet keeps the resulting currentChanged
    // from emitting rowLeft. DeleteRow and ClearRows guard in the same way.
    Quiet quiet(quiet_);
    const int row = rowCount();
    insertRow(row);
    auto *keyItem = new QTableWidgetItem(key);
    // The key cell can be selected but never edited.
    keyItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row, 0, keyItem);
    auto *valueItem = new QTableWidgetItem(value);
    valueItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    setItem(row, 1, valueItem);
    return row;
}

void TValueListEditor::DeleteRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    Quiet quiet(quiet_);
    removeRow(row);
}

void TValueListEditor::ClearRows() {
    Quiet quiet(quiet_);
    setRowCount(0);
}

bool TValueListEditor::IsPickList(int row) const {
    const QTableWidgetItem *c = cell(row, 1);
    // A row counts as a pick list only when the flag role is set, as SetPickList does; a value
    // list alone is not enough.
    return c && c->data(PickListDelegate::PickListRole).toBool();
}

QStringList TValueListEditor::PickList(int row) const {
    const QTableWidgetItem *c = cell(row, 1);
    return c ? c->data(PickListDelegate::ValuesRole).toStringList() : QStringList();
}

void TValueListEditor::SetPickList(int row, const QStringList &values) {
    QTableWidgetItem *c = cell(row, 1);
    if (!c)
        return;
    c->setData(PickListDelegate::ValuesRole, values);
    c->setData(PickListDelegate::PickListRole, true);
}

QStringList TValueListEditor::Strings() const {
    QStringList lines;
    for (int row = 0; row < rowCount(); ++row)
        lines.append(Key(row) + u'=' + Value(row));
    return lines;
}

int TValueListEditor::FindRow(const QString &key) const {
    for (int row = 0; row < rowCount(); ++row)
        if (Key(row).compare(key, Qt::CaseInsensitive) == 0)
            return row;
    return -1;
}

void TValueListEditor::CommitEditor() {
    const QModelIndex index = currentIndex();
    // Does nothing unless an editor is open on a valid current cell.
    if (state() != QAbstractItemView::EditingState || !index.isValid())
        return;
    if (QWidget *editor = indexWidget(index))
        commitData(editor);
    else if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        // The delegate's editor (or the line edit inside its combo box).
        QWidget *editor = focus;
        // A view's editors are children of its viewport, so the walk climbs from the focused
        // widget up to the viewport's direct child. commitData then makes the delegate write the
        // editor's text back.
        while (editor && editor->parentWidget() != viewport())
            editor = editor->parentWidget();
        if (editor)
            commitData(editor);
    }
}

void TValueListEditor::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableWidget::currentChanged(current, previous);
    // Moves within one row, moves made by code under Quiet, and the first current cell (no
    // previous one) report nothing.
    if (quiet_ == 0 && previous.isValid() && current.row() != previous.row())
        emit rowLeft(previous.row());
}

void TValueListEditor::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Consumed so that the table's own Enter handling does not run.
        emit enterPressed();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void TValueListEditor::onFocusChanged(QWidget *old, QWidget *now) {
    // Only a move from the grid or one of its children to a widget outside the grid counts.
    if (!old || !now || (old != this && !isAncestorOf(old)) || now == this || isAncestorOf(now))
        return;
    if (now->window() != window())
        return; // a dialog opened over the grid's window: the grid is not left
    emit exited();
}
