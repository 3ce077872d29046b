// The navigator's worksheet commands: adding worksheets (from a template,
// copying a reference worksheet, from the reference contents), cloning,
// renaming (templates in the library of the region in use), the recycle
// bin, saving and closing a worksheet's window, and the search.

#include "ShellTestSupport.h"

#include "AppFolder.h"
#include "CenterController.h"
#include "DbTreeView.h"
#include "DocumentPassword.h"
#include "IDocumentWindow.h"
#include "MessageDialogTypes.h"
#include "ProgramGlobals.h"
#include "ProjectFile.h"
#include "QxSpeedButton.h"
#include "ScriptedAnswerer.h"
#include "SysDataDef.h"
#include "TCell.h"
#include "TField.h"
#include "TQuery.h"
#include "TTable.h"
#include "TformContent.h"
#include "TformMain.h"
#include "TIniFile.h"
#include "TformSelectDoc.h"
#include "Utility.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace shelltest;

namespace {

// Lists the workbook files of the project as names ending in ".cll", taken only from the top of
// its work folder, files only and sorted by name. Two calls can then be compared as whole lists,
// or their sizes compared to count the files a command created.
QStringList Workbooks(ProjectFile *project) {
    return QDir(project->GetWorkFolder()).entryList({QStringLiteral("*.cll")}, QDir::Files, QDir::Name);
}

// Builds the workbook path of node pt from the FileName field of its record. A FileName of "W12"
// in work folder "/p/w" gives "/p/w/W12.cll". The tests use it to check that a file exists, to
// reopen it, and to prove that two worksheets do not share one file.
QString WorkbookOf(ProjectFile *project, double pt) {
    return project->GetWorkFolder() + u'/' + RecordField(project, pt, QStringLiteral("FileName")).toString() +
           QStringLiteral(".cll");
}


// The cell right of the (merged) cell whose stripped text is label.
struct Place {
    // All three stay -1 when RightOf finds no label, so callers assert col >= 1 before they use a
    // Place.
    int sheet = -1, col = -1, row = -1;
};
// Scans every sheet and compares each cell's text, with line breaks stripped, against label.
// Column and row 0 are skipped. Columns form the outer loop, so when a label appears twice the
// match in the lowest column wins, and within that column the lowest row.
Place RightOf(TCell *cell, const QString &label) {
    for (int s = 0; s < cell->GetTotalSheets(); ++s)
        for (int c = 1; c < cell->GetCols(s); ++c)
            for (int r = 1; r < cell->GetRows(s); ++r)
                if (StripLineBreaks(cell->GetCellString(c, r, s)) == label) {
                    int c1, r1, c2, r2;
                    // A label is often merged over several cells, so the merge range gives the
                    // right edge to step past. A label merged over columns 2 to 4 from row 5 gives
                    // {s, 5, 5}: column c2 + 1 and the top row r1.
                    cell->GetMergeRange(c, r, c1, r1, c2, r2);
                    return {s, c2 + 1, r1};
                }
    // The default Place with every field at -1 means the label is not on any sheet.
    return {};
}

// Expects a Place that RightOf found. A default one would pass -1 for sheet, column and row.
QString TextAt(TCell *cell, const Place &p) { return cell->GetCellString(p.col, p.row, p.sheet); }


// Types a title into the tree's in-place editor and presses Enter.
void TypeTitle(QTreeWidget *tree, const QString &title) {
    // The in-place editor exists only while the tree is editing an item. If this assertion fails,
    // the rename command did not start an edit for the selected node.
    auto *editor = tree->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(title);
    // Enter commits the edit, and the commit is what writes the new title into the record and the
    // node.
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the handlers that run when editing ends finish before the caller checks the record.
    QCoreApplication::processEvents();
    // The closed editor is deleted later, not at once. Flushing deferred deletes removes it, so a
    // later findChild<QLineEdit *> finds only an editor that a new rename opened. The folder case
    // at the end of the rename test relies on this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
}

// Collects the column 0 text of the top-level result rows in display order. Duplicates are kept,
// because the content search lists a worksheet once per sheet that matches.
QStringList Results(TformContent *nav) {
    QStringList titles;
    for (int i = 0; i < nav->tvSearchResult->topLevelItemCount(); ++i)
        titles.append(nav->tvSearchResult->topLevelItem(i)->text(0));
    return titles;
}

// Opens the search panel first, then sets the condition, the operator, the value and the
// worksheets-only box, and starts the search. As these tests use them, condition 0 searches titles
// and 1 searches content. Operator 0 matches the whole value and 1 matches a part of it.
void Search(TformContent *nav, int condition, int oper, const QString &value, bool worksheetsOnly) {
    nav->btnSearchClick();
    nav->cbbSearchCondition->setCurrentIndex(condition);
    nav->cbbSearchOper->setCurrentIndex(oper);
    nav->edtSearchValue->setText(value);
    nav->chkNotIncludeTemplate->setChecked(worksheetsOnly);
    nav->btnStartSearchClick();
}

} // namespace

