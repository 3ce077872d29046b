/*
 * Shows the library's reference texts as a tree beside a read-only rich text pane, and hands back
 * text the user picks. LoadDocTree opens two read-only handles on the same table and passes both
 * to BuildTreeFromTable. Afterwards only Table1 is used: when the current tree item changes, it
 * looks up that node's record by its Pt key. The pane's context menu copies (enabled only with a
 * selection) or selects all. Copying and OK both turn line breaks into CR LF. OK stores the text
 * in chosenText and closes with 1; Cancel closes with 2.
 */
#include "TFormShowSysDoc.h"

#include "AppFolder.h"
#include "DbTreeView.h"
#include "DialogButtons.h"
#include "EDatabaseError.h"
#include "RichTextReader.h"
#include "SysDataDef.h"
#include "TBlobField.h"
#include "TTable.h"
#include "Utility.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A text of the box with its line breaks as CR LF.
QString WithCrLf(QString text) {
    // selectedText marks breaks with U+2029 or U+2028, so these become '\n' first and one replace
    // then gives CR LF, e.g. "a" U+2029 "b" becomes "a\nb" and then "a\r\nb".
    text.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
    // selectedText can hold non-breaking spaces, and a plain space is pasted in their place.
    text.replace(QChar::Nbsp, u' ');
    return text.replace(u'\n', QStringLiteral("\r\n"));
}

} // namespace

TFormShowSysDoc::TFormShowSysDoc(QWidget *owner) : QDialog(owner), Table1(new TTable), Table2(new TTable) {
    setObjectName(QStringLiteral("FormShowSysDoc"));
    setWindowTitle(QStringLiteral("常用文档资料"));
    setFixedSize(516, 415);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(180);
    redt1 = new QTextEdit(this);
    redt1->setObjectName(QStringLiteral("redt1"));
    redt1->setReadOnly(true);
    redt1->setContextMenuPolicy(Qt::CustomContextMenu);
    Label1 = new QLabel(QStringLiteral("提示：如果只需要引用一部分资料，只需要选择一部分文字，然后点击确定。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    mnuCopy = pm1->addAction(QStringLiteral("&C复制"), QKeySequence(Qt::CTRL | Qt::Key_C), this, [this] {
        // Without a selection the shortcut leaves the clipboard as it was.
        const QTextCursor cursor = redt1->textCursor();
        if (cursor.hasSelection())
            QGuiApplication::clipboard()->setText(WithCrLf(cursor.selectedText()));
    });
    mnuCopy->setObjectName(QStringLiteral("mnuCopy"));
    pm1->addSeparator();
    mnuSelectAll = pm1->addAction(QStringLiteral("&S全选"), QKeySequence(Qt::CTRL | Qt::Key_A), redt1,
                                  &QTextEdit::selectAll);
    mnuSelectAll->setObjectName(QStringLiteral("mnuSelectAll"));
    connect(redt1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Runs right before each popup, so the copy entry is enabled only when text is selected at
        // the moment of the right click.
        pm1Popup();
        pm1->popup(redt1->viewport()->mapToGlobal(pos));
    });

    OKBtn = DialogButton(this, "OKBtn", OkCaption, [this] { OKBtnClick(); }, EnterKey::Default);
    // Cancel closes with 2, not with QDialog's rejected code 0.
    CancelBtn = DialogButton(this, "CancelBtn", CancelCaption, [this] { done(2); });
    // A right press selects too; the entry shows once the node is current.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { TreeView1MouseUp(); });

    auto *panes = new QHBoxLayout;
    panes->addWidget(TreeView1);
    panes->addWidget(redt1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(panes, 1);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}, {Label1}));

    // Called last, so the tree widget exists when it is filled.
    LoadDocTree();
}

TFormShowSysDoc::~TFormShowSysDoc() {
    // Frees the per-node data while TreeView1 still exists; Qt deletes the child widgets only
    // after this body has run.
    FreeTreeData(TreeView1);
    Table1->Close();
    Table2->Close();
}

void TFormShowSysDoc::LoadDocTree() {
    for (TTable *table : {Table1.get(), Table2.get()}) {
        table->SetDatabaseName(AppFolder() + LibFolderName);
        table->SetTableName(SysDocTable);
        table->SetReadOnly(true);
    }
    try {
        // If either Open throws, both tables are closed. Table1->Active() is then false, so
        // TreeView1MouseUp shows nothing.
        Table1->Open();
        Table2->Open();
        BuildTreeFromTable(TreeView1, Table1.get(), Table2.get(), QStringLiteral("title"), 0);
    } catch (const EDatabaseError &) {
        // Without its table the library offers no reference texts.
        Table1->Close();
        Table2->Close();
    }
}

void TFormShowSysDoc::TreeView1MouseUp() {
    const NodeRec *rec = GetNodeRec(TreeView1->currentItem());
    if (!rec || !Table1->Active())
        return;
    // A table that fails here shows an empty text and says so.
    try {
        // The node's Pt is the key. A key with no record returns here and the previous text stays.
        if (!Table1->FindKey({rec->Pt}))
            return;
        // A Content field that is not a blob passes an empty byte array to the reader.
        const auto *content = dynamic_cast<TBlobField *>(Table1->FieldByName(QStringLiteral("Content")));
        RichTextReader::load(content ? content->AsBytes() : QByteArray(), redt1->document());
    } catch (const EDatabaseError &e) {
        redt1->clear();
        ShowMessageBox(QStringLiteral("错误"), QStringLiteral("不能读取这篇资料。"), mkError, mbOK, e.Message());
    }
}

void TFormShowSysDoc::OKBtnClick() {
    const QTextCursor cursor = redt1->textCursor();
    // With nothing selected, the whole plain text is taken, e.g. two paragraphs "x" and "y" give
    // "x\r\ny".
    chosenText = WithCrLf(cursor.hasSelection() ? cursor.selectedText() : redt1->toPlainText());
    done(1);
}

void TFormShowSysDoc::pm1Popup() { mnuCopy->setEnabled(redt1->textCursor().hasSelection()); }
