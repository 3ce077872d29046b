/*
 * A dialog that edits the list of frequent phrases in a one-column grid; every cell can be typed
 * into at once. Add and remove change rows, and before adding a row or accepting, text still in an
 * open editor is written into its cell. OK checks that each non-blank phrase can be stored as a
 * settings key and closes with 1. The caller then reads Words(), which leaves blank rows out;
 * Cancel closes with 2.
 */
#include "TformFrequentWordsSetup.h"

#include "DialogButtons.h"
#include "IniFileBatch.h"
#include "MessageDialogTypes.h"
#include "Utility.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

QToolButton *MakeToolButton(QToolBar *bar, const QString &name, const QString &text, const QString &hint) {
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

TformFrequentWordsSetup::TformFrequentWordsSetup(QWidget *owner, const QStringList &words) : QDialog(owner) {
    setObjectName(QStringLiteral("formFrequentWordsSetup"));
    setWindowTitle(QStringLiteral("常用词语设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(260, 289);

    tlb1 = new QToolBar(this);
    tlb1->setObjectName(QStringLiteral("tlb1"));
    tlb1->setGeometry(8, 4, 244, 26);
    btnAdd = MakeToolButton(tlb1, QStringLiteral("btnAdd"), QStringLiteral("+"), QStringLiteral("增加"));
    btnRemove = MakeToolButton(tlb1, QStringLiteral("btnRemove"), QStringLiteral("-"), QStringLiteral("删除"));

    strgridWords = new QTableWidget(0, 1, this);
    strgridWords->setObjectName(QStringLiteral("strgridWords"));
    strgridWords->setGeometry(8, 32, 244, 216);
    strgridWords->horizontalHeader()->hide();
    strgridWords->verticalHeader()->hide();
    strgridWords->setColumnWidth(0, 239);
    strgridWords->verticalHeader()->setDefaultSectionSize(18);
    strgridWords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    strgridWords->setSelectionMode(QAbstractItemView::SingleSelection);
    strgridWords->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (const QString &word : words) {
        strgridWords->insertRow(strgridWords->rowCount());
        strgridWords->setItem(strgridWords->rowCount() - 1, 0, new QTableWidgetItem(word));
    }
    // With no phrases given, one empty row is added, so the grid always has a row to type into and
    // a current cell at (0, 0).
    if (strgridWords->rowCount() == 0) {
        strgridWords->insertRow(0);
        strgridWords->setItem(0, 0, new QTableWidgetItem(QString()));
    }
    strgridWords->setCurrentCell(0, 0);

    btnOK = DialogButton(this, "btnOK", OkCaption, &TformFrequentWordsSetup::btnOKClick, EnterKey::Default);
    btnOK->setGeometry(96, 256, 75, 25);
    btnCancel = DialogButton(this, "btnCancel", CancelCaption, &TformFrequentWordsSetup::reject, EnterKey::Never);
    btnCancel->setGeometry(177, 256, 75, 25);

    connect(btnAdd, &QToolButton::clicked, this, &TformFrequentWordsSetup::btnAddClick);
    connect(btnRemove, &QToolButton::clicked, this, &TformFrequentWordsSetup::btnRemoveClick);
}

QString TformFrequentWordsSetup::RowText(int row) const {
    const QTableWidgetItem *item = strgridWords->item(row, 0);
    return item ? item->text() : QString();
}

// Rows that are blank after trimming are left out, but the text of each kept row is returned as
// typed, spaces included.
QStringList TformFrequentWordsSetup::Words() const {
    QStringList words;
    for (int row = 0; row < strgridWords->rowCount(); ++row)
        if (!RowText(row).trimmed().isEmpty())
            words.append(RowText(row));
    return words;
}

void TformFrequentWordsSetup::btnAddClick() {
    // The new row becomes current, which would drop any typing still in the old row's editor;
    // committing first keeps it.
    CommitTyping();
    const int row = strgridWords->rowCount();
    strgridWords->insertRow(row);
    auto *item = new QTableWidgetItem(QString());
    strgridWords->setItem(row, 0, item);
    strgridWords->setCurrentCell(row, 0);
    strgridWords->setFocus();
    strgridWords->editItem(item);
}

// The editor open on the current cell, or null when no cell there is being typed into.
QWidget *TformFrequentWordsSetup::OpenEditor() const { return strgridWords->indexWidget(strgridWords->currentIndex()); }

void TformFrequentWordsSetup::CommitTyping() {
    // commitData makes the grid write the editor's text into its item and leaves the editor open.
    if (QWidget *editor = OpenEditor())
        emit strgridWords->itemDelegate()->commitData(editor);
}

void TformFrequentWordsSetup::keyPressEvent(QKeyEvent *event) {
    // Enter in a row being typed ends that edit (the grid's editor does
    // that itself); only then does it press the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && OpenEditor()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TformFrequentWordsSetup::btnRemoveClick() {
    const int row = strgridWords->currentRow();
    if (row < 0 || row >= strgridWords->rowCount())
        return;
    // Only an answer of mrOk removes the phrase; any other answer leaves the grid as it was.
    if (ShowMessageBox(QStringLiteral("确认删除"), QStringLiteral("确实删除常用词语\"%1\"?").arg(RowText(row)), mkQuestion,
                       mbOK) != mrOk)
        return;
    if (strgridWords->rowCount() == 1) {
        // The grid keeps one row: the phrase goes, the empty row stays.
        strgridWords->setItem(0, 0, new QTableWidgetItem(QString()));
        return;
    }
    strgridWords->removeRow(row);
    // The current row stays at the same place, or at the new last row: removing row 2 of three
    // rows leaves two, and min(2, 1) selects row 1.
    strgridWords->setCurrentCell(std::min(row, strgridWords->rowCount() - 1), 0);
}

void TformFrequentWordsSetup::btnOKClick() {
    // OK by its key while a row is typed keeps what was typed.
    CommitTyping();
    for (int row = 0; row < strgridWords->rowCount(); ++row) {
        // The check uses the trimmed text, so a row of spaces is never refused.
        const QString word = RowText(row).trimmed();
        if (!word.isEmpty() && !IniFileBatch::CanBeKey(word)) {
            ShowMessageBox(QStringLiteral("错误"),
                           QStringLiteral("常用词语\"%1\"不能保存：不能包含“=”或换行，也不能以“[”或“;”开头。").arg(word),
                           mkError, mbOK);
            // The refused row becomes current and the dialog stays open, so the clerk can correct
            // it there.
            strgridWords->setCurrentCell(row, 0);
            return;
        }
    }
    done(1);
}

void TformFrequentWordsSetup::reject() { done(2); }