// The title is proposed from the library title after its last "_" (whole
// without one); the first worksheet becomes the template's first child and
// the next follows its last child; each gets a workbook of its own and an
// open window; a cancelled title copies nothing.
TEST(WorksheetCommands, AddFromTemplate) {
    Workbench bench;
    // The project is new and empty apart from the template tree, so the worksheets this test adds
    // are the only children it checks.
    ProjectFile *project = bench.NewProject(QStringLiteral("加表"), 0x2001);
    TformContent *nav = bench.navigator();
    // The workbook names before any worksheet exists, so the test can count the files that each
    // add creates.
    const QStringList before = Workbooks(project);

    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    // The answerer replies to each dialog in the order the expectations were queued. handle() lets
    // the lambda check the prompt and the proposed value before it answers.
    ScriptedAnswerer answers;
    answers.expectInputQuery(QStringLiteral("工作表名称")).handle([](const Modal::Question &q) {
        EXPECT_EQ(q.text, QStringLiteral("请输入工作表的名称"));
        // The proposed title is the library title with its prefix up to the last "_" removed.
        EXPECT_EQ(q.value, QStringLiteral("土方开挖工程检验批质量验收记录"));
        Modal::Answer a;
        a.accepted = true;
        a.text = QStringLiteral("一层");
        return a;
    });
    // Returns the new worksheet's open window, or null when no worksheet was added.
    IDocumentWindow *first = nav->ActionNewDocExecute();
    ASSERT_NE(first, nullptr);
    const double pt1 = first->GetPt();
    EXPECT_EQ(first->GetDocKind(), 1);
    EXPECT_EQ(WindowOf(bench, pt1), first);
    QTreeWidgetItem *templateNode = NodeOf(bench.tree(), ExcavationTemplate);
    // The first worksheet becomes the template node's only child.
    EXPECT_EQ(ChildKeys(templateNode), QList<double>({pt1}));
    EXPECT_EQ(RecordField(project, pt1, QStringLiteral("Title")).toString(), QStringLiteral("一层"));
    // A worksheet record has Type 0, and its OriginPt holds the key of the template it came from.
    EXPECT_EQ(RecordField(project, pt1, QStringLiteral("Type")).toInt(), 0);
    EXPECT_EQ(RecordField(project, pt1, QStringLiteral("OriginPt")).toDouble(), ExcavationTemplate);
    EXPECT_TRUE(QFileInfo::exists(WorkbookOf(project, pt1)));
    EXPECT_EQ(Workbooks(project).size(), before.size() + 1);
    // Adding a worksheet marks the project as changed even though its workbook is already written.
    EXPECT_TRUE(project->modified);
    // The two evaluation marks come once: the template's pictures and two more.
    TTable *library = nav->GetLibraryTable();
    // Positions the library table on the template's row, so that FileName below names its
    // workbook.
    ASSERT_TRUE(library->FindKey({ExcavationTemplate}));
    TCell templateCell;
    // Opens the template's own workbook from the lib folder of the application, using the document
    // password. A positive return means it opened.
    ASSERT_GT(templateCell.OpenFile(AppFolder() + QStringLiteral("lib/") +
                                        library->FieldByName(QStringLiteral("FileName"))->AsString() +
                                        QStringLiteral(".cll"),
                                    GetDocumentPassword()),
              0);
    // The new workbook has exactly two pictures more than the template, so the two marks are added
    // once and not on every open.
    EXPECT_EQ(first->GetDocCell()->workbook().pictures().size(), templateCell.workbook().pictures().size() + 2);

    const double pt2 = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("二层"));
    // The second worksheet follows the first, which is now the template's last child.
    EXPECT_EQ(ChildKeys(templateNode), QList<double>({pt1, pt2}));
    // New keys grow, so the later worksheet sorts after the earlier one.
    EXPECT_GT(pt2, pt1);
    EXPECT_NE(WorkbookOf(project, pt1), WorkbookOf(project, pt2));

    // A library title without "_" is proposed whole.
    ASSERT_TRUE(bench.Select(3214));
    answers.expectInputQuery(QStringLiteral("工作表名称")).handle([](const Modal::Question &q) {
        EXPECT_EQ(q.value, QStringLiteral("优质工程申报表"));
        // A default Answer is not accepted, which acts as a cancel. The count below stays at the
        // two workbooks added earlier.
        return Modal::Answer{};
    });
    EXPECT_EQ(nav->ActionNewDocExecute(), nullptr);
    EXPECT_EQ(Workbooks(project).size(), before.size() + 2);
    // Nothing happens on other node types.
    ASSERT_TRUE(bench.Select(pt1));
    EXPECT_EQ(nav->ActionNewDocExecute(), nullptr);
}

// A template missing from the library, or whose workbook is gone, adds
// nothing and says so; no stray file is left in the working folder.
TEST(WorksheetCommands, AddRefusals) {
    // The setup runs on the test's own home folder before the shell starts. It removes the library
    // record with Pt 105 and the workbook file of template 107, leaving one template without a
    // record and one without a file.
    Workbench bench([](ShellHome &) {
        TQuery query;
        query.SetDatabaseName(AppFolder() + LibFolderName);
        query.SQL().SetText(QStringLiteral("delete from tarvelin.DB where Pt=105"));
        query.ExecSQL();
        QFile::remove(AppFolder() + LibFolderName + QStringLiteral("/T107.cll"));
    });
    ProjectFile *project = bench.NewProject(QStringLiteral("缺模板"), 0x1);
    const QStringList before = Workbooks(project);
    ScriptedAnswerer answers;
    // No title question is queued before this error, so a missing library record is reported
    // before any title is asked for.
    answers.expectMessageDialog(QStringLiteral("模板库中无法找到此模板的记录！"))
        .caption(QStringLiteral("错误"))
        .icon(mkError)
        .reply(mrOk);
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    EXPECT_EQ(bench.navigator()->ActionNewDocExecute(), nullptr);
    // questions() records every dialog that was shown. Its last entry is the error above, and its
    // detail text is checked here.
    EXPECT_EQ(answers.questions().last().detail,
              QStringLiteral("此模板如果是一个自定义的模板，可能已经被删除，如果不是自定义的模板，请重新安装程序再试。"));
    // For template 107 the order differs: the title is asked first, and the missing file is
    // reported only after it.
    answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("y"));
    answers.expectMessageDialog(QStringLiteral("模板的工作表文件不存在，不能增加工作表。")).reply(mrOk);
    ASSERT_TRUE(bench.Select(107));
    EXPECT_EQ(bench.navigator()->ActionNewDocExecute(), nullptr);
    // Neither refusal leaves a node or a workbook behind.
    EXPECT_EQ(NodeOf(bench.tree(), 107)->childCount(), 0);
    EXPECT_EQ(Workbooks(project), before);
}

// Through the navigator's interface a worksheet goes into the project that
// owns the table, under the node the caller names, whichever page is active
// and whatever node is selected there; a template node whose own key is not
// its library key (a copied template) takes worksheets too.
TEST(WorksheetCommands, AddFromTemplateFileIntoTheOwningProject) {
    Workbench bench;
    ProjectFile *owner = bench.NewProject(QStringLiteral("甲"), 0x1);
    // Saving both projects clears their modified flags, so the final checks show which project the
    // add changed.
    bench.SaveAs(owner, bench.home.file(QStringLiteral("甲.kpj")));
    ProjectFile *other = bench.NewProject(QStringLiteral("乙"), 0x1);
    bench.SaveAs(other, bench.home.file(QStringLiteral("乙.kpj")));
    // The project opened last is the active page, so the add below goes into a project that is not
    // active.
    ASSERT_EQ(bench.active(), other);
    ASSERT_FALSE(owner->modified);

    // A copy of the excavation template under its own key.
    constexpr double CopyKey = 103.5;
    TTable *table = owner->table.get();
    // FindKey and Append need an open table.
    if (!table->Active())
        table->Open();
    ASSERT_FALSE(PtExists(table, CopyKey));
    ASSERT_TRUE(table->FindKey({ExcavationTemplate}));
    // The copy takes the template's parent, so it sits beside the template in the tree.
    const double parentPt = table->FieldByName(QStringLiteral("Fpt"))->AsFloat();
    table->Append();
    table->FieldByName(QStringLiteral("Pt"))->SetAsFloat(CopyKey);
    table->FieldByName(QStringLiteral("Fpt"))->SetAsFloat(parentPt);
    table->FieldByName(QStringLiteral("OriginPt"))->SetAsFloat(ExcavationTemplate);
    table->FieldByName(QStringLiteral("Title"))->SetAsString(QStringLiteral("土方开挖（副本）"));
    // A template row whose own key, 103.5, differs from the library key that its OriginPt holds.
    table->FieldByName(QStringLiteral("Type"))->SetAsInteger(ntTemplate);
    table->Post();
    // Rebuilds the owner's tree so that NodeOf can find the copied template's node.
    owner->RefreshTree();

    const QStringList ownerBefore = Workbooks(owner), otherBefore = Workbooks(other);
    INavigator *nav = bench.navigator();
    for (const double nodeKey : {ExcavationTemplate, CopyKey}) {
        SCOPED_TRACE(nodeKey);
        // A folder is selected on purpose. The worksheet must go under the node passed in, not
        // under the selection.
        owner->treeView->setCurrentItem(NodeOf(owner->treeView, TjFolder));
        ScriptedAnswerer answers;
        answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("一层"));
        // The owning table, its tree, the target node and the library template key are passed
        // explicitly, while the other project stays active.
        IDocumentWindow *doc = nav->AddDocFromTemplateFile(owner->table.get(), owner->treeView,
                                                           NodeOf(owner->treeView, nodeKey), ExcavationTemplate, 0, 0,
                                                           QString());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetProjectFile(), owner);
        // Each pass adds one child to a node that had none, so the node's child list is exactly
        // the new key.
        EXPECT_EQ(ChildKeys(NodeOf(owner->treeView, nodeKey)), QList<double>({doc->GetPt()}));
        // The new record's parent is the node passed in, whether that is the real template or its
        // copy.
        EXPECT_EQ(RecordField(owner, doc->GetPt(), QStringLiteral("Fpt")).toDouble(), nodeKey);
        EXPECT_EQ(RecordField(owner, doc->GetPt(), QStringLiteral("OriginPt")).toDouble(), ExcavationTemplate);
        EXPECT_TRUE(QFileInfo::exists(WorkbookOf(owner, doc->GetPt())));
    }
    // Both passes wrote a workbook into the owner's folder and none into the other project's
    // folder.
    EXPECT_EQ(Workbooks(owner).size(), ownerBefore.size() + 2);
    EXPECT_EQ(Workbooks(other), otherBefore);
    EXPECT_TRUE(owner->modified);
    EXPECT_FALSE(other->modified);
    // Adding through the interface does not switch pages.
    EXPECT_EQ(bench.active(), other);
}

// A clone follows its source, copies the workbook as last saved, takes the
// source's template as origin, is selected and opens nothing.
TEST(WorksheetCommands, Clone) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("克隆"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    const double next = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("二层"));
    // Sets the Jj field of the first worksheet's record to false, so the test can show that the
    // clone keeps this verdict.
    ASSERT_TRUE(project->table->FindKey({ws})); // saved with a failed value
    project->table->Edit();
    project->table->FieldByName(QStringLiteral("Jj"))->SetAsBoolean(false);
    project->table->Post();
    ASSERT_TRUE(bench.Select(ws));
    ScriptedAnswerer answers;
    // The title prompt proposes the source's own title.
    answers.expectInputQuery(QStringLiteral("输入标题")).handle([](const Modal::Question &q) {
        EXPECT_EQ(q.text, QStringLiteral("请输入新的工作表的标题："));
        EXPECT_EQ(q.value, QStringLiteral("一层"));
        Modal::Answer a;
        a.accepted = true;
        a.text = QStringLiteral("一层（复制）");
        return a;
    });
    nav->mnuCloneClick();
    // The clone becomes the current item, which is how the test finds it.
    QTreeWidgetItem *clone = bench.tree()->currentItem();
    const NodeRec *rec = GetNodeRec(clone);
    ASSERT_NE(rec, nullptr);
    EXPECT_NE(rec->Pt, ws);
    // The clone's key lies between the source and the next worksheet, ws < clone < next. That puts
    // it right after its source in key order.
    EXPECT_GT(rec->Pt, ws);
    EXPECT_EQ(clone->text(0), QStringLiteral("一层（复制）"));
    EXPECT_EQ(clone->parent(), NodeOf(bench.tree(), ExcavationTemplate));
    // At once beside its source, before the next worksheet, as its key puts it.
    EXPECT_LT(rec->Pt, next);
    QTreeWidgetItem *source = NodeOf(bench.tree(), ws);
    // It is also placed directly after the source among the template's children.
    EXPECT_EQ(clone->parent()->indexOfChild(clone), clone->parent()->indexOfChild(source) + 1);
    EXPECT_EQ(RecordField(project, rec->Pt, QStringLiteral("OriginPt")).toDouble(), ExcavationTemplate);
    EXPECT_NE(WorkbookOf(project, rec->Pt), WorkbookOf(project, ws));
    // The copy is a byte-for-byte match of the source's workbook file as it was last saved, stored
    // under its own name.
    EXPECT_EQ(Bytes(WorkbookOf(project, rec->Pt)), Bytes(WorkbookOf(project, ws)));
    // Cloning does not open a window for the clone.
    EXPECT_EQ(WindowOf(bench, rec->Pt), nullptr);
    // It keeps the verdict saved with the workbook.
    EXPECT_FALSE(RecordField(project, rec->Pt, QStringLiteral("Jj")).toBool());
    // The image index the test expects for a worksheet whose Jj is false.
    EXPECT_EQ(NodeImageIndex(clone), 11);

    // Cancelled: nothing.
    const int children = clone->parent()->childCount();
    answers.expectInputQuery(QStringLiteral("输入标题")).cancel();
    nav->mnuCloneClick();
    EXPECT_EQ(clone->parent()->childCount(), children);
}

// Renaming: worksheets and templates only; a template takes its title into
// the library tables of the region in use, a quote included; an emptied
// title changes nothing.
TEST(WorksheetCommands, RenameWorksheetAndTemplate) {
    Workbench bench([](ShellHome &home) {
        // The region's own tables, here copies of the others.
        const QString lib = AppFolder() + LibFolderName + u'/';
        for (const char *table : {"tarvelin", "vivo"}) {
            const QString name = QString::fromLatin1(table);
            QFile::remove(lib + name + QStringLiteral("_yx.DB"));
            ASSERT_TRUE(QFile::copy(lib + name + QStringLiteral(".DB"), lib + name + QStringLiteral("_yx.DB")));
        }
        // Sets the region. The next line asserts that the shell then uses the "_yx" template
        // table.
        home.setSetting(QStringLiteral("SysProperty"), QStringLiteral("地区"), QStringLiteral("宜兴"));
    });
    ASSERT_EQ(SysTemplateTable, QStringLiteral("tarvelin_yx.DB"));
    ProjectFile *project = bench.NewProject(QStringLiteral("改名"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));

    ASSERT_TRUE(bench.Select(ws));
    nav->mnuRenameClick();
    // A title with single and double quotes is stored and shown exactly as typed.
    TypeTitle(bench.tree(), QStringLiteral("一层'A\""));
    EXPECT_EQ(RecordField(project, ws, QStringLiteral("Title")).toString(), QStringLiteral("一层'A\""));
    EXPECT_EQ(NodeOf(bench.tree(), ws)->text(0), QStringLiteral("一层'A\""));

    const QString original = LibraryTitle(QStringLiteral("tarvelin.DB"), ExcavationTemplate);
    // A title holding a quote, a semicolon and SQL-like words. The test expects it verbatim in
    // both region tables.
    const QString renamed = QStringLiteral("土方'开挖; drop table data; --");
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    nav->mnuRenameClick();
    TypeTitle(bench.tree(), renamed);
    EXPECT_EQ(RecordField(project, ExcavationTemplate, QStringLiteral("Title")).toString(), renamed);
    EXPECT_EQ(LibraryTitle(QStringLiteral("tarvelin_yx.DB"), ExcavationTemplate), renamed);
    EXPECT_EQ(LibraryTitle(QStringLiteral("vivo_yx.DB"), ExcavationTemplate), renamed);
    // The base table keeps its title, so only the region's tables are written.
    EXPECT_EQ(LibraryTitle(QStringLiteral("tarvelin.DB"), ExcavationTemplate), original);
    // Only the renamed template's row changes in the region table.
    EXPECT_EQ(LibraryTitle(QStringLiteral("tarvelin_yx.DB"), BackfillTemplate),
              LibraryTitle(QStringLiteral("tarvelin.DB"), BackfillTemplate));

    // An emptied title is put back; a folder is not renamed at all.
    ASSERT_TRUE(bench.Select(ws));
    nav->mnuRenameClick();
    // A title of only spaces counts as empty. The record and the node keep the previous title.
    TypeTitle(bench.tree(), QStringLiteral("  "));
    EXPECT_EQ(RecordField(project, ws, QStringLiteral("Title")).toString(), QStringLiteral("一层'A\""));
    EXPECT_EQ(NodeOf(bench.tree(), ws)->text(0), QStringLiteral("一层'A\""));
    ASSERT_TRUE(bench.Select(TjFolder));
    nav->mnuRenameClick();
    // No editor opens for a folder. This check works because TypeTitle flushed the earlier
    // editor's deferred deletion.
    EXPECT_EQ(bench.tree()->findChild<QLineEdit *>(), nullptr);
}

// A worksheet renamed while its window is open: the window's caption, its
// title (questions, printing) and its bar button take the new title.
TEST(WorksheetCommands, ARenamedWorksheetsWindowFollows) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("改名"), 0x1);
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    // Gets the worksheet's window so the test can follow its caption, title and bar button through
    // the rename.
    IEditWindow *window = project->OpenDocument(ws, NodeOf(bench.tree(), ws), ntWorksheet);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetWindowButton(), nullptr);
    // Before the rename, the bar button shows the old title.
    ASSERT_EQ(window->GetWindowButton()->FullCaption(), QStringLiteral("一层"));

    ASSERT_TRUE(bench.Select(ws));
    bench.navigator()->mnuRenameClick();
    TypeTitle(bench.tree(), QStringLiteral("二层基槽"));
    EXPECT_EQ(window->GetTitle(), QStringLiteral("二层基槽"));
    EXPECT_EQ(window->GetCaption(), QStringLiteral("二层基槽"));
    EXPECT_EQ(window->GetWindowButton()->FullCaption(), QStringLiteral("二层基槽"));
    EXPECT_EQ(window->GetWindowButton()->text(), QStringLiteral("二层基槽"));
    // The caption also reaches the MDI sub-window's title bar.
    auto *sub = qobject_cast<QMdiSubWindow *>(window->GetWindow());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("二层基槽"));
    IDocumentWindow *document = window->AsDocument();
    ASSERT_NE(document, nullptr);
    // The print title and the window's "editTitle" line edit follow the rename too.
    EXPECT_EQ(document->GetDocCell()->GetPrintTitle(), QStringLiteral("二层基槽"));
    EXPECT_EQ(window->GetWindow()->findChild<QLineEdit *>(QStringLiteral("editTitle"))->text(),
              QStringLiteral("二层基槽"));
}

// Three worksheets into the recycle bin (a cancel keeps the fourth), then
// emptied: "成功清除3个已经删除的工作表。"; again: nothing left. The
// confirmations are asked with information dialogs off too.
TEST(WorksheetCommands, RecycleBin) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("回收"), 0x1);
    TformContent *nav = bench.navigator();
    QList<double> sheets;
    for (const char *title : {"一", "二", "三", "四"})
        sheets.append(bench.AddWorksheet(ExcavationTemplate, QString::fromUtf8(title)));
    // Information dialogs are off, yet every confirmation below is still asked.
    bench.main->actShowInformation->setChecked(false);

    ScriptedAnswerer answers;
    // Each of the four worksheets is selected and deleted in turn. The fourth question is answered
    // with cancel, so only three go to the bin.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(bench.Select(sheets.at(i)));
        answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？"))
            .caption(QStringLiteral("警告"))
            .icon(mkWarning)
            .buttons(mbYes | mbNo | mbCancel)
            .reply(i == 3 ? mrCancel : mrYes);
        nav->mnuDeleteDocClick();
    }
    // While the bin is hidden, recycled worksheets leave the tree, and only the fourth remains
    // under the template.
    EXPECT_EQ(ChildKeys(NodeOf(bench.tree(), ExcavationTemplate)), QList<double>({sheets.at(3)}));
    // Recycling sets the record's Deleted flag. The record itself stays.
    EXPECT_TRUE(RecordField(project, sheets.at(0), QStringLiteral("Deleted")).toBool());
    EXPECT_FALSE(RecordField(project, sheets.at(3), QStringLiteral("Deleted")).toBool());
    EXPECT_EQ(WindowOf(bench, sheets.at(0)), nullptr); // its window went with it

    // Declining the emptying keeps the records. A field that is still valid shows the record still
    // exists.
    answers.expectMessageDialog(QStringLiteral("是否清除本工程中所有已经删除的工作表？工作表清除后将无法恢复。")).reply(mrNo);
    nav->mnuClearDeletedDocClick();
    EXPECT_TRUE(RecordField(project, sheets.at(0), QStringLiteral("Deleted")).isValid());
    answers.expectMessageDialog(QStringLiteral("是否清除本工程中所有已经删除的工作表？工作表清除后将无法恢复。")).reply(mrYes);
    // The success message is queued for the call after information dialogs are switched back on.
    answers.expectMessageDialog(QStringLiteral("成功清除3个已经删除的工作表。")).caption(QStringLiteral("信息")).reply(mrOk);
    bench.main->actShowInformation->setChecked(true);
    nav->mnuClearDeletedDocClick();
    // After the emptying the record is gone, so its field reads as invalid.
    EXPECT_FALSE(RecordField(project, sheets.at(0), QStringLiteral("Deleted")).isValid());
    answers.expectMessageDialog(QStringLiteral("是否清除本工程中所有已经删除的工作表？工作表清除后将无法恢复。")).reply(mrYes);
    // A second emptying finds no recycled worksheet and says so.
    answers.expectMessageDialog(QStringLiteral("没有已删除的工作表被清除。")).reply(mrOk);
    nav->mnuClearDeletedDocClick();

    // With the recycle bin shown the node stays; it can be restored, or
    // deleted for good with its own question.
    bench.main->mnuShowTrashDoc->trigger();
    ASSERT_TRUE(bench.Select(sheets.at(3)));
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(mrYes);
    nav->mnuDeleteDocClick();
    QTreeWidgetItem *kept = NodeOf(bench.tree(), sheets.at(3));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(GetNodeRec(kept)->Deleted);
    EXPECT_EQ(NodeImageIndex(kept), 6);
    bench.Select(sheets.at(3));
    // Building the popup decides which items are visible. The restore item shows for a recycled
    // node.
    nav->projectPopupPopup();
    EXPECT_TRUE(nav->mnuRestoreFromTrash->isVisible());
    nav->mnuRestoreFromTrashClick();
    // Restoring clears the record's Deleted flag.
    EXPECT_FALSE(RecordField(project, sheets.at(3), QStringLiteral("Deleted")).toBool());
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(mrYes);
    nav->mnuDeleteDocClick();
    // Deleting a node that is already in the bin asks its own permanent-deletion question instead
    // of recycling it again.
    answers.expectMessageDialog(QStringLiteral("确实要永久删除工作表？")).handle([](const Modal::Question &q) {
        EXPECT_TRUE(q.detail.endsWith(QStringLiteral("可以使用查看菜单中的\"显示回收站中的工作表来隐藏该工作表。\"")));
        Modal::Answer a;
        a.result = mrYes;
        return a;
    });
    nav->mnuDeleteDocClick();
    // The permanent deletion removes both the record and the node.
    EXPECT_FALSE(RecordField(project, sheets.at(3), QStringLiteral("Deleted")).isValid());
    EXPECT_EQ(NodeOf(bench.tree(), sheets.at(3)), nullptr);
}

// Emptying the bin closes the windows of recycled worksheets first; a
// cancelled save question stops it with nothing removed and nothing said.
TEST(WorksheetCommands, EmptyingTheBinStopsAtACancelledWindow) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("回收窗口"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("未存"));
    // The bin is shown before deleting, so the window survives recycling. A hidden bin closes it,
    // as the first recycle test checks.
    bench.main->mnuShowTrashDoc->trigger();
    ScriptedAnswerer answers;
    ASSERT_TRUE(bench.Select(ws));
    answers.expectMessageDialog(QStringLiteral("确实要把工作表放入回收站？")).reply(mrYes);
    nav->mnuDeleteDocClick();
    IDocumentWindow *window = WindowOf(bench, ws);
    ASSERT_NE(window, nullptr); // the bin is shown: the window stays
    // Marking the window modified forces a save question when the emptying closes it.
    window->SetDocModified(true);

    answers.expectMessageDialog(QStringLiteral("是否清除本工程中所有已经删除的工作表？工作表清除后将无法恢复。")).reply(mrYes);
    // Cancel at the save question stops the emptying. No success message is queued, so none may
    // appear, and the record, node and window all stay.
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrCancel);
    nav->mnuClearDeletedDocClick();
    EXPECT_EQ(WindowOf(bench, ws), window);
    EXPECT_TRUE(RecordField(project, ws, QStringLiteral("Deleted")).toBool());
    EXPECT_NE(NodeOf(bench.tree(), ws), nullptr);

    answers.expectMessageDialog(QStringLiteral("是否清除本工程中所有已经删除的工作表？工作表清除后将无法恢复。")).reply(mrYes);
    // No discards the edits. The window closes, and the emptying removes this one worksheet.
    answers.expectMessageDialog(QStringLiteral("工作表已经被修改，是否需要保存？")).reply(mrNo);
    answers.expectMessageDialog(QStringLiteral("成功清除1个已经删除的工作表。")).reply(mrOk);
    nav->mnuClearDeletedDocClick();
    // The closed window is deleted later. Flushing deferred deletes makes the lookup below see it
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WindowOf(bench, ws), nullptr);
    EXPECT_FALSE(RecordField(project, ws, QStringLiteral("Deleted")).isValid());
    EXPECT_EQ(NodeOf(bench.tree(), ws), nullptr);
}

// "保存工作表(&S)" writes the window's workbook and clears its mark;
// "关闭工作表(&C)" closes it; "编辑(&B)" opens it again.
TEST(WorksheetCommands, SaveCloseAndEditFromTheTree) {
    Workbench bench;
    ProjectFile *project = bench.NewProject(QStringLiteral("保存"), 0x1);
    TformContent *nav = bench.navigator();
    const double ws = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层"));
    IDocumentWindow *window = WindowOf(bench, ws);
    ASSERT_NE(window, nullptr);
    // Finds the value cell next to a known label, so the test can write a recognisable value
    // there.
    const Place place = RightOf(window->GetDocCell(), QStringLiteral("项目负责人"));
    ASSERT_GE(place.col, 1);
    window->GetDocCell()->SetCellString(place.col, place.row, place.sheet, QStringLiteral("保存的值"));
    window->SetDocModified(true);
    ASSERT_TRUE(bench.Select(ws));
    // Saving acts on the window of the selected worksheet and clears its modified mark.
    nav->mnuSaveDocClick();
    EXPECT_FALSE(window->IsDocModified());
    TCell saved;
    // Reopens the written file with the project's worksheet password, independent of the open
    // window. A positive return means it opened.
    ASSERT_GT(saved.OpenFile(WorkbookOf(project, ws), project->GetWorksheetPassword()), 0);
    EXPECT_EQ(TextAt(&saved, place), QStringLiteral("保存的值"));

    // Closing and then editing reopens the workbook from disk, and the saved value comes back.
    nav->mnuCloseDocClick();
    EXPECT_EQ(WindowOf(bench, ws), nullptr);
    nav->mnuEditDocClick();
    ASSERT_NE(WindowOf(bench, ws), nullptr);
    EXPECT_EQ(TextAt(WindowOf(bench, ws)->GetDocCell(), place), QStringLiteral("保存的值"));
}

// "参考其他工作表增加(&R)...": the values beside the labels named in
// "参照名称列表" are copied from the chosen worksheet; a cancelled title
// copies nothing anywhere.
TEST(WorksheetCommands, QuickAddCopiesFromAReference) {
    Workbench bench([](ShellHome &home) {
        // Names only this label for copying. The builder label next to it is left out on purpose.
        home.setSetting(QStringLiteral("参照名称列表"), QStringLiteral("项目负责人"), QString());
    });
    ProjectFile *project = bench.NewProject(QStringLiteral("参考"), 0x1);
    TformContent *nav = bench.navigator();
    const double reference = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("参考表"));
    IDocumentWindow *window = WindowOf(bench, reference);
    const Place leader = RightOf(window->GetDocCell(), QStringLiteral("项目负责人"));
    const Place builder = RightOf(window->GetDocCell(), QStringLiteral("分包单位"));
    ASSERT_GE(leader.col, 1);
    ASSERT_GE(builder.col, 1);
    window->GetDocCell()->SetCellString(leader.col, leader.row, leader.sheet, QStringLiteral("张工"));
    window->GetDocCell()->SetCellString(builder.col, builder.row, builder.sheet, QStringLiteral("岚衡分包"));
    window->SetDocModified(true);
    // The reference is saved before it is chosen. As the tests use SaveDocument, 1 means success.
    ASSERT_EQ(window->SaveDocument(false), 1);

    // Walks the selection dialog's tree, selects the node whose record key is the reference, and
    // presses OK. The dialog's result becomes the answer.
    const auto chooseReference = [reference](TformSelectDoc *dialog) {
        for (QTreeWidgetItemIterator it(dialog->tvProjectStructure); *it; ++it)
            if (const NodeRec *rec = GetNodeRec(*it); rec && rec->Pt == reference)
                dialog->tvProjectStructure->setCurrentItem(*it);
        ScriptedAnswerer::click(dialog, QStringLiteral("btnOK"));
        return dialog->result();
    };
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    ScriptedAnswerer answers;
    // The reference dialog comes first, then the title question.
    answers.expectForm(QStringLiteral("formSelectDoc")).withForm<TformSelectDoc>(chooseReference);
    answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("回填一层"));
    nav->mnuQuickAddDocClick();
    const QList<double> added = ChildKeys(NodeOf(bench.tree(), BackfillTemplate));
    ASSERT_EQ(added.size(), 1);
    TCell *cell = WindowOf(bench, added.first())->GetDocCell();
    EXPECT_EQ(TextAt(cell, RightOf(cell, QStringLiteral("项目负责人"))), QStringLiteral("张工"));
    // The builder label was not named in the setting, so its value is not copied.
    EXPECT_TRUE(TextAt(cell, RightOf(cell, QStringLiteral("分包单位"))).isEmpty()); // not a named label
    // The command must not leave the project table filtered after looking up the reference.
    EXPECT_FALSE(project->table->Filtered());
    // The copied values are a change: the window is marked, and its save
    // writes them.
    IDocumentWindow *copied = WindowOf(bench, added.first());
    // Copied values count as an edit, so the new window is marked modified.
    EXPECT_TRUE(copied->IsDocModified());
    EXPECT_EQ(copied->SaveDocument(false), 1);
    TCell written;
    ASSERT_GT(written.OpenFile(WorkbookOf(project, added.first()), project->GetWorksheetPassword()), 0);
    EXPECT_EQ(TextAt(&written, RightOf(&written, QStringLiteral("项目负责人"))), QStringLiteral("张工"));

    // Workbook names before a cancelled add, to prove that no file is written.
    const QStringList before = Workbooks(project);
    answers.expectForm(QStringLiteral("formSelectDoc")).withForm<TformSelectDoc>(chooseReference);
    answers.expectInputQuery(QStringLiteral("工作表名称")).cancel();
    ASSERT_TRUE(bench.Select(BackfillTemplate));
    nav->mnuQuickAddDocClick();
    EXPECT_EQ(Workbooks(project), before);
    // The template still has only the worksheet added above.
    EXPECT_EQ(ChildKeys(NodeOf(bench.tree(), BackfillTemplate)).size(), 1);
}

// "参照字段增加工作表(&F)...": the reference contents fill the cells beside
// their labels on the new worksheet, which is marked modified.
TEST(WorksheetCommands, RefCellAddFillsFromTheReferenceContents) {
    Workbench bench;
    bench.NewProject(QStringLiteral("参照字段"), 0x1);
    // Entries of the form "label=value". The second label is not on the template, and the add
    // still succeeds.
    bench.main->centerController->cellRefContents = {QStringLiteral("项目负责人=李工"), QStringLiteral("无此标签=x")};
    ASSERT_TRUE(bench.Select(ExcavationTemplate));
    ScriptedAnswerer answers;
    answers.expectInputQuery(QStringLiteral("工作表名称")).replyText(QStringLiteral("参照"));
    bench.navigator()->mnuRefCellAddDocClick();
    const QList<double> added = ChildKeys(NodeOf(bench.tree(), ExcavationTemplate));
    ASSERT_EQ(added.size(), 1);
    IDocumentWindow *window = WindowOf(bench, added.first());
    EXPECT_EQ(TextAt(window->GetDocCell(), RightOf(window->GetDocCell(), QStringLiteral("项目负责人"))),
              QStringLiteral("李工"));
    // Filled values count as an edit, so the window starts out modified.
    EXPECT_TRUE(window->IsDocModified());
}

// Search by title (worksheets only, or every node), by content (listed
// once per sheet that holds the value), and the empty result.
TEST(WorksheetCommands, SearchByTitleAndContent) {
    Workbench bench;
    TformContent *nav = bench.navigator();
    {
        // With no project open, searching only shows this message. The answerer's scope ends at
        // the brace.
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("没有打开工程，请先打开或者创建工程后使用查找功能。")).reply(mrOk);
        Search(nav, 0, 1, QStringLiteral("土方"), true);
    }
    ProjectFile *project = bench.NewProject(QStringLiteral("查找"), 0x1);
    const double one = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("一层土方"));
    const double two = bench.AddWorksheet(ExcavationTemplate, QStringLiteral("二层土方"));
    bench.AddWorksheet(BackfillTemplate, QStringLiteral("回填"));

    // A partial title match limited to worksheets finds the two titles that contain the word, in
    // tree order, and leaves out the backfill worksheet.
    Search(nav, 0, 1, QStringLiteral("土方"), true);
    EXPECT_EQ(Results(nav), QStringList({"一层土方", "二层土方"}));
    // A search hides the search panel, shows the result panel and enables searching again.
    EXPECT_TRUE(nav->pnlSearchResult->isVisibleTo(nav));
    EXPECT_FALSE(nav->pnlSearch->isVisibleTo(nav));
    EXPECT_TRUE(nav->btnSearchAgain->isEnabled());
    // With the box cleared, template nodes whose titles match are listed too.
    Search(nav, 0, 1, QStringLiteral("土方"), false);
    EXPECT_TRUE(Results(nav).contains(NodeOf(bench.tree(), ExcavationTemplate)->text(0)));
    EXPECT_TRUE(Results(nav).contains(QStringLiteral("一层土方")));
    // Operator 0 matches only the whole title.
    Search(nav, 0, 0, QStringLiteral("一层土方"), true);
    EXPECT_EQ(Results(nav), QStringList({"一层土方"}));
    // Clicking a result selects its node in the project tree.
    nav->tvSearchResultClick(nav->tvSearchResult->topLevelItem(0));
    EXPECT_EQ(GetNodeRec(bench.tree()->currentItem())->Pt, one);

    {
        ScriptedAnswerer answers;
        answers.expectMessageDialog(QStringLiteral("请输入查找条件。")).caption(QStringLiteral("错误")).reply(mrOk);
        // Index -1 leaves no condition chosen, which is refused with an error.
        nav->cbbSearchCondition->setCurrentIndex(-1);
        nav->btnStartSearchClick();
    }

    // Content: a value on two sheets of one worksheet lists it twice.
    IDocumentWindow *window = WindowOf(bench, two);
    // Adds a second sheet and writes the same value on both, at the same place.
    window->mnuAppendSheetClick(nullptr);
    ASSERT_EQ(window->GetDocCell()->GetTotalSheets(), 2);
    const Place place = RightOf(window->GetDocCell(), QStringLiteral("项目负责人"));
    ASSERT_GE(place.col, 1);
    for (int s = 0; s < 2; ++s)
        window->GetDocCell()->SetCellString(place.col, place.row, s, QStringLiteral("第7轴线偏差"));
    window->SetDocModified(true);
    // The workbook is saved before the content search runs.
    ASSERT_EQ(window->SaveDocument(false), 1);
    Search(nav, 1, 1, QStringLiteral("7轴线"), true);
    // The content search lists one row per matching sheet, so the worksheet appears twice.
    EXPECT_EQ(Results(nav), QStringList({"二层土方", "二层土方"}));
    // Operator 0 needs the whole cell value, so the partial text finds nothing. A single row then
    // carries the no-result message.
    Search(nav, 1, 0, QStringLiteral("7轴线"), true);
    EXPECT_EQ(Results(nav), QStringList({"没有找到任何结果，请改变查找条件再试。"}));
    // The empty result selects nothing. (The search lets pending events run,
    // among them the activation of the last window opened, which selects
    // its own node.)
    QTreeWidgetItem *selected = bench.tree()->currentItem();
    nav->tvSearchResultClick(nav->tvSearchResult->topLevelItem(0));
    EXPECT_EQ(bench.tree()->currentItem(), selected);

    // Templates too once "仅在工作表中查找" is cleared: their library
    // workbooks are searched.
    Search(nav, 1, 1, QStringLiteral("土方开挖工程检验批质量验收记录"), false);
    const QStringList all = Results(nav);
    EXPECT_TRUE(all.contains(NodeOf(bench.tree(), ExcavationTemplate)->text(0)));
    EXPECT_FALSE(all.contains(NodeOf(bench.tree(), BackfillTemplate)->text(0)));
    EXPECT_TRUE(all.contains(QStringLiteral("一层土方")));
    EXPECT_FALSE(project->table->Filtered());

    // Searching again shows the panel and disables the button. Closing the results hides the panel
    // and disables the close button.
    nav->btnSearchAgainClick();
    EXPECT_TRUE(nav->pnlSearch->isVisibleTo(nav));
    EXPECT_FALSE(nav->btnSearchAgain->isEnabled());
    nav->btnCloseSearchResultClick();
    EXPECT_FALSE(nav->pnlSearch->isVisibleTo(nav));
    EXPECT_FALSE(nav->btnCloseSearchResult->isEnabled());
}

// The format tool bar shows a cell's format without running any cell tool.
TEST(MainWindowCellFormat, TheFormatBarShowsTheCellWithoutRunningTools) {
    ShellHome home;
    auto main = ShowMainWindow(home);
    // Counts every toggle, trigger and text change of the format controls. The count must stay 0,
    // so showing a format must not emit any of these signals.
    int runs = 0;
    for (QAction *a : {main->TB_FontStyleBold, main->TB_FontStyleItalic, main->TB_FontStyleUnderline,
                       main->TB_FontAlignLeft, main->TB_FontAlignBet1, main->TB_FontAlignRight,
                       main->TB_FontAligntop, main->TB_FontAlignBet2, main->TB_FontAlignbottom, main->toolbtnCellWrap}) {
        QObject::connect(a, &QAction::toggled, [&runs] { ++runs; });
        QObject::connect(a, &QAction::triggered, [&runs] { ++runs; });
    }
    QObject::connect(main->Combo_FontName, &QComboBox::currentTextChanged, [&runs] { ++runs; });
    QObject::connect(main->Combo_FontSize, &QComboBox::currentTextChanged, [&runs] { ++runs; });

    // As the checks below show, style bit 2 is bold and bit 8 underline. Alignment bit 1 checks
    // the left button and bit 32 checks TB_FontAlignBet2.
    main->ShowCellFormat(QStringLiteral("宋体"), 10, 2 | 8, 1 | 32, true);
    EXPECT_EQ(main->Combo_FontName->currentText(), QStringLiteral("宋体"));
    EXPECT_EQ(main->Combo_FontSize->currentText(), QStringLiteral("10"));
    EXPECT_TRUE(main->TB_FontStyleBold->isChecked());
    EXPECT_FALSE(main->TB_FontStyleItalic->isChecked());
    EXPECT_TRUE(main->TB_FontStyleUnderline->isChecked());
    EXPECT_TRUE(main->TB_FontAlignLeft->isChecked());
    EXPECT_TRUE(main->TB_FontAlignBet2->isChecked());
    EXPECT_FALSE(main->TB_FontAlignRight->isChecked());
    EXPECT_TRUE(main->toolbtnCellWrap->isChecked());

    // A style the buttons cannot show leaves them; no alignment leaves none down.
    main->ShowCellFormat(QStringLiteral("宋体"), 12, 3, 0, false);
    EXPECT_TRUE(main->TB_FontStyleBold->isChecked());
    EXPECT_EQ(main->Combo_FontSize->currentText(), QStringLiteral("12"));
    for (QAction *a : {main->TB_FontAlignLeft, main->TB_FontAlignBet1, main->TB_FontAlignRight,
                       main->TB_FontAligntop, main->TB_FontAlignBet2, main->TB_FontAlignbottom})
        EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
    EXPECT_FALSE(main->toolbtnCellWrap->isChecked());
    EXPECT_EQ(runs, 0);
}

// "自动填写数字格式设置(&F)": the settings change only on OK.
TEST(MainWindowCellFormat, SignSettingsAreWrittenOnlyOnOk) {
    Workbench bench;
    ScriptedAnswerer answers;
    const QString section = QStringLiteral("自动填数字");
    // Reply 2 is not 1 and is treated as no OK, so nothing is written. Reply 1 is OK. The second
    // form still opens with both boxes checked, which shows the first pass wrote nothing.
    for (const int reply : {2, 1}) {
        SCOPED_TRACE(reply);
        answers.expectForm(QStringLiteral("TformAutoFillNumSetup")).withForm([reply](QDialog *form) {
            auto *sign = form->findChild<QCheckBox *>(QStringLiteral("chkAddSign"));
            auto *newLine = form->findChild<QCheckBox *>(QStringLiteral("chkNumNewLine"));
            EXPECT_TRUE(sign->isChecked());
            EXPECT_TRUE(newLine->isChecked());
            sign->setChecked(false);
            return reply;
        });
        bench.main->mnuAutoFillNum->trigger();
        // The settings file is read fresh each pass. Signed falls to false only after OK, and
        // SignNewLine was never changed.
        const TIniFile ini(AppFolder::settingsFile());
        EXPECT_EQ(ini.ReadBool(section, QStringLiteral("Signed"), true), reply != 1);
        EXPECT_TRUE(ini.ReadBool(section, QStringLiteral("SignNewLine"), true));
    }
}
